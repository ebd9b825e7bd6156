/*
 * Feeds short literal texts to the service's text analysis and compares the figures with values
 * worked out by hand. Texts go in as plain strings, so no stored book has to be set up. Two kinds
 * of word meet here: runs of letters, by which the shares are divided, and runs between white
 * space, which the dialogue figure adds up. The lists come sorted by falling count and then
 * alphabetically, and several expectations depend on that order.
 */
#include "analytics/analytics_test_book.h"

#include "data/analytics/book_analytics_service.h"

#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::AnalyticsTestBook;

namespace {

BookTextAnalytics analyze(const QString &text, const QString &language = QStringLiteral("en"))
{
    return BookAnalyticsService::_analyzeText(text, language);
}

// Drops counts and shares but keeps the order, so a comparison still checks how the list was
// sorted.
std::vector<QString> texts(const std::vector<BookTextFrequency> &list)
{
    std::vector<QString> result;
    for (const BookTextFrequency &entry : list)
        result.push_back(entry.text);
    return result;
}

// Three copies are the least that gets a word or phrase into the frequency lists. The joining
// space also makes a pair across each seam, and three copies have only two seams.
QString repeated(const QString &piece, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << piece;
    return list.join(QLatin1Char(' '));
}

} // namespace

TEST(BookTextAnalysisTest, AnEmptyTextHasNoFigures)
{
    EXPECT_EQ(analyze(QString()), BookTextAnalytics());
    // Digits and an ellipsis form no letter run, so there is no word to divide by, and the score
    // must still be a plain 0.
    EXPECT_EQ(analyze(QStringLiteral(" 123 … \n\n")).readability, 0.0);
}

TEST(BookTextAnalysisTest, TheLanguageCodeChoosesTheWordTables)
{
    // Holds one filler of each language, so the filler that comes back tells which table was used.
    // Upper case, a region suffix and the three-letter code all lead to Russian; "uk" and an empty
    // code get the English table.
    const QString text = QStringLiteral("Очень very");
    struct Case
    {
        QString code;
        QString filler;
    };
    for (const Case &c : std::vector<Case>{{QStringLiteral("RU"), QStringLiteral("очень")},
                                           {QStringLiteral("ru-RU"), QStringLiteral("очень")},
                                           {QStringLiteral("rus"), QStringLiteral("очень")},
                                           {QStringLiteral("en"), QStringLiteral("very")},
                                           {QStringLiteral("uk"), QStringLiteral("very")},
                                           {QString(), QStringLiteral("very")}}) {
        EXPECT_EQ(texts(analyze(text, c.code).fillerWords), std::vector<QString>{c.filler}) << c.code.toStdString();
    }
}

TEST(BookTextAnalysisTest, WordsAreLetterRunsWithOneInnerHyphenOrApostrophe)
{
    // "a-b-c" is read as "a-b" and a lone "c", which is too short to list. "a-b" passes because
    // its hyphen counts towards the length of three. Digits split "abc123def" in two, and "ЁЛКА"
    // is listed in lower case.
    const BookTextAnalytics a = analyze(repeated(QStringLiteral("Well-known don't a-b-c abc123def ЁЛКА 42"), 3));
    EXPECT_THAT(texts(a.frequentWords),
                ::testing::UnorderedElementsAre(QStringLiteral("well-known"), QStringLiteral("don't"),
                                                QStringLiteral("a-b"), QStringLiteral("abc"), QStringLiteral("def"),
                                                QStringLiteral("ёлка")));
}

TEST(BookTextAnalysisTest, FrequentWordsNeedThreeLettersThreeOccurrencesAndNoStopWord)
{
    // Each dropped word fails one condition: "ok" is too short, "twice" comes only two times and
    // "the" is a stop word. They still count in the 15 words that the shares are divided by.
    const BookTextAnalytics a = analyze(
        QStringLiteral("ok ok ok thrice thrice thrice twice twice the the the Zebra zebra ZEBRA zebra"));
    ASSERT_EQ(a.frequentWords.size(), 2u);
    // 15 words in all.
    EXPECT_EQ(a.frequentWords[0], (BookTextFrequency{QStringLiteral("zebra"), 4, 4.0 / 15}));
    EXPECT_EQ(a.frequentWords[1], (BookTextFrequency{QStringLiteral("thrice"), 3, 3.0 / 15}));
}

