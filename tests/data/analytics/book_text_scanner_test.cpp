/*
 * Checks the scanner against a second implementation built from regular expressions. Both get the
 * same text, and their figures are compared one by one, first on chosen edge texts and then on
 * random ones. No expected numbers are written down, so a change of a rule has to be made in the
 * scanner and in the reference together.
 */
#include "data/analytics/book_text_scanner.h"
#include "data/util/ecma_whitespace.h"

#include <gtest/gtest.h>

#include <random>

using namespace zembra;

namespace {

// The rules as the regular expressions they stand for, the slow way: the
// scanner must give exactly what these give on every text.
qint64 matches(const QRegularExpression &pattern, const QString &text)
{
    qint64 n = 0;
    // The step expression takes the match and throws it away; without it the iterator would never
    // advance.
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

BookTextScanner::Figures reference(const QString &text)
{
    // Static, so the patterns are compiled once and not again for each of the thousands of random
    // texts.
    static const QRegularExpression words = ecma::regex(u"\\S+");
    static const QRegularExpression space = ecma::regex(u"\\s");
    // The greedy middle part swallows a whole run of blank lines, so four newlines in a row are
    // one break, while a single newline is none.
    static const QRegularExpression paragraphBreak = ecma::regex(u"\\n\\s*\\n");
    // Marks end a sentence here only before white space or the end of the text, whereas the next
    // pattern cuts at every run of marks. "a.b.c? d!" therefore has 2 sentence ends but 4
    // sentences.
    static const QRegularExpression sentenceEnd = ecma::regex(u"[.!?]+(?:\\s+|$)");
    static const QRegularExpression sentence = ecma::regex(u"[^.!?]+[.!?]*");
    static const QRegularExpression repeatedSpaces(QStringLiteral(" {2,}"));
    // Three dots are an ordinary ellipsis and pass; a fourth dot, or three exclamation and
    // question marks in any mix, counts as repetition.
    static const QRegularExpression repeatedMarks(QStringLiteral("[!?]{3,}|\\.{4,}"));
    const auto wordCount = [&](const QString &piece) { return matches(words, ecma::trim(piece)); };

    BookTextScanner::Figures f;
    f.words = matches(words, text);
    // Counts UTF-16 units, so an emoji outside the basic plane adds two.
    f.characters = text.size();
    f.whiteSpace = matches(space, text);
    f.paragraphBreaks = matches(paragraphBreak, text);
    f.sentenceEnds = matches(sentenceEnd, text);
    for (auto it = sentence.globalMatch(text); it.hasNext();) {
        const QString s = ecma::trim(it.next().captured());
        // White space after the last mark matches as a piece of its own and must not count as a
        // sentence.
        if (s.isEmpty())
            continue;
        ++f.sentences;
        f.longSentences += wordCount(s) > 35 ? 1 : 0;
    }
    for (const QString &piece : text.split(paragraphBreak)) {
        const QString p = ecma::trim(piece);
        // A text that starts or ends with a break yields an empty piece there. Skipping it also
        // keeps front() below from being called on an empty string.
        if (p.isEmpty())
            continue;
        ++f.paragraphs;
        f.longParagraphs += wordCount(p) > 120 ? 1 : 0;
        // The set of marks comes from the scanner itself, so a change to it moves both sides
        // alike. Trimming first lets a mark after leading spaces count.
        if (BookTextScanner::isDialogueMark(p.front().unicode()))
            f.dialogueWords += wordCount(p);
    }
    f.repeatedCharacters = repeatedSpaces.match(text).hasMatch() || repeatedMarks.match(text).hasMatch();
    return f;
}

// Uses EXPECT throughout, so one run shows all the figures that differ. A new field in Figures
// needs a line here and a value in reference().
void expectSame(const QString &text)
{
    const BookTextScanner::Figures got = BookTextScanner::scan(text);
    const BookTextScanner::Figures want = reference(text);
    const std::string shown = text.toStdString();
    EXPECT_EQ(got.words, want.words) << shown;
    EXPECT_EQ(got.characters, want.characters) << shown;
    EXPECT_EQ(got.whiteSpace, want.whiteSpace) << shown;
    EXPECT_EQ(got.paragraphBreaks, want.paragraphBreaks) << shown;
    EXPECT_EQ(got.sentenceEnds, want.sentenceEnds) << shown;
    EXPECT_EQ(got.sentences, want.sentences) << shown;
    EXPECT_EQ(got.longSentences, want.longSentences) << shown;
    EXPECT_EQ(got.paragraphs, want.paragraphs) << shown;
    EXPECT_EQ(got.longParagraphs, want.longParagraphs) << shown;
    EXPECT_EQ(got.dialogueWords, want.dialogueWords) << shown;
    EXPECT_EQ(got.repeatedCharacters, want.repeatedCharacters) << shown;
}

QString words(int count, const QString &word = QStringLiteral("word"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << word;
    return list.join(QLatin1Char(' '));
}

} // namespace

TEST(BookTextScannerTest, AgreesWithTheRegularExpressionsOnEdgeTexts)
{
    // ECMAScript's \s matches all three. U+FEFF is the odd one, as Qt's own QChar::isSpace() does
    // not accept it.
    const QString nbsp = QString(QChar(0x00A0));
    const QString bom = QString(QChar(0xFEFF));
    const QString lineSeparator = QString(QChar(0x2028));
    // The long texts sit on both sides of the limits: 35 and 36 words for a sentence, 120 and 121
    // for a paragraph. The text from A to D has three breaks, one of them with carriage returns
    // and one with blanks between the newlines.
    const QStringList texts{
        QString(),
        QStringLiteral(" \n\t "),
        QStringLiteral("One. Two"),
        QStringLiteral("Word"),
        QStringLiteral("One.\n\nTwo."),
        QStringLiteral("...Leading marks. Then text"),
        QStringLiteral("a.b.c? d!"),
        QStringLiteral("End with marks?!"),
        QStringLiteral("Ellipsis... and more.... and !! and ??? and !?!"),
        QStringLiteral("Two  spaces and\t\ttabs"),
        QStringLiteral("\n\nStarts with a break"),
        QStringLiteral("Ends with a break\n \n"),
        QStringLiteral("A\r\n\r\nB\n\n\n\nC\n \t\nD"),
        QStringLiteral("A\nB\nC"),
        QStringLiteral("— Hello, she said.\n\n«Quoted» words here\n\n\"Straight\" quote\n\n'Single' quote"),
        QStringLiteral("  – dash after spaces\n\n- hyphen start\n\n“curly” start"),
        QStringLiteral("no") + nbsp + QStringLiteral("break") + bom + QStringLiteral("here") + lineSeparator
            + QStringLiteral("end."),
        QStringLiteral("Sentence one.") + nbsp + QStringLiteral("Sentence two.") + bom,
        words(35) + QStringLiteral(". ") + words(36) + QStringLiteral("."),
        words(120) + QStringLiteral("\n\n") + words(121),
        QStringLiteral("— ") + words(130),
        QStringLiteral("😀 emoji counts two units"),
    };
    for (const QString &text : texts)
        expectSame(text);
}

TEST(BookTextScannerTest, AgreesWithTheRegularExpressionsOnRandomTexts)
{
    // Texts made of the characters the rules look at, in every mix.
    const QString alphabet = QStringLiteral("ab .!?\n\n\t-—«\"") + QChar(0x00A0) + QChar(0x3000);
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced. The newline
    // stands twice in the alphabet to make paragraph breaks more frequent.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    // Both bounds are inclusive, so the empty text can come up too.
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i)
            text += alphabet[pick(random)];
        expectSame(text);
        // One differing text is enough to go on; without the break a broken rule could print
        // failures for thousands of rounds.
        if (HasFailure())
            break;
    }
}
