/*
 * Pins down the figures and findings that BookAnalyticsService derives from a manuscript. The
 * statistics tests hand lists of texts straight to the counting functions, while the service tests
 * write a small project through AnalyticsTestBook, run analyze() on its database and inspect the
 * report. Findings of the export check share one list with the service's own, so findingsOf() and
 * bookFindings() drop them before messages are compared. Nodes, versions, comments and links must
 * all be in place before analyze() is called, because the report describes the project as it is at
 * that moment.
 */
#include "analytics/analytics_test_book.h"

#include "data/analytics/book_analytics_service.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace zembra;
using zembra::testing::AnalyticsTestBook;
using zembra::testing::SectionOptions;

namespace {

// The findings of the service's own rules about one node, by message.
std::vector<QString> findingsOf(const BookAnalyticsReport &report, qint64 nodeId)
{
    std::vector<QString> messages;
    for (const BookAnalyticsFinding &f : report.findings) {
        // The export check can report on the same node. Its findings are dropped so that the exact
        // comparisons in the tests depend on the service's own rules alone. The order of the
        // report is kept.
        if (f.nodeId == nodeId && f.category != BookAnalyticsCategory::exportCheck)
            messages.push_back(f.message);
    }
    return messages;
}

std::vector<QString> bookFindings(const BookAnalyticsReport &report)
{
    std::vector<QString> messages;
    for (const BookAnalyticsFinding &f : report.findings) {
        // A finding without a node id concerns the book as a whole, for example an unused
        // character or the number of filler words.
        if (!f.nodeId && f.category != BookAnalyticsCategory::exportCheck)
            messages.push_back(f.message);
    }
    return messages;
}

QString characters(int count)
{
    // One unbroken word, so a case can set the number of characters without changing the count of
    // words, paragraphs or sentences.
    return QString(count, QLatin1Char('x'));
}

} // namespace