TEST(BookTextAnalysisTest, FrequencyListsKeepTheAlphabeticallyFirstOfEqualCounts)
{
    QStringList words;
    for (char c = 'p'; c >= 'a'; --c) // 16 words, written in reverse order
        words << QString(3, QLatin1Char(c));
    // All 16 words occur three times, one more than the cap of 15, so "ppp" is dropped although it
    // stands first in the text. They form 15 different pairs that occur three times, enough to
    // reach the phrase cap as well.
    const BookTextAnalytics a = analyze(repeated(words.join(QLatin1Char(' ')), 3));
    ASSERT_EQ(a.frequentWords.size(), 15u);
    EXPECT_EQ(a.frequentWords.front().text, QStringLiteral("aaa"));
    EXPECT_EQ(a.frequentWords.back().text, QStringLiteral("ooo"));
    // Phrases are capped at 12.
    EXPECT_EQ(a.repeatedPhrases.size(), 12u);
}

TEST(BookTextAnalysisTest, RepeatedPhrasesSkipOnlyPairsOfStopWords)
{
    // "of" is no stop word, so "of the" counts; "and the" does not.
    const BookTextAnalytics a = analyze(repeated(QStringLiteral("of the and the ok go."), 3));
    // Pairs run across sentences too, but "go of" occurs only twice.
    EXPECT_EQ(texts(a.repeatedPhrases),
              (std::vector<QString>{QStringLiteral("of the"), QStringLiteral("ok go"), QStringLiteral("the ok")}));
    // 18 words give 17 pairs.
    EXPECT_EQ(a.repeatedPhrases[0], (BookTextFrequency{QStringLiteral("of the"), 3, 3.0 / 17}));
    // "the" and "and" are stop words and the rest have two letters, so a phrase can be listed
    // although none of its words is.
    EXPECT_TRUE(a.frequentWords.empty());
}

TEST(BookTextAnalysisTest, FillersAreListedFromOneOccurrence)
{
    // The share is taken over all 7 words. "actually" precedes "just" because equal counts are
    // sorted alphabetically, not by place in the text.
    const BookTextAnalytics a = analyze(QStringLiteral("It was just really really fine. Actually."));
    EXPECT_EQ(a.fillerWords, (std::vector<BookTextFrequency>{{QStringLiteral("really"), 2, 2.0 / 7},
                                                             {QStringLiteral("actually"), 1, 1.0 / 7},
                                                             {QStringLiteral("just"), 1, 1.0 / 7}}));
}

