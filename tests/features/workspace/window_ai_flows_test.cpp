// Every AI flow of the window from its own menus through its own dialogs,
// answered by their controls while they are shown, against the tests' own
// loopback server: the answer reaches the window only through the real
// client, so the window and its dialogs hold it alone. After each flow the
// project file is read again through a second opening.
#include "workspace_window_fixture.h"

#include "ai/scripted_ai_prompts.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "data/analytics/ai_audience_report_repository.h"
#include "features/editor/editor_pane.h"
#include "features/structure/structure_branch_service.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_workspace_body.h"
#include "l10n/icon_button.h"
#include "support/fake_platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <deque>

using namespace zembra;
using namespace zembra::test;
using Json = nlohmann::ordered_json;

namespace {

// Answers the window's modal dialogs in the order given: each step waits
// until the dialog with its object name is the active modal one, then acts
// on it through its controls. An act that answers false (a button not yet
// enabled) is tried again on the next round.
class ModalScript
{
public:
    using Act = std::function<bool(QWidget &dialog)>;

    ModalScript()
    {
        QObject::connect(&_timer, &QTimer::timeout, [this] { poll(); });
        _timer.start(5);
    }

    void on(const QString &dialog, Act act) { _steps.push_back({dialog, std::move(act)}); }
    bool done() const { return _steps.empty(); }
    // The object names of the dialogs answered so far.
    const QStringList &answered() const { return _answered; }

private:
    struct Step
    {
        QString dialog;
        Act act;
    };

    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (_acting || _steps.empty() || !modal || modal == _last || modal->objectName() != _steps.front().dialog)
            return;
        const Step step = _steps.front();
        QPointer<QWidget> acted(modal);
        _acting = true;
        const bool finished = step.act(*modal);
        _acting = false;
        if (!finished)
            return;
        _steps.pop_front();
        _last = acted;
        _answered << step.dialog;
    }

    QTimer _timer;
    std::deque<Step> _steps;
    QPointer<QWidget> _last;
    QStringList _answered;
    bool _acting = false;
};