TEST(BookAnalyticsStatisticsTest, CountsPlainTexts)
{
    struct Case
    {
        const char *name;
        QStringList texts;
        // Pages and minutes are whole numbers, rounded up: at the default settings 3001 characters
        // need a second page and 221 words a second minute.
        qint64 words, characters, withoutSpaces, paragraphs, sentences, a4, a5, minutes;
    };
    // A single code point that QString holds as two UTF-16 units, so it counts as 2 characters but
    // 1 word.
    const QString emoji = QStringLiteral("\U0001F600");
    // "One. Two" has one sentence because a tail without a closing mark is not counted, yet "Word"
    // has one too, since a text with no mark at all still counts as a sentence. The blank text
    // adds its 4 characters to the 4 of "Word", but no word and no paragraph. 221 one-letter words
    // with 220 spaces make 441 characters. The no-break space and U+FEFF separate words, giving 3
    // words in 5 characters.
    const std::vector<Case> cases{
        {"nothing", {}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"two words, one sentence", {QStringLiteral("One. Two")}, 2, 8, 7, 1, 1, 1, 1, 1},
        {"a word without a mark", {QStringLiteral("Word")}, 1, 4, 4, 1, 1, 1, 1, 1},
        {"two paragraphs", {QStringLiteral("One.\n\nTwo.")}, 2, 10, 8, 2, 2, 1, 1, 1},
        {"a blank text adds no paragraph", {QStringLiteral(" \n\n "), QStringLiteral("Word")}, 1, 8, 4, 1, 1, 1, 1, 1},
        {"3001 characters", {characters(3001)}, 1, 3001, 3001, 1, 1, 2, 2, 1},
        {"1800 characters", {characters(1800)}, 1, 1800, 1800, 1, 1, 1, 1, 1},
        {"221 words", {AnalyticsTestBook::words(221, QStringLiteral("a"))}, 221, 441, 221, 1, 1, 1, 1, 2},
        {"code units", {emoji}, 1, 2, 2, 1, 1, 1, 1, 1},
        {"ECMAScript white space", {QStringLiteral("a\u00A0b\uFEFFc")}, 3, 5, 3, 1, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ManuscriptStatistics s = BookAnalyticsService::_calculatePlainTextStatistics(c.texts, {});
        EXPECT_EQ(s.words, c.words);
        EXPECT_EQ(s.characters, c.characters);
        EXPECT_EQ(s.charactersWithoutSpaces, c.withoutSpaces);
        EXPECT_EQ(s.paragraphs, c.paragraphs);
        EXPECT_EQ(s.sentences, c.sentences);
        EXPECT_EQ(s.a4Pages, c.characters == 0 ? 0 : c.a4);
        EXPECT_EQ(s.a5Pages, c.characters == 0 ? 0 : c.a5);
        EXPECT_EQ(s.readingMinutes, c.minutes);
        // Author sheets and standard pages are fractions and are not rounded, unlike the A4 and A5
        // pages: 1800 characters give exactly 1.0 standard page, 3001 about 1.67.
        EXPECT_DOUBLE_EQ(s.authorSheets, double(c.characters) / 40000);
        EXPECT_DOUBLE_EQ(s.standardPages, double(c.characters) / 1800);
    }
}

TEST(BookAnalyticsStatisticsTest, StoredTextsAreCountedAsTheirReadableText)
{
    // Markers, headings' marks, emphasis, dividers and images are no text.
    const ManuscriptStatistics s = BookAnalyticsService::calculateManuscriptStatistics(
        {QStringLiteral("# Title\n\nBody *with* emphasis.\n\n---\n\n![](zembra-image:1)"), QString()});
    EXPECT_EQ(s.words, 4);
    // 5 characters of title, 2 line breaks and 19 of body make 26. The divider and the image leave
    // nothing behind, not even the line breaks around them.
    EXPECT_EQ(s.characters, QStringLiteral("Title\n\nBody with emphasis.").size());
    EXPECT_EQ(s.paragraphs, 2);
    // The title has no closing mark, so only the body counts as a sentence.
    EXPECT_EQ(s.sentences, 1);
}

TEST(BookAnalyticsStatisticsTest, SettingsChangeReadingTimeAndPages)
{
    BookAnalyticsSettings settings;
    settings.wordsPerMinute = 250;
    settings.a4CharactersPerPage = 2800;
    settings.a5CharactersPerPage = 1500;
    // 251 words of 10 letters and 250 spaces make 2760 characters.
    const ManuscriptStatistics s =
        BookAnalyticsService::_calculatePlainTextStatistics({AnalyticsTestBook::words(251, QStringLiteral("abcdefghij"))},
                                                            settings);
    // One word more than fits into a minute at 250 words, so the time is rounded up.
    EXPECT_EQ(s.readingMinutes, 2);
    EXPECT_EQ(s.a4Pages, 1); // 2760 characters
    // 2760 / 1500 = 1.84, rounded up.
    EXPECT_EQ(s.a5Pages, 2);
    // The standard page stays at 1800 characters whatever the A4 and A5 settings say.
    EXPECT_DOUBLE_EQ(s.standardPages, 2760.0 / 1800);
}

TEST(BookAnalyticsServiceTest, AnEmptyBookHasNoFiguresAndCountsTheBookNodeStatus)
{
    AnalyticsTestBook book;
    // A book node is not a text section: it gets no line in the sections, yet its status is
    // counted below.
    book.section(QStringLiteral("Book"), std::nullopt,
                 {.type = BookNodeType::book, .status = BookNodeStatus::ready});
    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    EXPECT_EQ(report.words, 0);
    EXPECT_EQ(report.characters, 0);
    EXPECT_EQ(report.paragraphs, 0);
    EXPECT_EQ(report.sentences, 0);
    EXPECT_EQ(report.authorSheets, 0.0);
    EXPECT_EQ(report.standardPages, 0.0);
    EXPECT_EQ(report.a4Pages, 0);
    EXPECT_EQ(report.a5Pages, 0);
    EXPECT_EQ(report.readingMinutes, 0);
    EXPECT_TRUE(report.sections.empty());
    EXPECT_TRUE(bookFindings(report).empty());
    // Without any words the averages must keep their default values instead of coming from a
    // division by zero.
    EXPECT_EQ(report.text, BookTextAnalytics());
    // A status that no node has is still present with a zero, so a reader of the map finds these
    // five keys even in an empty book.
    const std::map<BookNodeStatus, qint64> statuses{{BookNodeStatus::planned, 0},
                                                    {BookNodeStatus::drafting, 0},
                                                    {BookNodeStatus::needsRevision, 0},
                                                    {BookNodeStatus::ready, 1},
                                                    {BookNodeStatus::hidden, 0}};
    EXPECT_EQ(report.statusCounts, statuses);
}

TEST(BookAnalyticsServiceTest, SectionRulesFireAtTheirThresholdsAndNotJustBelow)
{
    AnalyticsTestBook book;
    const QString word = QStringLiteral("word");
    struct Case
    {
        const char *name;
        QString text;
        std::vector<QString> findings;
    };
    // Each length limit is tried at its last silent value and its first reported one. The
    // paragraphs are split into sentences of 30 or 31 words, below the sentence limit of 35, so
    // only the paragraph rule can fire: 4 x 30 = 120 passes and 3 x 30 + 31 = 121 does not. Three
    // marks in a row such as "?!?" are reported, but exactly three dots pass as an ellipsis, and
    // four do not.
    const std::vector<Case> cases{
        {"paragraph of 120 words",
         AnalyticsTestBook::words(30) + QStringLiteral(". ") + AnalyticsTestBook::words(30) + QStringLiteral(". ")
             + AnalyticsTestBook::words(30) + QStringLiteral(". ") + AnalyticsTestBook::words(30) + QStringLiteral("."),
         {}},
        {"paragraph of 121 words",
         AnalyticsTestBook::words(30) + QStringLiteral(". ") + AnalyticsTestBook::words(30) + QStringLiteral(". ")
             + AnalyticsTestBook::words(30) + QStringLiteral(". ") + AnalyticsTestBook::words(31) + QStringLiteral("."),
         {QStringLiteral("1 long paragraph over 120 words.")}},
        {"two long paragraphs",
         [] {
             // Five sentences of 25 words make 125 words a paragraph, over 120, while no sentence
             // exceeds 35. Both paragraphs end up in one finding that carries the count and the
             // plural.
             QStringList paragraphs;
             for (int i = 0; i < 2; ++i) {
                 QStringList sentences;
                 for (int j = 0; j < 5; ++j)
                     sentences << AnalyticsTestBook::words(25) + QStringLiteral(".");
                 paragraphs << sentences.join(QLatin1Char(' '));
             }
             return paragraphs.join(QStringLiteral("\n\n"));
         }(),
         {QStringLiteral("2 long paragraphs over 120 words.")}},
        {"sentence of 35 words", AnalyticsTestBook::words(35) + QStringLiteral("."), {}},
        {"sentence of 36 words",
         AnalyticsTestBook::words(36) + QStringLiteral("."),
         {QStringLiteral("1 long sentence over 35 words.")}},
        {"two marks", QStringLiteral("What!! Really?"), {}},
        {"an ellipsis", QStringLiteral("Well... maybe."), {}},
        {"three marks", QStringLiteral("What?!? Really."), {QStringLiteral("Repeated spaces or punctuation were found.")}},
        {"four dots", QStringLiteral("Well.... maybe."), {QStringLiteral("Repeated spaces or punctuation were found.")}},
        {"two spaces", QStringLiteral("Two  spaces."), {QStringLiteral("Repeated spaces or punctuation were found.")}},
    };
    // Excluded from export so that the length outliers stay out of the way.
    std::vector<qint64> ids;
    for (const Case &c : cases)
        ids.push_back(book.section(QString::fromLatin1(c.name), c.text, {.includeInExport = false}));
    // One analysis serves all cases, and the id picks out each section's findings. The summary
    // that section() sets by default keeps the summary rule silent.
    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(findingsOf(report, ids[i]), cases[i].findings);
    }
}