TEST(BookTextAnalysisTest, DialogueShareCountsWhitespaceWordsOfDialogueParagraphs)
{
    struct Case
    {
        QString text;
        double share;
    };
    // The share divides white-space words of dialogue paragraphs by letter-run words of the whole
    // text. In the last case the four dialogue paragraphs have 3 + 1 + 2 + 3 = 9 words, their free
    // dashes included, while the text has 8 letter runs. An apostrophe opens no dialogue.
    const std::vector<Case> cases{
        {QStringLiteral("«Three words here»\n\nNarration goes on."), 3.0 / 6},
        {QStringLiteral("'Single quote' here\n\nNarration goes on."), 0.0},
        {QStringLiteral("  — Yes — no — maybe"), 6.0 / 3}, // free dashes count: the share exceeds 1
        {QStringLiteral("Text\n\n- Hyphen line\n\n\"Quoted\"\n\n“Curly” one\n\n– En dash"), 9.0 / 8},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(analyze(c.text).dialogueShare, c.share) << c.text.toStdString();
}

TEST(BookTextAnalysisTest, AveragesAndLongUnits)
{
    // 36 words are one over the limit for a sentence. With "Short one." the text has 38 words in
    // two sentences and two paragraphs, so both averages are 19.
    const QString longSentence = AnalyticsTestBook::words(36) + QStringLiteral(".");
    const BookTextAnalytics a = analyze(longSentence + QStringLiteral("\n\nShort one."));
    EXPECT_EQ(a.longSentences, 1);
    EXPECT_EQ(a.longParagraphs, 0);
    EXPECT_DOUBLE_EQ(a.averageSentenceWords, 38.0 / 2);
    EXPECT_DOUBLE_EQ(a.averageParagraphWords, 38.0 / 2);

    // 35 words are still within the sentence limit, and 121 are one over the paragraph limit. Each
    // "x." ends a sentence of its own, so the long paragraph adds no long sentence.
    const BookTextAnalytics b = analyze(AnalyticsTestBook::words(35) + QStringLiteral(".\n\n")
                                        + AnalyticsTestBook::words(121, QStringLiteral("x.")));
    EXPECT_EQ(b.longSentences, 0);
    EXPECT_EQ(b.longParagraphs, 1);
}

TEST(BookTextAnalysisTest, ReadabilityInBothLanguages)
{
    struct Case
    {
        const char *name;
        QString text;
        QString language;
        double score;
    };
    // The first three scores, about 92.97, 82.74 and 20.74, lie inside 0 to 100, so clamping
    // cannot hide a wrong term. That is why the Cyrillic case needs 100 words: three words of one
    // syllable would come to about 119 and be cut to 100.
    const std::vector<Case> cases{
        // 8 words, 10 syllables (yel-low, blan-ket), one sentence.
        {"English", QStringLiteral("The cat sat on a warm yellow blanket."), QStringLiteral("en"),
         206.835 - 1.015 * 8 - 84.6 * 10.0 / 8},
        // 3 words of 2 syllables, one sentence.
        {"Russian", QStringLiteral("Мама мыла раму."), QStringLiteral("ru"), 206.835 - 1.3 * 3 - 60.1 * 2},
        // Cyrillic words have no English vowels: one syllable each.
        {"Cyrillic in English", AnalyticsTestBook::words(100, QStringLiteral("мама")) + QStringLiteral("."),
         QStringLiteral("en"), 206.835 - 1.015 * 100 - 84.6},
        {"one-syllable one-word sentences clamp to 100", QStringLiteral("A. B. C."), QStringLiteral("en"), 100},
        {"long words clamp to 0", QStringLiteral("Beautiful conversations happen."), QStringLiteral("en"), 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(analyze(c.text, c.language).readability, c.score, 1e-9) << c.name;

    // A word without a vowel letter, such as "brr", still has one syllable. "ёлочка" reaches 3
    // only if "ё" counts as a vowel.
    EXPECT_EQ(BookAnalyticsService::_syllableCount(u"rhythm", false), 1);
    EXPECT_EQ(BookAnalyticsService::_syllableCount(u"brr", false), 1);
    EXPECT_EQ(BookAnalyticsService::_syllableCount(u"create", false), 2);
    EXPECT_EQ(BookAnalyticsService::_syllableCount(u"ёлочка", true), 3);
}

TEST(BookTextAnalysisTest, ReadabilityLabels)
{
    EXPECT_EQ(readabilityLabel(80), QStringLiteral("easy"));
    // Each label starts exactly at its lower bound, and the score is not rounded first: 79.6 would
    // otherwise become 80 and read as "easy".
    EXPECT_EQ(readabilityLabel(79.6), QStringLiteral("comfortable"));
    EXPECT_EQ(readabilityLabel(60), QStringLiteral("comfortable"));
    EXPECT_EQ(readabilityLabel(40), QStringLiteral("moderately complex"));
    EXPECT_EQ(readabilityLabel(20), QStringLiteral("complex"));
    EXPECT_EQ(readabilityLabel(19.99), QStringLiteral("very complex"));
}