// Clicks the enabled, shown button of the dialog; false while it cannot.
bool click(QWidget &dialog, const QString &name)
{
    auto *button = dialog.findChild<QAbstractButton *>(name);
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

// Ticks the checkable button (a chip, a check box) unless it is ticked.
void tick(QWidget &dialog, const QString &name)
{
    auto *button = dialog.findChild<QAbstractButton *>(name);
    if (button && !button->isChecked())
        button->click();
}

QByteArray outputText(const QString &text)
{
    return QByteArray::fromStdString(Json{{"output_text", text.toStdString()}}.dump());
}

class WindowAiFlowsTest : public WorkspaceWindowTest
{
protected:
    static constexpr const char *book = "AiBook";
    static constexpr const char *shortened = "The second chapter, shorter.";

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // No run of eight characters of the key appears in an answer, which
        // the client would mask.
        storeAiSettings(credentials, server.url(), QStringLiteral("sk-Zq7rT2vK9mW4"));
    }

    // The window on a book of three chapters ("Text of One", ...), with the
    // AI dialogs its own.
    std::unique_ptr<ZembraHome> openWindow()
    {
        ZembraHomeInputs inputs;
        inputs.initialProjectPath = makeBook(QString::fromUtf8(book));
        inputs.updateService = &updates;
        ZembraHomeEnvironment env = environment();
        env.credentials = credentials;
        env.clipboard = &clipboard;
        auto home = showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
        messages.clear();
        return home;
    }




    // Waits until every dialog was answered and the flow said the message.
    void finishWith(const QString &message, int timeoutMs = kWaitBoundMs)
    {
        EXPECT_TRUE(waitUntil([&] { return script.done() && messages.contains(message); }, timeoutMs))
            << "answered: " << script.answered().join(QStringLiteral(", ")).toStdString()
            << "; messages: " << messages.join(QStringLiteral(" | ")).toStdString();
    }

    // Every version of the node as stored, oldest first, through a second opening.
    std::vector<NodeVersion> storedVersions(const QString &title)
    {
        auto db = files.open(QString::fromUtf8(book), clock);
        for (const BookNode &node : db->listNodes()) {
            if (node.title == title) {
                std::vector<NodeVersion> versions = db->listVersions(node.id);
                std::sort(versions.begin(), versions.end(),
                          [](const NodeVersion &a, const NodeVersion &b) { return a.id < b.id; });
                return versions;
            }
        }
        ADD_FAILURE() << "no node " << title.toStdString();
        return {};
    }

    QStringList storedTitles()
    {
        QStringList titles;
        for (const BookNode &node : files.open(QString::fromUtf8(book), clock)->listNodes())
            titles << node.title;
        return titles;
    }

    // When the test asks for it, another model and reasoning depth chosen
    // in the dialog from the keyboard, three steps down each, and kept in
    // `chosen`; once for each dialog.
    void chooseRequestSettings(QWidget &dialog)
    {
        if (!choosing || choseIn == &dialog)
            return;
        choseIn = &dialog;
        auto *model = dialog.findChild<QComboBox *>(QStringLiteral("AiTaskModel"));
        auto *depth = dialog.findChild<QComboBox *>(QStringLiteral("AiTaskReasoning"));
        if (!model || !depth) {
            ADD_FAILURE() << "no model or depth in " << dialog.objectName().toStdString();
            return;
        }
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(model, Qt::Key_Down);
            QTest::keyClick(depth, Qt::Key_Down);
        }
        chosen.emplace_back(model->currentData().toString(), AiReasoningEffort(depth->currentData().toInt()));
    }

    // The revision of the selected chapter up to the comparison, which the
    // given control leaves.
    void revise(ZembraHome &home, const QString &leaveBy)
    {
        script.on(QStringLiteral("AiRevisionDialog"), [this](QWidget &dialog) {
            chooseRequestSettings(dialog);
            tick(dialog, QStringLiteral("ai-preset-shorten"));
            return click(dialog, QStringLiteral("generate-ai-revision"));
        });
        script.on(QStringLiteral("AiRevisionComparisonScreen"),
                  [leaveBy](QWidget &dialog) { return click(dialog, leaveBy); });
        trigger(*home.editorPane(), QStringLiteral("ai-tools-Revise with AI"));
    }

    // An article of one chapter with one section, as the service answers it.
    static QByteArray articleAnswer()
    {
        const Json nodes = Json::array(
            {{{"key", "a"}, {"parent_key", nullptr}, {"type", "chapter"}, {"title", "The Sea"},
              {"summary", nullptr}, {"content", "Salt and light."}},
             {{"key", "b"}, {"parent_key", "a"}, {"type", "section"}, {"title", "Waves"},
              {"summary", nullptr}, {"content", "Waves come in."}}});
        return outputText(QString::fromStdString(Json{{"nodes", nodes}}.dump()));
    }

    // The translation of the node's branch: every title and text with "RU ".
    QByteArray translationAnswer(ZembraHome &home, const QString &title)
    {
        auto db = files.open(QString::fromUtf8(book), clock);
        const StructureBranch branch = StructureBranchService::capture(StructureStore{*db, *db}, nodeId(home, title));
        Json nodes = Json::array();
        for (const StructureBranchNode &node : branch.nodes())
            nodes.push_back({{"key", node.key.toStdString()}, {"title", ("RU " + node.title).toStdString()},
                             {"summary", nullptr}, {"content", ("RU " + node.content).toStdString()}});
        return outputText(QString::fromStdString(Json{{"nodes", nodes}}.dump()));
    }

    void translate(ZembraHome &home, const QString &title)
    {
        select(home, title);
        server.respondJson(translationAnswer(home, title));
        script.on(QStringLiteral("AiBranchTranslationDialog"), [this](QWidget &dialog) {
            chooseRequestSettings(dialog);
            return click(dialog, QStringLiteral("translate-branch"));
        });
        trigger(*home.body(), QStringLiteral("root-action-translateSelected"));
        finishWith(QStringLiteral("Translated branch created"));
    }

    void writeArticle(ZembraHome &home)
    {
        server.respondJson(articleAnswer());
        script.on(QStringLiteral("AiArticleGenerationDialog"), [this](QWidget &dialog) {
            chooseRequestSettings(dialog);
            auto *topic = dialog.findChild<QLineEdit *>(QStringLiteral("article-topic"));
            if (topic && topic->text().isEmpty())
                topic->setText(QStringLiteral("The Sea"));
            return click(dialog, QStringLiteral("generate-article"));
        });
        trigger(*home.body(), QStringLiteral("root-action-generateArticle"));
        finishWith(QStringLiteral("AI article created"));
    }

    void importFromClipboard(ZembraHome &home, const QString &pasted)
    {
        clipboard.text = pasted;
        script.on(QStringLiteral("AiClipboardImportDialog"),
                  [](QWidget &dialog) { return click(dialog, QStringLiteral("ai-import-create")); });
        trigger(*home.editorPane(), QStringLiteral("ai-tools-Import from AI"));
        finishWith(QStringLiteral("AI versions imported: 1"));
    }

    // A report of the basic review as the service answers it.
    static QByteArray reviewAnswer()
    {
        Json report = Json::object();
        report["summary"] = "A quiet book of three short chapters.";
        report["authorship_assessment"] = nullptr;
        report["dimensions"] = Json::array({{{"name", "Clarity"}, {"score", 81}, {"details", "Plain."}}});
        report["primary_audience"] = Json::array();
        report["secondary_audience"] = Json::array();
        report["strengths"] = Json::array();
        report["risks"] = Json::array();
        report["recommendations"] = Json::array();
        report["positioning"] = "Short fiction.";
        return outputText(QString::fromStdString(report.dump()));
    }

    // Book analysis, its AI tab, one basic review of the whole book.
    void analyseAudience(ZembraHome &home)
    {
        QTest::mouseClick(home.body()->rail()->modeButton(QStringLiteral("analytics")), Qt::LeftButton);
        QTabBar *tabs = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            tabs = home.findChild<QTabBar *>(QStringLiteral("analyticsTabs"));
            return tabs && tabs->isVisible();
        }));
        tabs->setCurrentIndex(tabs->count() - 1);
        QAbstractButton *analyse = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            analyse = home.findChild<QAbstractButton *>(QStringLiteral("analyze-manuscript"));
            return analyse && analyse->isVisible() && analyse->isEnabled();
        }));
        server.respondJson(reviewAnswer());
        script.on(QStringLiteral("AudienceAnalysisDialog"), [this](QWidget &dialog) {
            chooseRequestSettings(dialog);
            if (auto *clear = dialog.findChild<QAbstractButton *>(QStringLiteral("clear-analysis-kinds"));
                clear && clear->isEnabled())
                clear->click();
            tick(dialog, QStringLiteral("ai-analysis-kind-basicReview"));
            return click(dialog, QStringLiteral("submit-audience-analysis"));
        });
        analyse->click();
        finishWith(QStringLiteral("AI report saved"));
    }

    std::shared_ptr<InMemoryKeyValueStore> credentials = std::make_shared<InMemoryKeyValueStore>();
    TestHttpServer server;
    FakeRichClipboard clipboard;
    // Whether the flows choose the model and depth in their dialogs, and what
    // was chosen, in order.
    bool choosing = false;
    QPointer<QWidget> choseIn;
    std::vector<std::pair<QString, AiReasoningEffort>> chosen;
    ModalScript script;
};

