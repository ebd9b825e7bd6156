// Notes made from a stored AI report and its exports, on a real project file:
// the notes land in the tree with their first version, the exports read back.
#include "feature_fixture.h"
#include "features/analytics/audience_report_actions.h"
#include "l10n/app_localizations.h"

#include <QFile>
#include <QPdfDocument>

using namespace zembra;
using namespace zembra::test;

namespace {

// Checks what is made of one audience report: the notes written into a project file and the
// Markdown and PDF exports. SetUp creates a fresh project with a chapter and builds the report in
// memory, with one strength tied to that chapter and one recommendation tied to no section. The
// tests hand the report to the note and export functions, then read the result back from the
// database or from the written file. The interface language is shared by the whole process and two
// tests switch it to Russian, so TearDown puts the default back.
AudienceInsight insight(const QString &title, std::optional<qint64> nodeId, std::optional<QString> evidence)
{
    AudienceInsight made;
    made.title = title;
    made.details = title + QStringLiteral(" in detail.");
    made.confidence = AudienceConfidence::medium;
    made.nodeId = nodeId;
    made.evidence = std::move(evidence);
    return made;
}

class AudienceReportActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = files.create(QStringLiteral("book"));
        // The chapter has to exist before the report is filled in, because the strength below
        // carries its id.
        chapterId = addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, std::nullopt,
                            QStringLiteral("Some text."));
        report.id = 1;
        report.scopeTitle = QStringLiteral("The Lighthouse");
        report.analysisKind = AiAnalysisKind::audience;
        report.model = QStringLiteral("gpt-test");
        report.sourceWordCount = 1200;
        report.report.summary = QStringLiteral("A quiet book.");
        report.report.strengths = {insight(QStringLiteral("Voice"), chapterId, QStringLiteral("the red kettle"))};
        // Having neither section nor evidence, this insight is the one that must give no working
        // note and no evidence line.
        report.report.recommendations = {insight(QStringLiteral("Trim"), std::nullopt, std::nullopt)};
        report.report.positioning = QStringLiteral("Literary fiction.");
    }
    // Runs after a failed ASSERT as well, so Russian cannot leak into the next test.
    void TearDown() override { LocalizationScope::instance().setLocalizations(AppLocalizations()); }

    // Reads the node list from the database on each call, so it sees nodes added since SetUp. An
    // unknown id records a failure and returns an empty node, which lets the test go on to its
    // other checks.
    BookNode node(qint64 id) const
    {
        for (const BookNode &each : db->listNodes())
            if (each.id == id)
                return each;
        ADD_FAILURE() << "no node " << id;
        return {};
    }

    ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db;
    qint64 chapterId = 0;
    AiAudienceReport report;
};

TEST_F(AudienceReportActionsTest, aReportNoteHoldsTheListedSectionsAndLandsUnderItsScope)
{
    // The evidence line is nested under "Voice" and missing under "Trim", which has no evidence.
    // The order is fixed too: summary, strengths, recommendations, positioning.
    EXPECT_EQ(audience_report_actions::reportNoteContent(report),
              QStringLiteral("## Summary\n\nA quiet book.\n\n## What may resonate\n\n"
                             "- **Voice:** Voice in detail.\n  - Evidence: the red kettle\n\n"
                             "## Recommendations\n\n- **Trim:** Trim in detail.\n\n## Positioning\n\nLiterary fiction."));

    // The whole book: a note at the top level, with its first version.
    const qint64 top = audience_report_actions::createReportNote(*db, report);
    const BookNode note = node(top);
    EXPECT_EQ(note.title, QStringLiteral("Audience fit - AI analysis report"));
    EXPECT_EQ(note.nodeType, BookNodeType::note);
    EXPECT_FALSE(note.parentId);
    EXPECT_FALSE(note.includeInExport);
    EXPECT_EQ(note.summary, QStringLiteral("A quiet book."));
    const std::optional<NodeVersion> version = db->getCurrentVersion(top);
    ASSERT_TRUE(version);
    // Compared while the language is still the one the note was made in. After the switch to
    // Russian below, the headings would differ from the stored ones.
    EXPECT_EQ(version->content, audience_report_actions::reportNoteContent(report));
    EXPECT_EQ(version->label, QStringLiteral("AI analysis note"));
    EXPECT_EQ(version->changeNote, QStringLiteral("Created from AI analysis report"));
    EXPECT_EQ(version->source, VersionSource::ai);

    // A report on a chapter becomes its last child; headings follow the
    // interface language.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // Until here the report had no scope node, which is why the first note had no parent.
    report.scopeNodeId = chapterId;
    const qint64 under = audience_report_actions::createReportNote(*db, report);
    EXPECT_EQ(node(under).parentId, chapterId);
    EXPECT_EQ(db->getCurrentVersion(under)->label, uiText(QStringLiteral("AI analysis note")));
    // The equality above would also hold if uiText handed the English text back untranslated; this
    // check rules that out.
    EXPECT_NE(db->getCurrentVersion(under)->label, QStringLiteral("AI analysis note"));
    EXPECT_TRUE(db->getCurrentVersion(under)->content.startsWith(QStringLiteral("## ") +
                                                                 uiText(QStringLiteral("Summary"))));
}