TEST(BookAnalyticsServiceTest, StructureStoryAndVersionRules)
{
    AnalyticsTestBook book;
    // Replaces the default "Summary" of SectionOptions, which keeps this rule away from the other
    // sections.
    const qint64 noSummary = book.section(QStringLiteral("No summary"), QStringLiteral("Text."), {.summary = std::nullopt});
    // A space and a no-break space: a summary of white space alone counts as none.
    const qint64 blankSummary = book.section(QStringLiteral("Blank summary"), QStringLiteral("Text."),
                                             {.summary = QStringLiteral(" \u00A0")});
    const qint64 lonelyScene = book.section(QStringLiteral("Lonely scene"), QStringLiteral("Text."),
                                            {.type = BookNodeType::scene});
    const qint64 noteScene = book.section(QStringLiteral("Scene with a note"), QStringLiteral("Text."),
                                          {.type = BookNodeType::scene});
    // Linking a note is enough to quiet the scene rule, although the message names only
    // characters, plot threads and locations.
    const qint64 note = book.db->createPlanningItem(PlanningItemType::note, QStringLiteral("Idea"), std::nullopt);
    book.db->setPlanningItemLinked(noteScene, note, true);
    const qint64 oneComment = book.section(QStringLiteral("One comment"), QStringLiteral("Text."));
    const qint64 twoComments = book.section(QStringLiteral("Two comments"), QStringLiteral("Text."));
    // Comments belong to a version, not to a node. The helper attaches one to the version that is
    // current at the call, so a comment meant for an older version has to be made before the newer
    // one.
    const auto comment = [&](qint64 nodeId, bool resolved) {
        const qint64 id = book.db->createVersionComment(book.db->getCurrentVersion(nodeId)->id, QStringLiteral("Fix"));
        if (resolved)
            book.db->updateVersionComment(id, {.resolved = true});
    };
    // One open and one resolved comment: only the open one counts, which also pins the singular
    // form of the message.
    comment(oneComment, false);
    comment(oneComment, true);
    comment(twoComments, false);
    comment(twoComments, false);
    // Comments on an older version are not open comments of the section.
    const qint64 older = book.section(QStringLiteral("Older comment"), QStringLiteral("First."));
    comment(older, false);
    book.db->createVersion(QStringLiteral("Second."), QStringLiteral("2"), older);
    // Raises the number of versions without becoming the text that is read, which stays "Second.".
    book.db->createVersion(QStringLiteral("Third."), QStringLiteral("3"), older, {.makeCurrent = false});
    // Not a text section: no line and no rule, whatever it holds.
    const qint64 part = book.section(QStringLiteral("Part"), QStringLiteral("Text."),
                                     {.type = BookNodeType::part, .summary = std::nullopt});

    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    EXPECT_EQ(findingsOf(report, noSummary), std::vector<QString>{QStringLiteral("No summary is set for this section.")});
    EXPECT_EQ(findingsOf(report, blankSummary), std::vector<QString>{QStringLiteral("No summary is set for this section.")});
    EXPECT_EQ(findingsOf(report, lonelyScene),
              std::vector<QString>{QStringLiteral("The scene is not linked to a character, plot thread, or location.")});
    EXPECT_TRUE(findingsOf(report, noteScene).empty());
    EXPECT_EQ(findingsOf(report, oneComment), std::vector<QString>{QStringLiteral("1 unresolved editorial comment.")});
    EXPECT_EQ(findingsOf(report, twoComments), std::vector<QString>{QStringLiteral("2 unresolved editorial comments.")});
    EXPECT_TRUE(findingsOf(report, part).empty());
    EXPECT_TRUE(findingsOf(report, older).empty());
    // One from oneComment and two from twoComments. The resolved comment and the one on the older
    // version are left out.
    EXPECT_EQ(report.openComments, 3);
    EXPECT_EQ(report.sections.size(), 7u);
    for (const BookNodeAnalytics &section : report.sections)
        EXPECT_NE(section.nodeId, part);
    const auto line = std::find_if(report.sections.begin(), report.sections.end(),
                                   [&](const BookNodeAnalytics &s) { return s.nodeId == twoComments; });
    ASSERT_NE(line, report.sections.end());
    // After the type come words, characters, versions and open comments: "Text." is 1 word of 5
    // characters, in 1 version with 2 open comments.
    EXPECT_EQ(*line, (BookNodeAnalytics{twoComments, QStringLiteral("Two comments"), BookNodeType::chapter, 1, 5, 1, 2, 0}));
    // 7 characters are those of "Second.", the current text, while the version count of 3 includes
    // the one that was not made current.
    EXPECT_EQ(report.sections.back(),
              (BookNodeAnalytics{older, QStringLiteral("Older comment"), BookNodeType::chapter, 1, 7, 3, 0, 0}));
}

