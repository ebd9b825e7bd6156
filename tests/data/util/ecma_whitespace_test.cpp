/*
 * Pins down which characters count as white space and checks that the ways of asking agree: the
 * isWhiteSpace() test, the trim functions, the class for use inside a regular expression, and
 * ecma::regex(), which rewrites the space escapes of a pattern.
 */
#include "data/util/ecma_whitespace.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zembra;

TEST(EcmaWhiteSpace, ClassifiesExactlyTheEcmaScriptSet)
{
    const char16_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    for (char16_t c : spaces)
        EXPECT_TRUE(ecma::isWhiteSpace(c)) << int(c);
    // U+1FFF and U+200B lie just outside the run from U+2000 to U+200A, so a range that is one too
    // wide fails here.
    const char16_t others[] = {'a', 0x85, 0x180E, 0x200B, 0x1FFF, 0x200C, 0x2060, 0x0430};
    for (char16_t c : others)
        EXPECT_FALSE(ecma::isWhiteSpace(c)) << int(c);
}

TEST(EcmaWhiteSpace, TrimAndRegexClassAgree)
{
    EXPECT_EQ(ecma::trim(u"\uFEFF  Глава\u00A0один \u3000"), QStringLiteral("Глава\u00A0один"));
    EXPECT_EQ(ecma::trim(u"\u0085x\u0085"), QStringLiteral("\u0085x\u0085")); // NEL is not white space here
    EXPECT_EQ(ecma::trimLeft(u" \tx "), QStringLiteral("x "));
    EXPECT_EQ(ecma::trimRight(u" x\r\n"), QStringLiteral(" x"));
    EXPECT_TRUE(ecma::isBlank(u""));
    EXPECT_TRUE(ecma::isBlank(u"\u2028\u2029"));
    EXPECT_FALSE(ecma::isBlank(u" . "));

    // whiteSpaceClass() gives only the inside of a character class, so the brackets are added
    // here.
    const QRegularExpression space(QStringLiteral("[") + ecma::whiteSpaceClass() + QStringLiteral("]"));
    for (char16_t c = 0; c < 0x3100; ++c)
        EXPECT_EQ(space.match(QString(QChar(c))).hasMatch(), ecma::isWhiteSpace(c)) << int(c);
    // The loop above ends before U+3100, so U+FEFF needs a check of its own.
    EXPECT_TRUE(space.match(QString(QChar(0xFEFF))).hasMatch());
}

TEST(EcmaWhiteSpace, RegexTranslatesTheSpaceEscapes)
{
    // "\s" outside and inside a class, "\S" outside; other escapes stay as written.
    const QRegularExpression heading = ecma::regex(uR"(^\s*#{1,6}\s+(\S+)$)");
    EXPECT_TRUE(heading.match(QStringLiteral("\uFEFF## \u00A0Title")).hasMatch());
    EXPECT_FALSE(heading.match(QStringLiteral("\u0085## Title")).hasMatch());
    EXPECT_EQ(heading.match(QStringLiteral(" # Word")).captured(1), QStringLiteral("Word"));
    const QRegularExpression mixed = ecma::regex(uR"(^[\s>]+\d\[)");
    // The class takes both angle brackets, the ideographic space and the plain space; the digit
    // and bracket escapes then match 7 and [.
    EXPECT_TRUE(mixed.match(QStringLiteral(">\u3000> 7[")).hasMatch());
    EXPECT_FALSE(mixed.match(QStringLiteral(">\u0085 7[")).hasMatch());
}