TEST_F(WindowAiFlowsTest, TheEditorsAiToolsShowOnlyWhileTheSectionCommandsAreOffered)
{
    {
        auto db = files.create(QString::fromUtf8(book), clock);
        addNode(*db, QStringLiteral("Part"), BookNodeType::folder);
        addNode(*db, QStringLiteral("One"), BookNodeType::chapter, std::nullopt, QStringLiteral("Text of One"));
        db->close();
    }
    ZembraHomeInputs inputs;
    inputs.initialProjectPath = files.pathOf(QString::fromUtf8(book));
    inputs.updateService = &updates;
    ZembraHomeEnvironment env = environment();
    env.credentials = credentials;
    auto home = showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
    QToolButton *menu = home->editorPane()->findChild<QToolButton *>(QStringLiteral("ai-tools-menu"));
    ASSERT_NE(menu, nullptr);

    // A folder has no text for the AI: the commands are not offered.
    select(*home, QStringLiteral("Part"));
    EXPECT_TRUE(menu->isHidden());
    select(*home, QStringLiteral("One"));
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->menu()->actions().size(), 3);
    select(*home, QStringLiteral("Part"));
    EXPECT_TRUE(menu->isHidden());
}

TEST_F(WindowAiFlowsTest, AnAcceptedRevisionIsStoredAsTheServerWroteIt)
{
    auto home = openWindow();
    select(*home, QStringLiteral("Two"));
    server.respondJson(outputText(QString::fromUtf8(shortened)));

    revise(*home, QStringLiteral("accept-ai-revision"));
    finishWith(QStringLiteral("AI version created"));

    const std::vector<NodeVersion> versions = storedVersions(QStringLiteral("Two"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].content, QStringLiteral("Text of Two"));
    const NodeVersion &made = versions[1];
    EXPECT_EQ(made.content, QString::fromUtf8(shortened));
    EXPECT_EQ(made.label, QStringLiteral("AI 2"));
    EXPECT_EQ(made.changeNote, QStringLiteral("AI revision [gpt-stored, default]: Shorten"));
    EXPECT_EQ(made.source, VersionSource::ai);
    EXPECT_TRUE(made.isCurrent);
    EXPECT_EQ(home->state().services().editorController().contentController().text(), QString::fromUtf8(shortened));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].body.indexOf("Text of Two"), -1);
}