TEST_F(AudienceReportActionsTest, anInsightThatNamesASectionBecomesItsWorkingNote)
{
    // The scene gives the chapter a child already, so the position check below can tell a note
    // placed after it from one placed first.
    const qint64 sibling = addNode(*db, QStringLiteral("Scene"), BookNodeType::scene, chapterId, QStringLiteral("x"));
    const std::optional<qint64> made =
        audience_report_actions::createInsightNote(*db, report, report.report.strengths.front());
    ASSERT_TRUE(made);
    const BookNode note = node(*made);
    EXPECT_EQ(note.title, QStringLiteral("Audience fit: Voice"));
    EXPECT_EQ(note.parentId, chapterId);
    EXPECT_GT(note.position, node(sibling).position);
    EXPECT_EQ(db->getCurrentVersion(*made)->content, QStringLiteral("Voice in detail.\n\n> the red kettle"));

    // Without evidence the details alone; without a section nothing at all.
    AudienceInsight plain = insight(QStringLiteral("Pace"), chapterId, std::nullopt);
    EXPECT_EQ(db->getCurrentVersion(*audience_report_actions::createInsightNote(*db, report, plain))->content,
              QStringLiteral("Pace in detail."));
    // An empty result alone would not show that nothing was written, so the number of nodes is
    // compared as well.
    const std::size_t before = db->listNodes().size();
    EXPECT_FALSE(audience_report_actions::createInsightNote(*db, report, report.report.recommendations.front()));
    EXPECT_EQ(db->listNodes().size(), before);
}

TEST_F(AudienceReportActionsTest, bothExportsReadBack)
{
    QTemporaryDir dir;
    bool cancel = false;
    std::vector<QString> opened;
    // The exporter gets a function that saves bytes and returns the path, the real resource
    // loader, and a function that records what would be opened. The flag `cancel` is captured by
    // reference, so setting it later changes how this same exporter behaves.
    const AiAudienceReportExportService exporter(
        [&](const QByteArray &bytes, const QString &name) -> std::optional<QString> {
            if (cancel)
                return std::nullopt;
            const QString path = dir.filePath(name);
            // The file object closes when the function returns, so the bytes are on disk before
            // the exporter continues with the path.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            return path;
        },
        &AiAudienceReportExportService::loadResource, [&](const QString &path) { opened.push_back(path); });

    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    const std::optional<QString> markdown = audience_report_actions::exportMarkdown(exporter, report, true);
    ASSERT_TRUE(markdown);
    QFile written(*markdown);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(uiText(QStringLiteral("Report is outdated")))) << text.toStdString();
    EXPECT_TRUE(text.contains(uiText(QStringLiteral("Audience fit"))));
    EXPECT_TRUE(text.contains(QStringLiteral("the red kettle")));
    // The Markdown export opens nothing, whereas the PDF export below opens exactly the file it
    // saved.
    EXPECT_TRUE(opened.empty());

    const std::optional<QString> pdf = audience_report_actions::exportPdf(exporter, report, false);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(opened, std::vector<QString>{*pdf});
    QPdfDocument document;
    ASSERT_EQ(document.load(*pdf), QPdfDocument::Error::None);
    // Must hold before the text of page 0 is asked for.
    ASSERT_GE(document.pageCount(), 1);
    EXPECT_TRUE(document.getAllText(0).text().contains(QStringLiteral("A quiet book.")));

    // From here the save function returns no path, as when the user dismisses the save dialog, and
    // the export has to pass that on as an empty result.
    cancel = true;
    EXPECT_FALSE(audience_report_actions::exportMarkdown(exporter, report, false));
}

} // namespace