TEST(BookAnalyticsServiceTest, LengthOutliersNeedThreeIncludedSections)
{
    struct Case
    {
        const char *name;
        std::vector<int> words;
        // An empty string stands for a section that must have no finding.
        std::vector<QString> expected; // per section
    };
    const QString shorter = QStringLiteral("This section is much shorter than the manuscript average.");
    const QString longer = QStringLiteral("This section is much longer than the manuscript average.");
    // A section is short below a quarter of the average and long above two and a half times it,
    // and the average includes the section itself. 100, 100 and 18 average 72.7, a quarter is
    // 18.2, so 18 is reported; with 19 the quarter is 18.25 and 19 passes. 100, 100, 100 and 500
    // average 200, and 500 is not above 500; with 501 the limit is 500.6 and is exceeded. Of two
    // sections, 10 words stay unreported although a quarter of 505 is 126.
    const std::vector<Case> cases{
        {"two sections", {10, 1000}, {{}, {}}},
        {"one much shorter", {100, 100, 10}, {{}, {}, shorter}},
        {"just below a quarter", {100, 100, 18}, {{}, {}, shorter}},
        {"just above a quarter", {100, 100, 19}, {{}, {}, {}}},
        {"one much longer", {100, 100, 100, 1000}, {{}, {}, {}, longer}},
        {"exactly two and a half times", {100, 100, 100, 500}, {{}, {}, {}, {}}},
        {"just above two and a half times", {100, 100, 100, 501}, {{}, {}, {}, longer}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A project of its own for each case, because the average is taken over the whole book.
        AnalyticsTestBook book;
        std::vector<qint64> ids;
        // prose() keeps sentences to 10 words and paragraphs to 50, far below the limits of 35 and
        // 120, so a finding here can only come from the outlier rule.
        for (int words : c.words)
            ids.push_back(book.section(QStringLiteral("S"), AnalyticsTestBook::prose(words)));
        const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::vector<QString> found = findingsOf(report, ids[i]);
            const bool expected = !c.expected[i].isEmpty();
            EXPECT_EQ(found.size(), expected ? 1u : 0u) << i;
            // EXPECT_EQ does not end the test when the sizes differ, so front() needs this guard
            // against an empty vector.
            if (expected && !found.empty()) {
                EXPECT_EQ(found.front(), c.expected[i]);
            }
        }
    }
}