TEST_F(WindowAiFlowsTest, ADiscardedRevisionWritesNothing)
{
    auto home = openWindow();
    select(*home, QStringLiteral("Two"));
    server.respondJson(outputText(QString::fromUtf8(shortened)));

    revise(*home, QStringLiteral("discard-ai-revision"));
    ASSERT_TRUE(waitUntil([&] { return script.done(); }));
    // The comparison was the last wait; the request was answered before it.
    ASSERT_EQ(server.requests().size(), 1u);
    settle();

    const std::vector<NodeVersion> versions = storedVersions(QStringLiteral("Two"));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].content, QStringLiteral("Text of Two"));
    EXPECT_EQ(home->state().services().editorController().contentController().text(), QStringLiteral("Text of Two"));
    EXPECT_FALSE(messages.contains(QStringLiteral("AI version created")));
}

TEST_F(WindowAiFlowsTest, CancellingASlowRevisionEndsTheRequestAndWritesNothing)
{
    auto home = openWindow();
    select(*home, QStringLiteral("Two"));
    // The answer would come long after the test: only the cancel ends the
    // request.
    server.respondSlowly(TestHttpServer::response(200, outputText(QString::fromUtf8(shortened))), 600'000);
    script.on(QStringLiteral("AiRevisionDialog"), [](QWidget &dialog) {
        tick(dialog, QStringLiteral("ai-preset-shorten"));
        return click(dialog, QStringLiteral("generate-ai-revision"));
    });
    // Cancelled only once the server holds the request.
    script.on(QStringLiteral("AiTaskProgressDialog"), [this](QWidget &dialog) {
        return !server.requests().empty() && click(dialog, QStringLiteral("AiTaskProgressStop"));
    });
    trigger(*home->editorPane(), QStringLiteral("ai-tools-Revise with AI"));
    ASSERT_TRUE(waitUntil([&] { return script.done(); }));

    // The client ends the request itself.
    EXPECT_TRUE(waitUntil([&] { return server.closedConnectionCount() == 1; }))
        << "the connection usually closes at once";
    settle();
    const std::vector<NodeVersion> versions = storedVersions(QStringLiteral("Two"));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].content, QStringLiteral("Text of Two"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowAiFlowsTest, ARevisedSelectionReplacesOnlyTheSelectedText)
{
    auto home = openWindow();
    select(*home, QStringLiteral("Two"));
    // "of Two" selected, from its end backwards.
    home->state().services().editorController().contentController().setSelection({11, 5});
    server.respondJson(outputText(QStringLiteral("of the second chapter")));
    script.on(QStringLiteral("AiRevisionDialog"), [](QWidget &dialog) {
        auto *selection = dialog.findChild<QAbstractButton *>(QStringLiteral("ai-scope-selection"));
        if (!selection || !selection->isChecked())
            return false;
        tick(dialog, QStringLiteral("ai-preset-shorten"));
        return click(dialog, QStringLiteral("generate-ai-revision"));
    });
    script.on(QStringLiteral("AiRevisionComparisonScreen"),
              [](QWidget &dialog) { return click(dialog, QStringLiteral("accept-ai-revision")); });
    trigger(*home->editorPane(), QStringLiteral("ai-tools-Revise with AI"));
    finishWith(QStringLiteral("AI version created"));

    const std::vector<NodeVersion> versions = storedVersions(QStringLiteral("Two"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].content, QStringLiteral("Text of the second chapter"));
    // Only the selection was sent.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body.indexOf("Text of"), -1);
    EXPECT_NE(server.requests()[0].body.indexOf("of Two"), -1);
}

TEST_F(WindowAiFlowsTest, ATranslatedBranchAndAnArticleLandAsNewBranches)
{
    auto home = openWindow();
    translate(*home, QStringLiteral("One"));
    writeArticle(*home);

    const QStringList titles = storedTitles();
    for (const QString &title : {QStringLiteral("RU One"), QStringLiteral("The Sea"), QStringLiteral("Waves")})
        EXPECT_EQ(titles.count(title), 1) << title.toStdString();
    EXPECT_EQ(storedContent(QString::fromUtf8(book), QStringLiteral("RU One")), QStringLiteral("RU Text of One"));
    EXPECT_EQ(storedContent(QString::fromUtf8(book), QStringLiteral("The Sea")), QStringLiteral("Salt and light."));
    EXPECT_EQ(storedContent(QString::fromUtf8(book), QStringLiteral("Waves")), QStringLiteral("Waves come in."));
    // The source chapter is as it was.
    EXPECT_EQ(storedContent(QString::fromUtf8(book), QStringLiteral("One")), QStringLiteral("Text of One"));
    EXPECT_EQ(storedVersions(QStringLiteral("RU One")).back().changeNote,
              QStringLiteral("AI translation to Russian [gpt-stored, default]"));
}

TEST_F(WindowAiFlowsTest, TheClipboardCarriesThePackageOutAndTheAnswerBackIn)
{
    auto home = openWindow();
    select(*home, QStringLiteral("Two"));
    script.on(QStringLiteral("AiClipboardExportDialog"),
              [](QWidget &dialog) { return click(dialog, QStringLiteral("ai-export-copy")); });
    trigger(*home->editorPane(), QStringLiteral("ai-tools-Export for AI"));
    finishWith(QStringLiteral("Manuscript package copied for ChatGPT"));
    EXPECT_TRUE(clipboard.text.contains(QStringLiteral("Text of Two")));
    EXPECT_FALSE(clipboard.text.contains(QStringLiteral("Text of One")));
    const QString uuid = files.open(QString::fromUtf8(book), clock)->getNode(nodeId(*home, QStringLiteral("Two")))->nodeUuid;
    EXPECT_TRUE(clipboard.text.contains(QStringLiteral("<!-- ZEMBRA-SECTION ") + uuid + QStringLiteral(" -->")));

    importFromClipboard(*home, QStringLiteral("An answer from the outside assistant."));

    const std::vector<NodeVersion> versions = storedVersions(QStringLiteral("Two"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].content, QStringLiteral("An answer from the outside assistant."));
    EXPECT_EQ(versions[1].label, QStringLiteral("AI import 2"));
    EXPECT_TRUE(versions[1].isCurrent);
}

TEST_F(WindowAiFlowsTest, AnAudienceAnalysisStoresItsReport)
{
    auto home = openWindow();
    analyseAudience(*home);

    auto db = files.open(QString::fromUtf8(book), clock);
    const std::vector<AiAudienceReport> reports = AiAudienceReportRepository(*db).list();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].analysisKind, AiAnalysisKind::basicReview);
    EXPECT_EQ(reports[0].report.summary, QStringLiteral("A quiet book of three short chapters."));
    EXPECT_EQ(reports[0].model, QStringLiteral("gpt-stored"));
}

