/*
 * Tests the export of an AI analysis report to Markdown and PDF. The Markdown tests build text
 * straight from a report and ready-made labels and compare it with a fixture or look for single
 * lines. The file tests give the service three callbacks, which save bytes, load a resource and
 * open a path; they log their calls in a shared event list and write into a temporary directory. A
 * test can then check the saved file, the order of the calls, and what happens when the save is
 * cancelled or a font is unusable.
 */
#include "data/analytics/ai_audience_report_export_service.h"
#include "data/analytics/ai_audience_report_labels.h"
#include "support/expect_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::expectError;

namespace {

// Builds the timestamp from local time. The expected texts show local time too, so they hold in
// whatever time zone the tests run.
qint64 localTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

AudienceInsight insight(const QString &title, std::optional<qint64> nodeId, std::optional<QString> evidence)
{
    return AudienceInsight{title, title + QStringLiteral(" details"), AudienceConfidence::medium, nodeId,
                           std::move(evidence)};
}

// A report that uses every part of the layout.
AiAudienceReport fullReport()
{
    // Some parts are left unset on purpose. Without inputTokens the token line reads "5000 (- /
    // 900)". Empty recommendations still get a heading with a "-" below it, while an empty
    // secondary audience gets no section. The colon and question mark in the title also exercise
    // the file name rules.
    AiAudienceReport r;
    r.id = 3;
    r.scopeNodeId = 12;
    r.scopeTitle = QStringLiteral("Part 1: The Beginning?");
    r.analysisKind = AiAnalysisKind::authorshipSignals;
    r.documentKind = AudienceDocumentKind::fiction;
    r.intendedAudience = QStringLiteral("Teens");
    r.market = QStringLiteral("Russian");
    r.sourceTruncated = true;
    r.sourceWordCount = 52000;
    r.model = QStringLiteral("gpt-test");
    r.reasoningEffort = AiReasoningEffort::high;
    r.outputTokens = 900;
    r.totalTokens = 5000;
    r.createdAt = localTime(2025, 3, 7, 9, 5);
    AiAudienceReportData &d = r.report;
    d.summary = QStringLiteral("Mostly human.");
    d.authorshipAssessment = AiAuthorshipAssessment{55, 45, AudienceConfidence::low, QStringLiteral("Style varies.")};
    d.dimensions = {AiAnalysisDimension{QStringLiteral("Voice"), 78, QStringLiteral("Distinct voice.")}};
    d.primaryAudience = {AudienceSegment{QStringLiteral("Teens"), 85, QStringLiteral("Pace"), QStringLiteral("Romance"),
                                         QStringLiteral("Length")}};
    // The first insight has a section and evidence, the second has neither, so the fixture shows
    // the "Section ID" and "Evidence" lines both present and left out.
    d.strengths = {insight(QStringLiteral("Detail"), 12, QStringLiteral("The red kettle.")),
                   insight(QStringLiteral("Rhythm"), std::nullopt, std::nullopt)};
    d.risks = {insight(QStringLiteral("Even"), std::nullopt, QStringLiteral("However, moreover."))};
    d.positioning = QStringLiteral("Cannot prove authorship.");
    return r;
}

// label is overloaded for several enums. This function has one fixed signature, so it can be
// handed to the service as a callback without a cast.
QString confidence(AudienceConfidence c)
{
    return label(c);
}

QString markdown(const AiAudienceReport &report, bool stale = false)
{
    return AiAudienceReportExportService::buildMarkdown(label(report.analysisKind), confidence,
                                                        label(report.documentKind),
                                                        AiAudienceReportExportLabels::english(),
                                                        QStringLiteral("High"), report, stale);
}

// Compared character for character, so blank lines count, and the text must end in exactly one
// newline. The title line follows the opening delimiter directly, because a line break there would
// become part of the text.
const char *const fullReportMarkdown = R"(# AI analysis: Part 1: The Beginning?

> Stylistic estimate, not proof of authorship

- **Created:** 2025-03-07 09:05
- **Scope:** Part 1: The Beginning?
- **Analysis type:** AI authorship signals
- **Text type:** Fiction
- **Model:** gpt-test
- **Reasoning effort:** High
- **Source words:** 52000
- **Status:** Current snapshot
- **Token usage (input / output):** 5000 (- / 900)
- **Excerpt analyzed:** yes
- **Intended audience:** Teens
- **Language or market:** Russian

## Summary

Mostly human.

## Authorship estimate

- **Likely human-written:** 55%
- **Likely AI-assisted:** 45%
- **Confidence:** Low confidence

Style varies.

## Analysis dimensions

### Voice

- **Score:** 78/100

Distinct voice.

## Primary audience

### Teens

- **Fit:** 85%
- **Why:** Pace
- **Expects:** Romance
- **Risk:** Length

## Human-writing signals

### Detail

Detail details

- **Confidence:** Medium confidence
- **Section ID:** 12

> **Evidence:** The red kettle.

### Rhythm

Rhythm details

- **Confidence:** Medium confidence

## AI-like signals

### Even

Even details

- **Confidence:** Medium confidence

> **Evidence:** However, moreover.

## Recommendations

-

## Limitations and conclusion

Cannot prove authorship.
)";

} // namespace