TEST(BookAnalyticsServiceTest, ExcludedSectionsKeepTheirFindingsButCountInNoTotal)
{
    AnalyticsTestBook book;
    book.section(QStringLiteral("A"), AnalyticsTestBook::prose(100));
    book.section(QStringLiteral("B"), AnalyticsTestBook::prose(100));
    // Excluded: would otherwise make a third outlier candidate and be "much shorter".
    const qint64 excluded = book.section(QStringLiteral("Excluded"), QStringLiteral("tiny  text"),
                                         {.includeInExport = false});
    book.db->createVersionComment(book.db->getCurrentVersion(excluded)->id, QStringLiteral("Open"));

    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    EXPECT_EQ(report.words, 200);
    EXPECT_EQ(report.includedNodes, 2);
    // The open comment sits on the excluded section: it is a finding there, but not part of the
    // book's total.
    EXPECT_EQ(report.openComments, 0);
    EXPECT_EQ(report.sections.size(), 3u);
    // No "much shorter" finding appears. Had the excluded two words taken part, the average would
    // be 202 / 3 = 67.3 and its quarter 16.8, and the section would have been reported.
    EXPECT_EQ(findingsOf(report, excluded), (std::vector<QString>{QStringLiteral("1 unresolved editorial comment."),
                                                                  QStringLiteral("Repeated spaces or punctuation were found.")}));
    // Its words are not in the text analysis either.
    for (const BookTextFrequency &entry : report.text.frequentWords)
        EXPECT_NE(entry.text, QStringLiteral("tiny"));
}