// The model and reasoning depth chosen in each AI dialog are the ones its
// request carries (each choice is answered with new inputs for the fields
// that reported it).
TEST_F(WindowAiFlowsTest, EachAiDialogSendsTheModelAndDepthChosenInIt)
{
    choosing = true;
    auto home = openWindow();
    select(*home, QStringLiteral("Two"));
    server.respondJson(outputText(QString::fromUtf8(shortened)));
    revise(*home, QStringLiteral("discard-ai-revision"));
    ASSERT_TRUE(waitUntil([&] { return script.done(); }));
    settle();
    translate(*home, QStringLiteral("One"));
    writeArticle(*home);
    analyseAudience(*home);

    ASSERT_EQ(chosen.size(), 4u);
    ASSERT_EQ(server.requests().size(), 4u);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        SCOPED_TRACE(i);
        const Json body = Json::parse(server.requests()[i].body.toStdString());
        const auto &[model, effort] = chosen[i];
        EXPECT_NE(model, QStringLiteral("gpt-stored"));
        EXPECT_EQ(body.value("model", std::string()), model.toStdString());
        ASSERT_TRUE(storageValue(effort).has_value());
        ASSERT_TRUE(body.contains("reasoning"));
        EXPECT_EQ(body["reasoning"].value("effort", std::string()), storageValue(effort)->toStdString());
    }
}

// One run of the program through every kind of AI work before the book's
// analysis opens: the memory each flow leaves behind must still be sound.
TEST_F(WindowAiFlowsTest, OneSessionOfEveryFlowEndsInASoundBookAnalysis)
{
    auto home = openWindow();
    translate(*home, QStringLiteral("One"));
    writeArticle(*home);
    select(*home, QStringLiteral("Two"));
    importFromClipboard(*home, QStringLiteral("Pasted text of Two."));
    select(*home, QStringLiteral("Three"));
    server.respondJson(outputText(QStringLiteral("Three, revised.")));
    revise(*home, QStringLiteral("discard-ai-revision"));
    ASSERT_TRUE(waitUntil([&] { return script.done(); }));
    settle();
    analyseAudience(*home);

    EXPECT_EQ(storedContent(QString::fromUtf8(book), QStringLiteral("Two")), QStringLiteral("Pasted text of Two."));
    EXPECT_EQ(storedContent(QString::fromUtf8(book), QStringLiteral("Three")), QStringLiteral("Text of Three"));
    auto db = files.open(QString::fromUtf8(book), clock);
    EXPECT_EQ(AiAudienceReportRepository(*db).list().size(), 1u);
}

} // namespace
