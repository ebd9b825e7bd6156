// The AI analysis tab on a real project file against the tests' own
// loopback server: a run saves one report per kind in the kinds' order, a
// retry asks only for the kinds without a result, "Close" saves nothing; the
// opened report makes notes in the tree, exports Markdown and PDF, and is
// deleted after the confirmation.
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "data/util/error_text.h"
#include "feature_fixture.h"
#include "features/analytics/ai_audience_workspace.h"
#include "features/analytics/audience_analysis_dialog.h"
#include "features/analytics/audience_prompts.h"
#include "features/analytics/audience_report_view.h"
#include "data/analytics/ai_audience_analysis_service.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "support/event_wait.h"
#include "support/fake_platform.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace zembra;
using namespace zembra::test;

namespace {

// The dialogs of the tab answered by the test; the progress step runs its
// task as the real dialog does, retrying after a failure as often as told.
class ScriptedAudiencePrompts : public AudiencePrompts
{
public:
    // Saves nothing, so settings that were unusable before the dialog are still unusable after it.
    QCoro::Task<> editSettings(AiSettingsStore &) override
    {
        ++settingsShown;
        co_return;
    }
    QCoro::Task<std::optional<AudienceRunRequest>> askRequest(AudienceAnalysisDialogInputs inputs) override
    {
        // Kept so that a test can check what the dialog was offered. While this is empty, the
        // dialog has not been asked.
        asked = std::move(inputs);
        auto answer = request;
        co_return answer;
    }
    // Makes one attempt and up to "retries" more, and returns true at the first success. With
    // retries at 1 the attempts are 0 and 1. False stands for the user closing the dialog after
    // the last failure.
    QCoro::Task<bool> runAnalysis(RunTask task) override
    {
        for (int attempt = 0;; ++attempt) {
            // Runs before the task starts, so a test can change the server's reply for exactly
            // this attempt.
            if (beforeAttempt)
                beforeAttempt(attempt);
            const Progress told = [this](const QString &text) { progress << text; };
            // The same task object is started anew for each attempt. Results of kinds that already
            // succeeded are kept on the task's side, which is why a second start asks only for the
            // rest.
            QCoro::Task<> running = task(told, AiCancellation());
            try {
                co_await running;
                co_return true;
            } catch (...) {
                failures << currentErrorText();
            }
            if (attempt >= retries)
                co_return false;
        }
    }
    QCoro::Task<bool> confirmDelete(QString scopeTitle) override
    {
        deleteAsked << scopeTitle;
        co_return confirmDeletion;
    }

