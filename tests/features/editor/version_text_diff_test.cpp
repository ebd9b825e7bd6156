/*
 * Checks buildVersionTextDiff on its spans, its word counts and its count of changed paragraphs.
 * Small texts are compared span by span, and larger ones through the statistics, with a pair on
 * each side of the size limit where the method of comparison changes. The left spans hold equal
 * and removed text, the right ones equal and added text, and placeholders stand in for what only
 * the other side has.
 */
#include "features/editor/version_text_diff.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

using Spans = std::vector<VersionDiffSpan>;
constexpr auto equal = VersionDiffKind::equal;
constexpr auto added = VersionDiffKind::added;
constexpr auto removed = VersionDiffKind::removed;
constexpr auto placeholder = VersionDiffKind::placeholder;

// Numbers the words from 0, so no word repeats and equal words can be matched in one way only.
QString words(int count, const QString &word, const QString &separator = QStringLiteral(" "))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(word + QString::number(i));
    return list.join(separator);
}

} // namespace

TEST(VersionTextDiffTest, Cases)
{
    struct Case
    {
        const char *name;
        QString left;
        QString right;
        Spans leftSpans;
        Spans rightSpans;
        VersionDiffStats stats;
    };
    // The statistics read added words, removed words, changed paragraphs. A placeholder is as long
    // as the text it stands for, with spaces for its characters but line breaks kept: "\nbc"
    // becomes a break and two spaces. A change of spacing alone counts no words but does count its
    // paragraph.
    const std::vector<Case> cases{
        {"two empty texts", {}, {}, {}, {}, {0, 0, 0}},
        {"identical", QStringLiteral("a b"), QStringLiteral("a b"), {{QStringLiteral("a b"), equal}},
         {{QStringLiteral("a b"), equal}}, {0, 0, 0}},
        {"everything added", {}, QStringLiteral("ab cd"), {{QStringLiteral("     "), placeholder}},
         {{QStringLiteral("ab cd"), added}}, {2, 0, 1}},
        {"one word replaced", QStringLiteral("a old b"), QStringLiteral("a new b"),
         {{QStringLiteral("a "), equal}, {QStringLiteral("old"), removed}, {QStringLiteral("   "), placeholder},
          {QStringLiteral(" b"), equal}},
         {{QStringLiteral("a "), equal}, {QStringLiteral("   "), placeholder}, {QStringLiteral("new"), added},
          {QStringLiteral(" b"), equal}},
         {1, 1, 1}},
        {"spacing only", QStringLiteral("a b"), QStringLiteral("a  b"),
         {{QStringLiteral("a"), equal}, {QStringLiteral(" "), removed}, {QStringLiteral("  "), placeholder},
          {QStringLiteral("b"), equal}},
         {{QStringLiteral("a"), equal}, {QStringLiteral(" "), placeholder}, {QStringLiteral("  "), added},
          {QStringLiteral("b"), equal}},
         {0, 0, 1}},
        {"line breaks stay in placeholders", QStringLiteral("a"), QStringLiteral("a\nbc"),
         {{QStringLiteral("a"), equal}, {QStringLiteral("\n  "), placeholder}},
         {{QStringLiteral("a"), equal}, {QStringLiteral("\nbc"), added}}, {1, 0, 1}},
    };
    for (const Case &c : cases) {
        const VersionTextDiff diff = buildVersionTextDiff(c.left, c.right);
        EXPECT_EQ(diff.left, c.leftSpans) << c.name;
        EXPECT_EQ(diff.right, c.rightSpans) << c.name;
        EXPECT_EQ(diff.stats, c.stats) << c.name;
    }
}

TEST(VersionTextDiffTest, ChangedParagraphsCountByPosition)
{
    const QString five = QStringLiteral("p1\n\np2\n\np3\n\np4\n\np5");
    // Paragraphs are compared by index, not matched up: a new first one shifts the rest, so five
    // pairs differ and the sixth has no partner, 6 in all.
    EXPECT_EQ(buildVersionTextDiff(five, QStringLiteral("p0\n\n") + five).stats.changedParagraphs, 6);
    // A trailing paragraph of mere white space does not count.
    EXPECT_EQ(buildVersionTextDiff(five, five + QStringLiteral("\n \t\n")).stats.changedParagraphs, 0);
    EXPECT_EQ(buildVersionTextDiff(five, QStringLiteral("p1\n\np2\n\nchanged\n\np4\n\np5")).stats.changedParagraphs,
              1);
}

TEST(VersionTextDiffTest, LargeInputsSwitchToThePrefixAndSuffixComparison)
{
    // 1,000 words give 1,999 tokens; one more word on the left gives 2,001.
    const QString base = words(1000, QStringLiteral("w"));
    // A change in the middle that a table finds as one word; the coarse
    // comparison removes and adds everything between prefix and suffix.
    QString changed = base;
    // The spaces around w500 keep the replacement to that one whole word.
    changed.replace(QStringLiteral(" w500 "), QStringLiteral(" x500 "));

    // The trailing space brings the left to 2,000 tokens without adding a word, which is still
    // compared exactly.
    const VersionTextDiff exact = buildVersionTextDiff(base + QStringLiteral(" "), changed);
    EXPECT_EQ(exact.stats.removedWords, 1);
    EXPECT_EQ(exact.stats.addedWords, 1);

    // 2,001 against 2,000 tokens: over the limit.
    const VersionTextDiff coarse = buildVersionTextDiff(base + QStringLiteral(" a"), changed + QStringLiteral(" "));
    // The common prefix ends after w499. The left then has w500 to w999 and "a", 501 words, and
    // the right x500 and w501 to w999, 500 words. The last tokens differ, so there is no common
    // suffix to shorten this.
    EXPECT_EQ(coarse.stats.removedWords, 501);
    EXPECT_EQ(coarse.stats.addedWords, 500);
    EXPECT_EQ(coarse.left.front().kind, equal);
    // The prefix is w0 to w499 with the space after it, as that space is a token both sides share.
    EXPECT_EQ(coarse.left.front().text, words(500, QStringLiteral("w")) + QStringLiteral(" "));
}