TEST(BookAnalyticsServiceTest, PlanningItemsWithoutLinksAndStoryCounts)
{
    AnalyticsTestBook book;
    const qint64 scene = book.section(QStringLiteral("Scene"), QStringLiteral("Text."), {.type = BookNodeType::scene});
    const qint64 trashed = book.section(QStringLiteral("Trashed"), QStringLiteral("Text."));
    const qint64 anna = book.db->createPlanningItem(PlanningItemType::character, QStringLiteral("Anna"), std::nullopt);
    // In lower case on purpose of the order checked below: boris is listed before Ghost, which a
    // plain comparison of code units would reverse.
    book.db->createPlanningItem(PlanningItemType::character, QStringLiteral("boris"), std::nullopt);
    const qint64 ghost = book.db->createPlanningItem(PlanningItemType::character, QStringLiteral("Ghost"), std::nullopt);
    book.db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("Heist"), std::nullopt);
    // A location without links brings no finding, unlike a character or a plot thread without
    // them.
    book.db->createPlanningItem(PlanningItemType::location, QStringLiteral("Harbour"), std::nullopt);
    book.db->setPlanningItemLinked(scene, anna, true);
    // A link to a node in the trash does not count as use.
    book.db->setPlanningItemLinked(trashed, ghost, true);
    book.db->trashNode(trashed);

    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    EXPECT_EQ(bookFindings(report),
              (std::vector<QString>{QStringLiteral("Character \"boris\" is not used in the manuscript structure."),
                                    QStringLiteral("Character \"Ghost\" is not used in the manuscript structure."),
                                    QStringLiteral("Plot thread \"Heist\" is not used in the manuscript structure.")}));
    // The total includes unused characters. The linked count is Anna alone, since Ghost's only
    // link leads to the trash.
    EXPECT_EQ(report.characterCount, 3);
    EXPECT_EQ(report.linkedCharacterCount, 1);
    EXPECT_EQ(report.plotThreadCount, 1);
    EXPECT_EQ(report.linkedPlotThreadCount, 0);
    for (const BookAnalyticsFinding &f : report.findings) {
        if (!f.nodeId && f.category == BookAnalyticsCategory::story) {
            EXPECT_EQ(f.severity, ManuscriptIssueSeverity::warning);
        }
    }
}

TEST(BookAnalyticsServiceTest, FindingsSortBySeverityThenCategoryKeepingTheirOrder)
{
    // Without a book title the manuscript check reports an error; without a
    // metadata record the text is analysed as Russian.
    AnalyticsTestBook book(std::nullopt);
    // Sets off several rules at once: two spaces in a row, two Russian filler words and no
    // summary. The open comment below adds one more.
    const qint64 first = book.section(QStringLiteral("First"), QStringLiteral("Очень  просто хорошо."),
                                      {.summary = std::nullopt});
    book.db->createVersionComment(book.db->getCurrentVersion(first)->id, QStringLiteral("Open"));
    book.db->createPlanningItem(PlanningItemType::character, QStringLiteral("Anna"), std::nullopt);

    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    ASSERT_FALSE(report.findings.empty());
    EXPECT_EQ(report.findings.front().severity, ManuscriptIssueSeverity::error);
    EXPECT_EQ(report.findings.front().category, BookAnalyticsCategory::exportCheck);
    EXPECT_EQ(report.findings.front().message, QStringLiteral("The book title is missing."));
    // count() must agree with a recount over the whole list, export check findings included.
    EXPECT_EQ(report.count(ManuscriptIssueSeverity::error),
              std::count_if(report.findings.begin(), report.findings.end(),
                            [](const auto &f) { return f.severity == ManuscriptIssueSeverity::error; }));
    for (size_t i = 1; i < report.findings.size(); ++i) {
        const BookAnalyticsFinding &a = report.findings[i - 1];
        const BookAnalyticsFinding &b = report.findings[i];
        // Lower enum values come first, which puts errors at the front. Equal severity falls back
        // to the category, and equal categories are allowed, because such findings keep the order
        // in which they were produced.
        EXPECT_TRUE(a.severity < b.severity || (a.severity == b.severity && a.category <= b.category)) << i;
    }
    // The service's own findings in the order the rules produce them.
    std::vector<QString> own;
    for (const BookAnalyticsFinding &f : report.findings) {
        if (f.category != BookAnalyticsCategory::exportCheck)
            own.push_back(f.message);
    }
    EXPECT_EQ(own, (std::vector<QString>{QStringLiteral("Character \"Anna\" is not used in the manuscript structure."),
                                         QStringLiteral("1 unresolved editorial comment."),
                                         QStringLiteral("No summary is set for this section."),
                                         QStringLiteral("Repeated spaces or punctuation were found."),
                                         QStringLiteral("2 possible filler-word occurrences found.")}));
}