    std::optional<AudienceRunRequest> request;
    std::optional<AudienceAnalysisDialogInputs> asked;
    int retries = 0;
    std::function<void(int)> beforeAttempt;
    bool confirmDeletion = true;
    int settingsShown = 0;
    QStringList progress;
    QStringList failures;
    QStringList deleteAsked;
};

// Sets up a real project file with one chapter, a server and scripted dialogs. A test calls open()
// for the tab, starts a run and compares the server's requests, the recorded messages and the
// stored reports.
class AiAudienceRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        db = files.create(QStringLiteral("book"));
        chapterId = addNode(*db, QStringLiteral("Harbour"), BookNodeType::chapter, std::nullopt,
                            QStringLiteral("The boats came in at dawn and the gulls followed."));
        AiSettings settings;
        settings.endpoint = server.url();
        settings.model = QStringLiteral("gpt-stored");
        // The client hides every run of eight characters of the key in the
        // answer, so the key shares no such run with the report's field names
        // (a key holding "audience" would turn "primary_audience" into a mask).
        settings.apiKey = QStringLiteral("sk-Zq7rT2vK9mW4");
        settings.timeoutSeconds = 5;
        awaitTask(settingsStore.save(settings));
        AudienceRunRequest request;
        request.kinds = {AiAnalysisKind::basicReview};
        request.market = QStringLiteral("English");
        // Not the stored "gpt-stored", so a saved report shows which of the two models the run
        // used.
        request.model = QStringLiteral("gpt-run");
        prompts.request = request;
    }

    // Without an argument the tab gets the fixture's usable settings. The returned reference
    // belongs to the workspace member, so a second call would replace the tab and leave an earlier
    // reference dangling.
    AiAudienceWorkspace &open(AiSettingsStore *settings = nullptr)
    {
        AiAudienceServices services;
        services.settings = settings ? settings : &settingsStore;
        services.filePanels = &panels;
        services.opener = &opener;
        services.prompts = &prompts;
        services.showMessage = [this](const QString &text) { messages << text; };
        // The callbacks only record: the ids of the sections the tab wants opened and how often it
        // asks for the tree to be refreshed.
        workspace = std::make_unique<AiAudienceWorkspace>(AiAudienceWorkspaceInputs{
            db, [this](qint64 id) { opened.push_back(id); }, chapterId, [this] { ++refreshed; }, services});
        workspace->resize(900, 700);
        workspace->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        // The saved reports are loaded after the tab appears, so a test that read them without
        // this wait could find an empty list.
        EXPECT_TRUE(waitUntil([this] { return !workspace->loading(); }));
        return *workspace;
    }

    // An answer that every kind accepts; without a primary audience the
    // kind audience refuses it.
    QByteArray answer(bool withAudience = true) const
    {
        using Json = nlohmann::ordered_json;
        Json strength = Json::object();
        strength["title"] = "Mood";
        strength["details"] = "The dawn scene sets the tone.";
        strength["confidence"] = "high";
        // The id of a real chapter. The working note made from this strength is placed under that
        // node.
        strength["node_id"] = chapterId;
        // A literal quote from the chapter's text, which the working note later shows as a
        // quotation.
        strength["evidence"] = "the gulls followed";
        Json dimension = Json::object();
        dimension["name"] = "Clarity";
        dimension["score"] = 81;
        dimension["details"] = "Plain sentences.";
        Json report = Json::object();
        report["summary"] = "A calm harbour story.";
        report["authorship_assessment"] = nullptr;
        report["dimensions"] = Json::array({dimension});
        // Stays empty unless withAudience is set. The other kinds accept that, so one reply can
        // serve a run in which only the kind audience fails.
        report["primary_audience"] = Json::array();
        report["secondary_audience"] = Json::array();
        report["strengths"] = Json::array({strength});
        report["risks"] = Json::array();
        report["recommendations"] = Json::array();
        report["positioning"] = "Quiet literary fiction.";
        if (withAudience) {
            Json segment = Json::object();
            segment["name"] = "Sea readers";
            segment["fit"] = 77;
            segment["why"] = "Boats.";
            segment["expectations"] = "Salt.";
            segment["risks"] = "Slow.";
            report["primary_audience"] = Json::array({segment});
        }
        // The report goes in as a string, so it is JSON inside JSON, the way a model's text output
        // arrives. The token counts add up, 120 + 30 = 150, and the total is checked on the saved
        // report.
        const nlohmann::ordered_json body{
            {"output_text", report.dump()},
            {"usage", {{"input_tokens", 120}, {"output_tokens", 30}, {"total_tokens", 150}}}};
        return QByteArray::fromStdString(body.dump());
    }

    // The analysis kind of every request the server saw, in order.
    QStringList askedKinds() const
    {
        // The \W+ skips whatever punctuation stands between name and value, including the
        // backslashes of JSON escaped inside a string: from analysis_kind\":\"audience it captures
        // audience. A request without a match adds an empty string, so the list keeps one entry
        // for each request.
        static const QRegularExpression kind(QStringLiteral("analysis_kind\\W+(\\w+)"));
        QStringList kinds;
        for (const TestHttpServer::Request &request : server.requests())
            kinds << kind.match(QString::fromUtf8(request.body)).captured(1);
        return kinds;
    }

    // Reads the database directly, apart from the tab's own list, so a test can tell saved reports
    // from shown ones.
    std::vector<AiAudienceReport> stored() const { return AiAudienceReportRepository(*db).list(); }

    BookNode node(const QString &title) const
    {
        for (const BookNode &each : db->listNodes())
            if (each.title == title)
                return each;
        // The function returns a value, so a fatal assertion cannot be used here. The failure is
        // recorded and the caller goes on with an empty node.
        ADD_FAILURE() << "no node " << title.toStdString();
        return {};
    }

    // The workspace owns the preview. The reference is good until the preview closes, which the
    // tests see as preview() turning null.
    AudienceReportPreview &openPreview(const AiAudienceReport &report)
    {
        awaitTask(workspace->openReport(report));
        EXPECT_NE(workspace->preview(), nullptr);
        return *workspace->preview();
    }

    // Buttons are found by object name, so the tests do not depend on their place or on the
    // language of their labels.
    template<typename T = IconButton>
    static T *button(QWidget &in, const QString &name)
    {
        T *found = in.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    TestHttpServer server;
    ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db;
    qint64 chapterId = 0;
    AiSettingsStore settingsStore{std::make_shared<InMemoryKeyValueStore>()};
    ScriptedAudiencePrompts prompts;
    FakeFilePanels panels;
    FakeUrlOpener opener;
    // Declared after the database, the prompts, the panels and the opener it uses. Members are
    // destroyed in reverse order, so the tab goes before them.
    std::unique_ptr<AiAudienceWorkspace> workspace;
    QStringList messages;
    std::vector<qint64> opened;
    int refreshed = 0;
};