TEST(AiAudienceReportExportTest, MarkdownMatchesTheFixture)
{
    EXPECT_EQ(markdown(fullReport()), QString::fromUtf8(fullReportMarkdown));
}

TEST(AiAudienceReportExportTest, MarkdownVariesWithKindStatusAndTokens)
{
    AiAudienceReport report = fullReport();
    report.analysisKind = AiAnalysisKind::audience;
    // The total decides whether the token line appears: with it gone the line is dropped, although
    // outputTokens is still 900.
    report.totalTokens.reset();
    report.sourceTruncated = false;
    report.intendedAudience.clear();
    report.report.authorshipAssessment.reset();
    report.report.dimensions.clear();
    const QString text = markdown(report, true);
    EXPECT_TRUE(text.contains(QStringLiteral("\n> AI hypotheses, not a market forecast\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("- **Status:** Report is outdated\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Token usage")));
    EXPECT_FALSE(text.contains(QStringLiteral("Excerpt analyzed")));
    EXPECT_FALSE(text.contains(QStringLiteral("Intended audience")));
    EXPECT_FALSE(text.contains(QStringLiteral("## Authorship estimate")));
    EXPECT_FALSE(text.contains(QStringLiteral("## Analysis dimensions")));
    EXPECT_TRUE(text.contains(QStringLiteral("## What may resonate\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("## Audience risks\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("## Positioning\n\nCannot prove authorship.\n")));

    // With a total but no parts the line returns, with a dash for each missing part.
    report.totalTokens = 10;
    report.inputTokens.reset();
    report.outputTokens.reset();
    EXPECT_TRUE(markdown(report).contains(QStringLiteral("- **Token usage (input / output):** 10 (- / -)\n")));
}

TEST(AiAudienceReportExportTest, HeadingsDependOnTheKind)
{
    struct Case
    {
        AiAnalysisKind kind;
        AiAudienceReportHeadings headings;
    };
    const QString recommendations = QStringLiteral("Recommendations");
    const std::vector<Case> cases{
        {AiAnalysisKind::audience,
         {QStringLiteral("What may resonate"), QStringLiteral("Audience risks"), recommendations,
          QStringLiteral("Positioning")}},
        {AiAnalysisKind::authorshipSignals,
         {QStringLiteral("Human-writing signals"), QStringLiteral("AI-like signals"), recommendations,
          QStringLiteral("Limitations and conclusion")}},
        {AiAnalysisKind::publishingPosition,
         {QStringLiteral("Strengths"), QStringLiteral("Risks"), recommendations, QStringLiteral("Positioning")}},
        {AiAnalysisKind::engagement,
         {QStringLiteral("Strengths"), QStringLiteral("Risks"), recommendations, QStringLiteral("Conclusion")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.kind).toStdString());
        EXPECT_EQ(AiAudienceReportHeadings::of(c.kind), c.headings);
        // The export picks the same headings from its labels.
        AiAudienceReport report = fullReport();
        report.analysisKind = c.kind;
        const QString text = markdown(report);
        // The leading newline ties the match to a level-two heading; "## Risks" alone would also
        // be found inside "### Risks".
        EXPECT_TRUE(text.contains(QStringLiteral("\n## ") + c.headings.strengths + QStringLiteral("\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\n## ") + c.headings.risks + QStringLiteral("\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\n## ") + c.headings.positioning + QStringLiteral("\n")));
    }
    // This format puts the day first and pads with zeros, unlike the 2025-03-07 style of the
    // Markdown export.
    EXPECT_EQ(formatReportDate(localTime(2025, 3, 5, 9, 7)), QStringLiteral("05.03.2025 09:07"));
    EXPECT_EQ(label(AiAnalysisKind::storyConsistency), QStringLiteral("Story consistency"));
    EXPECT_EQ(iconName(AiAnalysisKind::structureLogic), QStringLiteral("account_tree"));
}

TEST(AiAudienceReportExportTest, SafeFileNames)
{
    // A run of spaces, underscores and forbidden characters becomes one underscore, and
    // underscores at the ends are dropped. In "Part 1: The Beginning?" the colon and the space
    // after it give a single "_" and the final "?" vanishes. No-break spaces count as spaces, and
    // Cyrillic letters stay. If nothing is left, the name falls back to ai_analysis_report.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Part 1: The Beginning?"), QStringLiteral("Part_1_The_Beginning")},
        {QStringLiteral(" ? ?? "), QStringLiteral("ai_analysis_report")},
        {QString(), QStringLiteral("ai_analysis_report")},
        {QStringLiteral("a<>b\\c/d|e*f\"g"), QStringLiteral("a_b_c_d_e_f_g")},
        {QStringLiteral("__Глава\u00A0\u00A0один__"), QStringLiteral("Глава_один")},
        {QStringLiteral("a _ b"), QStringLiteral("a_b")},
    };
    for (const auto &[title, name] : cases)
        EXPECT_EQ(AiAudienceReportExportService::safeFileName(title), name) << title.toStdString();
}

namespace {

class AiAudienceReportExportFilesTest : public ::testing::Test
{
protected:
    // Makes a new service for each call. The callbacks capture this, so they read cancel and
    // brokenFonts when they run; a test sets the flags before it exports. The service must not
    // outlive the fixture.
    AiAudienceReportExportService service()
    {
        return AiAudienceReportExportService(
            [this](const QByteArray &bytes, const QString &name) -> std::optional<QString> {
                // Logged before the cancel check, so a cancelled save still shows up in events.
                events.push_back(QStringLiteral("save ") + name);
                savedBytes = bytes;
                if (cancel)
                    return std::nullopt;
                const QString path = dir.filePath(name);
                QFile file(path);
                // write returns the number of bytes taken, or -1 on failure, so a partial write is
                // an error too. The file is closed when the callback returns, before the path is
                // opened.
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    throw StateError(QStringLiteral("write failed"));
                return path;
            },
            [this](const QString &key) {
                events.push_back(QStringLiteral("load ") + key);
                return brokenFonts ? QByteArray("not a font") : AiAudienceReportExportService::loadResource(key);
            },
            [this](const QString &path) { events.push_back(QStringLiteral("open ") + path); });
    }

    std::optional<QString> exportPdf(const AiAudienceReport &report)
    {
        return service().exportPdf(label(report.analysisKind), confidence, label(report.documentKind),
                                   AiAudienceReportExportLabels::english(), QStringLiteral("High"), report, false);
    }

    QTemporaryDir dir;
    std::vector<QString> events;
    QByteArray savedBytes;
    bool cancel = false;
    bool brokenFonts = false;
};

} // namespace

TEST_F(AiAudienceReportExportFilesTest, MarkdownIsSavedAsUtf8UnderTheSuggestedName)
{
    AiAudienceReport report = fullReport();
    report.scopeTitle = QStringLiteral("Глава: один");
    const std::optional<QString> path =
        service().exportMarkdown(label(report.analysisKind), confidence, label(report.documentKind),
                                 AiAudienceReportExportLabels::english(), QStringLiteral("High"), report, false);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.filePath(QStringLiteral("Глава_один_analysis.md")));
    // The saved bytes must decode to the same text that buildMarkdown gives. The single event
    // checked below shows that this export loads no font and opens no file.
    EXPECT_EQ(QString::fromUtf8(savedBytes), markdown(report));
    EXPECT_EQ(events, std::vector<QString>{QStringLiteral("save Глава_один_analysis.md")});
}

TEST_F(AiAudienceReportExportFilesTest, PdfOpensInQtPdfWithItsFontsEmbedded)
{
    AiAudienceReport report = fullReport();
    // Enough text for several pages, and a long unbroken evidence box.
    for (int i = 0; i < 12; ++i) {
        // Each evidence text is 40 x 30 = 1200 letters without a space, so the layout has to break
        // inside a word.
        report.report.recommendations.push_back(
            insight(QStringLiteral("Step %1").arg(i), i, QString(40, QLatin1Char('e')).repeated(30)));
    }
    const std::optional<QString> path = exportPdf(report);
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).fileName(), QStringLiteral("Part_1_The_Beginning_analysis.pdf"));
    // Guards the index events.size() - 2 below. The export must end with the save followed by the
    // open, after the fonts were loaded.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], QStringLiteral("save Part_1_The_Beginning_analysis.pdf"));
    EXPECT_EQ(events.back(), QStringLiteral("open ") + *path);
    EXPECT_EQ(events.front(), QStringLiteral("load :/fonts/NotoSans-Regular.ttf"));

    QPdfDocument document;
    ASSERT_EQ(document.load(*path), QPdfDocument::Error::None);
    ASSERT_GT(document.pageCount(), 1);
    const QSizeF size = document.pagePointSize(0);
    // A4 in points: 210 mm / 25.4 x 72 is 595.28, and 297 mm gives 841.89.
    EXPECT_NEAR(size.width(), 595.28, 1);
    EXPECT_NEAR(size.height(), 841.89, 1);
    EXPECT_EQ(document.metaData(QPdfDocument::MetaDataField::Title).toString(),
              QStringLiteral("AI analysis: Part 1: The Beginning?"));
    const QString first = document.getAllText(0).text();
    EXPECT_TRUE(first.contains(QStringLiteral("AI analysis"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Stylistic estimate, not proof of authorship")));
    EXPECT_TRUE(first.contains(QStringLiteral("Excerpt analyzed")));
    EXPECT_TRUE(first.contains(QStringLiteral("55%")));
    EXPECT_TRUE(first.contains(QStringLiteral("1 / %1").arg(document.pageCount())));
    const QString last = document.getAllText(document.pageCount() - 1).text();
    EXPECT_TRUE(last.contains(QStringLiteral("Cannot prove authorship.")));
    // arg replaces every %1, so for three pages this looks for "3 / 3". The page number and the
    // total must both be right on the last page.
    EXPECT_TRUE(last.contains(QStringLiteral("%1 / %1").arg(document.pageCount())));

    // The faces travel inside the file as TrueType font programs.
    EXPECT_TRUE(savedBytes.contains("/FontFile2"));
    EXPECT_TRUE(savedBytes.contains("NotoSans"));
}

TEST_F(AiAudienceReportExportFilesTest, ACancelledSaveWritesAndOpensNothing)
{
    cancel = true;
    EXPECT_EQ(exportPdf(fullReport()), std::nullopt);
    // The save is the last event, so no open followed it. The font loads may come before it, which
    // is why the whole list is not compared.
    EXPECT_EQ(events.back(), QStringLiteral("save Part_1_The_Beginning_analysis.pdf"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(AiAudienceReportExportFilesTest, AFontThatDoesNotLoadFailsTheExport)
{
    brokenFonts = true;
    // The message names the regular face, the first resource the export loads. The count below
    // shows that the failure comes before the save callback is reached, so the user is not asked
    // for a place to store a file that cannot be made.
    expectError<FormatError>([&] { exportPdf(fullReport()); },
                             QStringLiteral("The font :/fonts/NotoSans-Regular.ttf could not be loaded."));
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const QString &e) { return e.startsWith(u"save"); }), 0);
}