TEST(BookAnalyticsServiceTest, TheBookTextJoinsIncludedTextsAndUsesTheProjectLanguage)
{
    AnalyticsTestBook book(QStringLiteral("Книга"), QStringLiteral("ru"));
    // Ends in an open sentence that the section "Два" completes. The blank section between them
    // must add no word, sentence or paragraph.
    book.section(QStringLiteral("Один"), QStringLiteral("Очень просто. Очень"));
    book.section(QStringLiteral("Пусто"), QStringLiteral("   "));
    book.section(QStringLiteral("Два"), QStringLiteral("ясно."));
    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db);
    // "Очень" and "ясно." are one sentence across the section boundary.
    EXPECT_DOUBLE_EQ(report.text.averageSentenceWords, 4.0 / 2);
    // The section boundary still separates paragraphs even though a sentence runs across it, so 4
    // words fall into 2 paragraphs.
    EXPECT_DOUBLE_EQ(report.text.averageParagraphWords, 4.0 / 2);
    ASSERT_EQ(report.text.fillerWords.size(), 2u);
    // Case is folded before counting, so both "Очень" fall into one lower-case entry. The last
    // value is the share of all words, 2 of 4.
    EXPECT_EQ(report.text.fillerWords[0], (BookTextFrequency{QStringLiteral("очень"), 2, 2.0 / 4}));
    EXPECT_EQ(report.text.fillerWords[1], (BookTextFrequency{QStringLiteral("просто"), 1, 1.0 / 4}));
    // The occurrences of all filler words, 2 + 1, are added up into one finding for the book.
    EXPECT_EQ(bookFindings(report), std::vector<QString>{QStringLiteral("3 possible filler-word occurrences found.")});
    EXPECT_EQ(report.paragraphs, 2);
    EXPECT_EQ(report.sentences, 2);
}

// The workspace's bar fills with the share the analysis tells: nothing done
// at the start, more as the sections are read, never back; a stop asked for
// ends the analysis at its next step.
TEST(BookAnalyticsServiceTest, TellsItsProgressAndStopsWhenAsked)
{
    AnalyticsTestBook book;
    for (int n = 0; n < 5; ++n)
        book.section(QStringLiteral("Chapter %1").arg(n), QStringLiteral("Some words of chapter %1.").arg(n));
    std::vector<double> shares;
    // The first function receives the share done, the second is asked whether to stop. This one
    // answers no each time, so the shares of a complete run are recorded.
    const WorkProgress watched([&](double share) { shares.push_back(share); }, [] { return false; });
    const BookAnalyticsReport report = BookAnalyticsService::analyze(*book.db, {}, watched);
    EXPECT_EQ(report.sections.size(), 5u);
    // A lower bound, so analyze() is free to report in finer steps.
    ASSERT_GE(shares.size(), 7u); // the start, the check and each section
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    // The last share told need not be 1.0; it has to pass the half and stay within the range.
    EXPECT_GT(shares.back(), 0.5);
    EXPECT_LE(shares.back(), 1.0);

    int steps = 0;
    // Answers no three times and yes from the fourth question on, so the stop comes once the
    // analysis is under way. analyze() then leaves by throwing WorkStopped and returns no partial
    // report.
    const WorkProgress stopped([](double) {}, [&] { return ++steps > 3; });
    EXPECT_THROW(BookAnalyticsService::analyze(*book.db, {}, stopped), WorkStopped);
}