TEST_F(AiAudienceRunTest, ARunSavesOneReportPerKindInOrderAndARetryAsksOnlyTheMissingKinds)
{
    AiAudienceWorkspace &tab = open();
    EXPECT_TRUE(tab.reports().empty());
    prompts.request->kinds = {AiAnalysisKind::basicReview, AiAnalysisKind::audience, AiAnalysisKind::engagement};
    // The first attempt's answer lacks the audience that the kind audience needs.
    server.respondJson(answer(false));
    prompts.retries = 1;
    // Attempt 0 keeps the reply without an audience. Before attempt 1 the server gets a complete
    // one, so the same kind can now succeed.
    prompts.beforeAttempt = [this](int attempt) {
        if (attempt == 1)
            server.respondJson(answer());
    };

    awaitTask(tab.runAnalysis());

    // Attempt 0 asks for basicReview and audience and fails on the second. Attempt 1 starts at
    // audience and goes on to engagement, which makes four requests instead of the five a full
    // restart would need.
    EXPECT_EQ(askedKinds(), (QStringList{QStringLiteral("basicReview"), QStringLiteral("audience"),
                                         QStringLiteral("audience"), QStringLiteral("engagement")}));
    EXPECT_EQ(prompts.failures, QStringList{QStringLiteral("The audience report must contain a primary audience.")});
    // The counter shows the kind's place in the whole run, so the retry goes on at 2 / 3 and does
    // not start a new count.
    EXPECT_EQ(prompts.progress,
              (QStringList{QStringLiteral("1 / 3 - Basic analysis"), QStringLiteral("2 / 3 - Audience fit"),
                           QStringLiteral("2 / 3 - Audience fit"), QStringLiteral("3 / 3 - Engagement and pacing")}));
    // One report per kind, saved in the kinds' order (the list is newest first).
    const std::vector<AiAudienceReport> reports = stored();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].analysisKind, AiAnalysisKind::basicReview);
    EXPECT_EQ(reports[1].analysisKind, AiAnalysisKind::audience);
    EXPECT_EQ(reports[0].analysisKind, AiAnalysisKind::engagement);
    // The rising ids show the order of saving itself, whatever order the list uses.
    EXPECT_LT(reports[2].id, reports[1].id);
    EXPECT_LT(reports[1].id, reports[0].id);
    // The reports of one run share its source and its model.
    EXPECT_EQ(reports[0].sourceSnapshotJson, reports[2].sourceSnapshotJson);
    EXPECT_EQ(reports[0].model, QStringLiteral("gpt-run"));
    EXPECT_EQ(reports[0].totalTokens, 150);
    EXPECT_EQ(tab.reports().size(), 3u);
    EXPECT_EQ(messages.last(), QStringLiteral("AI reports saved: 3"));
    EXPECT_FALSE(tab.running());
    // The dialog was offered the book's nodes, the selection and the defaults.
    ASSERT_TRUE(prompts.asked);
    EXPECT_EQ(prompts.asked->selectedNodeId, chapterId);
    EXPECT_EQ(prompts.asked->market, QStringLiteral("English"));
    EXPECT_EQ(prompts.asked->documentKind, AudienceDocumentKind::fiction);
    EXPECT_EQ(prompts.asked->settings.model, QStringLiteral("gpt-stored"));
}

TEST_F(AiAudienceRunTest, CloseAfterAFailureSavesNothingOfTheRun)
{
    AiAudienceWorkspace &tab = open();
    prompts.request->kinds = {AiAnalysisKind::basicReview, AiAnalysisKind::audience};
    // The second kind fails; the first one's result is dropped with the run.
    server.respondJson(answer(false));

    awaitTask(tab.runAnalysis());

    EXPECT_EQ(askedKinds(), (QStringList{QStringLiteral("basicReview"), QStringLiteral("audience")}));
    // The first kind had a valid result. Nothing is written until every kind has one, so a closed
    // run leaves no partial set.
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(tab.reports().empty());
    EXPECT_TRUE(messages.isEmpty());
    // The flag must also be cleared on the failing path, or the tab would look busy after the
    // dialog is gone.
    EXPECT_FALSE(tab.running());
}

TEST_F(AiAudienceRunTest, UnusableSettingsOpenTheSettingsDialogAndStopWithoutTheRequestDialog)
{
    // A store without a key: the settings stay unusable after the dialog.
    AiSettingsStore empty(std::make_shared<InMemoryKeyValueStore>());
    AiAudienceWorkspace &tab = open(&empty);

    awaitTask(tab.runAnalysis());

    EXPECT_EQ(prompts.settingsShown, 1);
    // The settings are checked before the request dialog, so the user does not fill in a request
    // that cannot be sent.
    EXPECT_FALSE(prompts.asked);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Configure GPT before running AI analysis")});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AiAudienceRunTest, TheOpenedReportMakesNotesInTheTreeExportsAndIsDeletedAfterTheConfirmation)
{
    AiAudienceWorkspace &tab = open();
    server.respondJson(answer());
    awaitTask(tab.runAnalysis());
    ASSERT_EQ(tab.reports().size(), 1u) << prompts.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages.last(), QStringLiteral("AI report saved"));
    // A copy, not a reference: the title is needed again at the end, when the report has been
    // deleted and the tab's list is empty.
    const AiAudienceReport report = tab.reports().front();

    AudienceReportPreview &preview = openPreview(report);
    EXPECT_FALSE(preview.stale());
    EXPECT_EQ(preview.objectName(), QStringLiteral("ai-report-preview"));

    // The whole report as a note at the top level (the report covers the book).
    button(preview, QStringLiteral("create-ai-report-note"))->click();
    const BookNode reportNote = node(QStringLiteral("Basic analysis - AI analysis report"));
    EXPECT_EQ(reportNote.nodeType, BookNodeType::note);
    // No parent means the top level. A report on a single section has a node to go under, but this
    // one covers the whole book.
    EXPECT_EQ(reportNote.parentId, std::nullopt);
    EXPECT_TRUE(db->getCurrentVersion(reportNote.id)->content.startsWith(QStringLiteral("## Summary\n\nA calm harbour story.")));
    EXPECT_EQ(messages.last(), QStringLiteral("Report note created"));

    // The insight's working note under the section it names.
    button(preview, QStringLiteral("create-working-note"))->click();
    const BookNode workingNote = node(QStringLiteral("Basic analysis: Mood"));
    // The parent comes from the node_id in the answer, not from the scope of the report.
    EXPECT_EQ(workingNote.parentId, chapterId);
    EXPECT_EQ(db->getCurrentVersion(workingNote.id)->content,
              QStringLiteral("The dawn scene sets the tone.\n\n> the gulls followed"));
    EXPECT_EQ(messages.last(), QStringLiteral("Working note created"));
    // One refresh for each note created, so both show up in the tree.
    EXPECT_EQ(refreshed, 2);

    // Markdown through the save panel, read back.
    panels.saveAnswers = {QStringLiteral("/exports/harbour.md")};
    QAction *markdown = preview.findChild<QAction *>(QStringLiteral("ai-report-export-markdown"));
    ASSERT_NE(markdown, nullptr);
    markdown->trigger();
    const QString text = QString::fromUtf8(panels.written.value(QStringLiteral("/exports/harbour.md")));
    EXPECT_TRUE(text.contains(QStringLiteral("A calm harbour story."))) << text.toStdString();
    // The manuscript has not changed since the run, so the exported text calls the report current.
    EXPECT_TRUE(text.contains(QStringLiteral("Current snapshot")));
    EXPECT_EQ(messages.last(), QStringLiteral("AI report downloaded"));
    // Only the PDF is handed to an application after saving. The Markdown export ends with the
    // file.
    EXPECT_TRUE(opener.opened.isEmpty());

    // The PDF, read back through Qt PDF, then opened.
    panels.saveAnswers = {QStringLiteral("/exports/harbour.pdf")};
    button(preview, QStringLiteral("ai-report-export-pdf"))->click();
    // The buffer does not copy the bytes and the document reads from the buffer, so both are
    // locals that live until the end of the test.
    QByteArray pdfBytes = panels.written.value(QStringLiteral("/exports/harbour.pdf"));
    QBuffer buffer(&pdfBytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    QString pdfText;
    // The sentence is looked for in the text of all pages together, so the test does not depend on
    // where the layout breaks a page.
    for (int page = 0; page < pdf.pageCount(); ++page)
        pdfText += pdf.getAllText(page).text();
    // Qt PDF hands the first page's text back in pieces of a few glyphs, one
    // per line and without the spaces, so only the letters are compared.
    pdfText.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Acalmharbourstory."))) << pdfText.toStdString();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/exports/harbour.pdf"))});
    EXPECT_EQ(messages.last(), QStringLiteral("PDF report exported"));
    // Without an application for PDF files the saved report says so.
    opener.succeeds = false;
    panels.saveAnswers = {QStringLiteral("/exports/harbour-2.pdf")};
    button(preview, QStringLiteral("ai-report-export-pdf"))->click();
    // The file is written before the opening is tried, so a failure to open it does not lose the
    // export.
    EXPECT_TRUE(panels.written.contains(QStringLiteral("/exports/harbour-2.pdf")));
    EXPECT_EQ(messages.last(), QStringLiteral("PDF report saved, but no application could open it"));
    opener.succeeds = true;
    // A cancelled panel says nothing.
    const qsizetype said = messages.size();
    // No answer is left for the save panel here, which counts as cancelling it. The number of
    // messages must stay the same, since comparing the last one would miss a repeated text.
    button(preview, QStringLiteral("ai-report-export-pdf"))->click();
    EXPECT_EQ(messages.size(), said);

    // Declining the confirmation keeps the report and the preview.
    prompts.confirmDeletion = false;
    button(preview, QStringLiteral("ai-report-delete"))->click();
    // The click only starts the deletion, which continues after the confirmation is answered, so
    // the test waits for the question to be recorded before it checks the results.
    EXPECT_TRUE(waitUntil([this] { return prompts.deleteAsked.size() == 1; }));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_NE(tab.preview(), nullptr);
    prompts.confirmDeletion = true;
    button(preview, QStringLiteral("ai-report-delete"))->click();
    // The preview closes only after a confirmed deletion, so its end is the sign that the stored
    // reports can be checked.
    EXPECT_TRUE(waitUntil([&] { return !tab.preview(); }));
    EXPECT_EQ(prompts.deleteAsked.last(), report.scopeTitle);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(tab.reports().empty());
}

// A saved report's counts read as the analytics overview writes numbers,
// grouped by three, on its card and in the opened report, in English and in
// Russian; a change of language while they are shown rewrites them at once.
TEST_F(AiAudienceRunTest, CountsOnTheCardAndInTheReportAreGroupedAndFollowTheLanguage)
{
    // The language is shared by the whole process and other tests compare English messages. The
    // guard puts it back even when an assertion leaves the test early.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*db);
    // The chapter has only ten words, so a large count is set by hand to make the grouping
    // visible.
    source.sourceWordCount = 600000;
    AiSettings settings;
    settings.model = QStringLiteral("gpt-run");
    AiAudienceReportData data;
    data.summary = QStringLiteral("Long.");
    data.positioning = QStringLiteral("Quiet literary fiction.");
    // Saved straight to the repository without a run, with chosen counts: 25607 + 75542 = 101149.
    // The tab is opened afterwards, so it finds the report on its first load.
    const AiAudienceReport saved = AiAudienceReportRepository(*db).save(
        AiAnalysisKind::basicReview, AudienceDocumentKind::fiction, QString(), QStringLiteral("English"),
        AiAudienceAnalysisResult{data, 25607, 75542, 101149}, settings, source);
    AiAudienceWorkspace &tab = open();
    QWidget *card = tab.findChild<QWidget *>(QStringLiteral("ai-report-") + QString::number(saved.id));
    ASSERT_TRUE(card);
    // Collects the text of every label below the widget at any depth, so the checks do not depend
    // on how the card or the report is laid out.
    const auto texts = [](const QWidget *widget) {
        QStringList shown;
        for (const QLabel *label : widget->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                shown << label->text();
        return shown;
    };
    // English comes twice, so the switch back from Russian is tested as well, and each loop ends
    // in the language it began with.
    const struct {
        const char *language;
        const char *words;
        const char *tokens;
    } languages[] = {
        {"en", "600 000 words", "101 149 tokens"},
        {"ru", "600 000 слов", "101 149 токенов"},
        {"en", "600 000 words", "101 149 tokens"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.language);
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(language.language)));
        // The card is the one found before the loop and is not looked up again. It has to rewrite
        // its own labels when the language changes.
        const QStringList onCard = texts(card);
        EXPECT_TRUE(onCard.contains(QString::fromUtf8(language.words))) << onCard.join(u'|').toStdString();
        EXPECT_TRUE(onCard.contains(QString::fromUtf8(language.tokens))) << onCard.join(u'|').toStdString();
    }

    AudienceReportPreview &preview = openPreview(saved);
    QWidget *tokens = preview.findChild<QWidget *>(QStringLiteral("reportTokens"));
    ASSERT_TRUE(tokens);
    for (const auto &language : languages) {
        SCOPED_TRACE(language.language);
        LocalizationScope::instance().setLocalizations(AppLocalizations(QString::fromLatin1(language.language)));
        // The opened report is checked the same way: its labels are read again after each change
        // while the same preview stays open.
        const QStringList inReport = texts(&preview);
        EXPECT_TRUE(inReport.contains(QString::fromUtf8(language.words))) << inReport.join(u'|').toStdString();
        EXPECT_TRUE(texts(tokens).contains(QString::fromUtf8(language.tokens)));
        EXPECT_EQ(tokens->toolTip(), audience_report_view::tokenUsageDetails(saved));
        // The separators around the number make sure that 25 607 is a whole value and not the end
        // of a longer one. The last line does the same for 75 542 at the end of the text.
        EXPECT_TRUE(tokens->toolTip().contains(QStringLiteral(": 25 607 · ")));
        EXPECT_TRUE(tokens->toolTip().endsWith(QStringLiteral(": 75 542")));
    }
    preview.done(QDialog::Rejected);
}

TEST_F(AiAudienceRunTest, AReportIsOutdatedOnceItsManuscriptChangedAndTheSectionOpensAfterThePreviewCloses)
{
    AiAudienceWorkspace &tab = open();
    server.respondJson(answer());
    awaitTask(tab.runAnalysis());
    ASSERT_EQ(tab.reports().size(), 1u) << prompts.failures.join(QLatin1Char('\n')).toStdString();
    // The report keeps the source it was made from, so a new version of the chapter after the run
    // makes the two differ. The preview finds this when it opens.
    db->createVersion(QStringLiteral("The boats never came."), QStringLiteral("Draft 2"), chapterId);

    AudienceReportPreview &preview = openPreview(tab.reports().front());
    // A full-window page like the others: maximised over the window, not a
    // window of the window's size placed beside it.
    EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(preview.stale());
    // The status label carries the state as a property too, so the test can check it without
    // comparing translated text.
    EXPECT_TRUE(preview.findChild<QWidget *>(QStringLiteral("reportStatus"))->property("stale").toBool());

    button(preview, QStringLiteral("open-manuscript-section"))->click();
    // The section is opened behind the preview, so the preview has to close first. The wait ends
    // when it is gone, and the recorded list then holds exactly one request for the chapter.
    EXPECT_TRUE(waitUntil([&] { return !tab.preview(); }));
    EXPECT_EQ(opened, std::vector<qint64>{chapterId});
}

// Makes a node in memory only. The dialog works from the list it is given, so these tests need no
// project file.
BookNode bookNode(qint64 id, BookNodeType type, const QString &title)
{
    BookNode node;
    node.id = id;
    node.nodeType = type;
    node.title = title;
    return node;
}

TEST(AudienceAnalysisDialogTest, KindsComeInTheirOwnOrderAndTheScopeStartsAtAnEligibleSelection)
{
    AudienceAnalysisDialogInputs inputs;
    // The titles are out of order and include a folder and a note, so the same list tests both the
    // sorting and the filtering of the scope field.
    inputs.nodes = {bookNode(1, BookNodeType::chapter, QStringLiteral("beta")),
                    bookNode(2, BookNodeType::chapter, QStringLiteral("Alpha")),
                    bookNode(3, BookNodeType::scene, QStringLiteral("gamma")),
                    bookNode(4, BookNodeType::folder, QStringLiteral("Drafts")),
                    bookNode(5, BookNodeType::note, QStringLiteral("Idea"))};
    inputs.market = QStringLiteral("Russian");
    inputs.settings.model = QStringLiteral("gpt-stored");

    // A folder or a note selected: the whole book.
    for (const std::optional<qint64> selected : {std::optional<qint64>(4), std::optional<qint64>(5),
                                                 std::optional<qint64>()}) {
        inputs.selectedNodeId = selected;
        AudienceAnalysisDialog dialog(inputs);
        // 0 stands for the whole book and is none of the ids in the list.
        EXPECT_EQ(dialog.scopeId(), 0);
    }
    inputs.selectedNodeId = 3;
    AudienceAnalysisDialog dialog(inputs);
    EXPECT_EQ(dialog.scopeId(), 3);
    QStringList entries;
    for (int i = 0; i < dialog.scopeField()->count(); ++i)
        entries << dialog.scopeField()->itemText(i);
    // The whole book comes first, then the chapters and the scene by title. Alpha moves ahead of
    // beta although its id is higher, and the folder and the note are left out.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Whole book"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                    QStringLiteral("gamma")}));

    // One of the nine kinds is already chosen when the dialog opens.
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("1 / 9"));
    dialog.clearButton()->click();
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("0 / 9"));
    EXPECT_FALSE(dialog.clearButton()->isEnabled());
    // With no kind chosen there is nothing to run, so the request cannot be sent.
    EXPECT_FALSE(dialog.analyzeButton()->isEnabled());
    dialog.selectAllButton()->click();
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("9 / 9"));
    EXPECT_FALSE(dialog.selectAllButton()->isEnabled());
    dialog.clearButton()->click();
    dialog.kindBox(AiAnalysisKind::basicReview)->click();
    // Clicked before audience on purpose. The request must list the kinds in their own order, with
    // audience ahead of authorshipSignals, whatever the order of the clicks.
    dialog.kindBox(AiAnalysisKind::authorshipSignals)->click();
    dialog.kindBox(AiAnalysisKind::audience)->click();
    // Spaces only, in place of the offered "Russian". The request must carry an empty market,
    // neither the spaces nor the earlier value.
    dialog.marketField()->setText(QStringLiteral("   "));
    dialog.audienceField()->setText(QStringLiteral("  sailors "));
    dialog.analyzeButton()->click();

    // The request exists only after Analyze was accepted, and the lines below read it, so its
    // absence has to stop the test.
    ASSERT_TRUE(dialog.request());
    EXPECT_EQ(dialog.request()->kinds, (std::vector<AiAnalysisKind>{AiAnalysisKind::basicReview,
                                                                    AiAnalysisKind::audience,
                                                                    AiAnalysisKind::authorshipSignals}));
    EXPECT_EQ(dialog.request()->scopeNodeId, 3);
    EXPECT_EQ(dialog.request()->market, QString());
    EXPECT_EQ(dialog.request()->intendedAudience, QStringLiteral("sailors"));
    // The model field was not touched, so the request takes the model from the stored settings.
    EXPECT_EQ(dialog.request()->model, QStringLiteral("gpt-stored"));
}

} // namespace
