// The window's AI section commands against the tests' own loopback server:
// the revision from request to stored version, its failures and late
// results, and the clipboard round trip with an outside assistant.
#include "scripted_ai_prompts.h"
#include "workspace/workspace_window_fixture.h"

#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "features/workspace/workspace_panes.h"
#include "features/ai/ai_revision_workflow.h"
#include "features/ai/ai_section_commands.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/home_ai_commands.h"
#include "session/project_session_controller.h"
#include "features/editor/editor_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "support/fake_platform.h"

#include <nlohmann/json.hpp>

using namespace zembra;
using namespace zembra::test;

namespace {

// Building the body with the JSON library escapes quotes and line breaks in the text.
// answer("GAMMA") gives {"output_text":"GAMMA"}.
QByteArray answer(const QString &text)
{
    return QByteArray::fromStdString(nlohmann::ordered_json{{"output_text", text.toStdString()}}.dump());
}

// The tests share one pattern: set the server's reply and the dialogs' answers, start the window,
// await a command, then compare what the dialogs recorded with what was stored. The window gets
// the addresses of these members, so each test keeps it in a local that is destroyed before them.
class AiSectionCommandsTest : public WorkspaceWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no command runs
        // against a server that is not there.
        ASSERT_TRUE(server.isListening());
        storeAiSettings(credentials, server.url(), QStringLiteral("sk-test-key-123456"));
        AiRevisionRequest request;
        request.presets = {AiRevisionPreset::shorten};
        // Differs from the "gpt-stored" that storeAiSettings writes, so finding this name in a
        // request shows that the dialog's choice won over the stored settings.
        request.model = QStringLiteral("gpt-5.6-sol");
        request.reasoningEffort = AiReasoningEffort::high;
        // askRevision returns this value. An empty optional would stand for a dialog closed
        // without a request, so each test starts with a usable one and changes only what it needs.
        ai.revision = request;
    }

    std::unique_ptr<ZembraHome> startHome(const QString &path)
    {
        ZembraHomeInputs inputs;
        inputs.initialProjectPath = path;
        inputs.updateService = &updates;
        ZembraHomeEnvironment env = environment();
        // The store is shared, not copied: entries a test changes through the credentials member
        // are the ones the window reads.
        env.credentials = credentials;
        env.aiPrompts = &ai;
        env.clipboard = &clipboard;
        return showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
    }


    static AiSectionCommands &commands(ZembraHome &home) { return home.state().controllers().ai()->section(); }


    std::shared_ptr<InMemoryKeyValueStore> credentials = std::make_shared<InMemoryKeyValueStore>();
    TestHttpServer server;
    ScriptedAiPrompts ai;
    FakeRichClipboard clipboard;
};

TEST_F(AiSectionCommandsTest, RevisionOfTheWholeChapterBecomesTheNewCurrentVersionWithItsNote)
{
    auto home = startHome(makeBook(QStringLiteral("Revise")));
    select(*home, QStringLiteral("Two"));
    // The editor's AI menu offers the three commands for a chapter.
    EXPECT_TRUE(home->editorPane()->findChild<QAction *>(QStringLiteral("ai-tools-Revise with AI")));
    server.respondJson(answer(QStringLiteral("Shorter text of Two")));

    awaitTask(commands(*home).reviseCurrentSection());

    // The two numbers are the words of the chapter and of the selection: "Text of Two" has three
    // words and nothing is selected.
    EXPECT_EQ(ai.asked, QStringList{QStringLiteral("revision 3/0")});
    EXPECT_EQ(ai.compared, (QStringList{QStringLiteral("Text of Two"), QStringLiteral("Shorter text of Two")}));
    WorkspaceWindowState &state = home->state();
    // One version came with the chapter and one from the revision. The count is asserted because
    // the lines below read the current version.
    ASSERT_EQ(state.services().projectSession().versions().size(), 2u);
    const NodeVersion current = *state.services().projectSession().currentVersion();
    EXPECT_EQ(current.content, QStringLiteral("Shorter text of Two"));
    EXPECT_EQ(current.label, QStringLiteral("AI 2"));
    // The note is put together from the request, not from the stored settings: its model, its
    // reasoning effort and then the chosen preset.
    EXPECT_EQ(current.changeNote, QStringLiteral("AI revision [gpt-5.6-sol, high]: Shorten"));
    EXPECT_EQ(current.source, VersionSource::ai);
    // The session, the editor and the stored project are checked one by one, since any of them
    // could keep the old text while the others change.
    EXPECT_EQ(state.services().editorController().contentController().text(), QStringLiteral("Shorter text of Two"));
    EXPECT_TRUE(state.panes().inspectorVisible());
    EXPECT_EQ(messages.last(), QStringLiteral("AI version created"));
    EXPECT_EQ(storedContent(QStringLiteral("Revise"), QStringLiteral("Two")), QStringLiteral("Shorter text of Two"));
    // The request's own model was sent, with the stored key as bearer only.
    const std::string body = server.requests().back().body.toStdString();
    EXPECT_NE(body.find("gpt-5.6-sol"), std::string::npos);
    // Searching for the start of the key also catches a shortened copy of it in the body.
    EXPECT_EQ(body.find("sk-test-key"), std::string::npos);
}

TEST_F(AiSectionCommandsTest, RevisionOfASelectionSendsOnlyItAndSplicesTheAnswer)
{
    auto home = startHome(makeBook(QStringLiteral("Splice"), {QStringLiteral("One")}));
    WorkspaceWindowState &state = home->state();
    state.services().editorController().contentController().setText(QStringLiteral("Alpha beta gamma delta"));
    // Saving first makes the stored chapter equal to the editor's text, so the revision is the
    // only later change.
    awaitTask(state.controllers().navigation().saveCurrentNode(false));
    // "gamma delta" selected backwards, the end beyond the text.
    state.services().editorController().contentController().setSelection({99, 11});
    ai.revision->scope = AiRevisionScope::selection;
    server.respondJson(answer(QStringLiteral("GAMMA")));

    awaitTask(commands(*home).reviseCurrentSection());

    // Four words in the chapter and two in the selection. The backwards selection must be put in
    // order before its words are counted.
    EXPECT_EQ(ai.asked, QStringList{QStringLiteral("revision 4/2")});
    const std::string body = server.requests().back().body.toStdString();
    EXPECT_NE(body.find("gamma delta"), std::string::npos);
    EXPECT_EQ(body.find("Alpha"), std::string::npos);
    // The first 11 characters, "Alpha beta " with its last space, stay as they were and the answer
    // takes the place of the rest.
    EXPECT_EQ(state.services().projectSession().currentVersion()->content, QStringLiteral("Alpha beta GAMMA"));
}

TEST_F(AiSectionCommandsTest, AnUnchangedAnswerCreatesNothing)
{
    auto home = startHome(makeBook(QStringLiteral("Same"), {QStringLiteral("One")}));
    // This is exactly the text makeBook gave the chapter, so the answer is valid but brings no
    // change.
    server.respondJson(answer(QStringLiteral("Text of One")));

    awaitTask(commands(*home).reviseCurrentSection());

    EXPECT_EQ(messages.last(), QStringLiteral("The AI revision did not change the text"));
    // The command compares the texts itself and ends before the comparison dialog, so the user is
    // not asked to accept nothing.
    EXPECT_TRUE(ai.compared.isEmpty());
    EXPECT_EQ(home->state().services().projectSession().versions().size(), 1u);
}

TEST_F(AiSectionCommandsTest, RetryAfterAServerErrorSucceeds)
{
    auto home = startHome(makeBook(QStringLiteral("Retry"), {QStringLiteral("One")}));
    server.respondWith(TestHttpServer::response(500, R"({"error":{"message":"overloaded"}})"));
    // One retry means two attempts, numbered 0 and 1. The hook below runs before each and swaps
    // the server's reply just before the second, so attempt 0 still meets the error.
    ai.retries = 1;
    ai.beforeAttempt = [this](int attempt) {
        if (attempt == 1)
            server.respondJson(answer(QStringLiteral("Better text of One")));
    };

    awaitTask(commands(*home).reviseCurrentSection());

    // Asserted rather than expected, because front() must not be called on an empty list.
    ASSERT_EQ(ai.failures.size(), 1);
    EXPECT_TRUE(ai.failures.front().contains(QStringLiteral("500"))) << ai.failures.front().toStdString();
    // One request for each attempt: the client does not repeat a failed request on its own behind
    // the dialog.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(home->state().services().projectSession().currentVersion()->content, QStringLiteral("Better text of One"));
}

TEST_F(AiSectionCommandsTest, ARejectedKeyShowsTheServiceMessageAndKeepsTheSettings)
{
    auto home = startHome(makeBook(QStringLiteral("Rejected"), {QStringLiteral("One")}));
    // Read before the command through a separate store object over the same entries, to be
    // compared with a second reading afterwards. A rejected key must not be erased or replaced.
    const AiSettings before = awaitTask(AiSettingsStore(credentials).load());
    server.respondWith(TestHttpServer::response(401, R"({"error":{"message":"Incorrect API key provided."}})"));

    awaitTask(commands(*home).reviseCurrentSection());

    ASSERT_EQ(ai.failures.size(), 1);
    EXPECT_TRUE(ai.failures.front().contains(QStringLiteral("Incorrect API key provided.")))
        << ai.failures.front().toStdString();
    EXPECT_FALSE(ai.failures.front().contains(QStringLiteral("sk-test-key")));
    EXPECT_EQ(awaitTask(AiSettingsStore(credentials).load()), before);
    EXPECT_EQ(home->state().services().projectSession().versions().size(), 1u);
}

TEST_F(AiSectionCommandsTest, SwitchingSectionsWhileTheRevisionRunsDiscardsIt)
{
    auto home = startHome(makeBook(QStringLiteral("Switch")));
    select(*home, QStringLiteral("One"));
    server.respondJson(answer(QStringLiteral("Other text")));
    ZembraHome *window = home.get();
    // The switch happens at the last moment, when the answer has arrived and the comparison is
    // about to be accepted. Only a check made after the dialog can stop the result here.
    ai.duringComparison = [this, window]() { select(*window, QStringLiteral("Three")); };

    awaitTask(commands(*home).reviseCurrentSection());

    EXPECT_EQ(messages.last(), QStringLiteral("The open chapter changed; generate the revision again"));
    EXPECT_EQ(storedContent(QStringLiteral("Switch"), QStringLiteral("One")), QStringLiteral("Text of One"));
    // Both chapters are checked: the late text must reach neither the one it was made for nor the
    // one now open.
    EXPECT_EQ(storedContent(QStringLiteral("Switch"), QStringLiteral("Three")), QStringLiteral("Text of Three"));
}

TEST_F(AiSectionCommandsTest, SettingsThatStayUnusableStopTheRevision)
{
    awaitTask(AiSettingsStore(credentials).save([] {
        AiSettings usable;
        usable.apiKey = QStringLiteral("x");
        return usable;
    }()));
    // Only the key's entry is removed after the save, so the store holds settings that can be read
    // but have no key.
    credentials->entries.remove(QString::fromUtf16(AiSettingsStore::apiKeyKey));
    auto home = startHome(makeBook(QStringLiteral("NoKey"), {QStringLiteral("One")}));

    awaitTask(commands(*home).reviseCurrentSection());

    // The scripted dialog has nothing to save, so the settings are still unusable when it returns.
    // The command must check them again and stop before the revision dialog, not open the settings
    // a second time.
    EXPECT_EQ(ai.settingsShown, 1);
    EXPECT_TRUE(ai.asked.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Configure GPT before creating an AI revision"));
}

TEST_F(AiSectionCommandsTest, ClipboardExportThenImportCreatesOneVersionPerChangedSection)
{
    auto home = startHome(makeBook(QStringLiteral("Round"), {QStringLiteral("Part")}));
    WorkspaceWindowState &state = home->state();
    // Two chapters under the part.
    const qint64 part = nodeId(*home, QStringLiteral("Part"));
    {
        // The block closes this second handle on the project before the window works with the file
        // again.
        auto db = files.open(QStringLiteral("Round"), clock);
        addNode(*db, QStringLiteral("Child A"), BookNodeType::chapter, part, QStringLiteral("Text A"));
        addNode(*db, QStringLiteral("Child B"), BookNodeType::chapter, part, QStringLiteral("Text B"));
    }
    // The chapters were added past the window's session, which has to read its nodes again before
    // the export can find them under the part.
    state.services().projectSession().refreshNodes();
    select(*home, QStringLiteral("Part"));
    ai.exportRequest = AiClipboardExportRequest{AiClipboardExportScope::sectionWithChildren,
                                                QStringLiteral("Fix it"), false};

    awaitTask(commands(*home).exportCurrentSection());

    // The 1 is the true passed as canIncludeChildren: the part has children, so the dialog may
    // offer them.
    EXPECT_EQ(ai.asked.last(), QStringLiteral("export 1"));
    EXPECT_EQ(messages.last(), QStringLiteral("Manuscript package copied for ChatGPT"));
    const AiClipboardPackage exported = AiClipboardExchangeService::parseResponse(clipboard.text);
    // The part itself and its two children. Reading the package with the service's own parser
    // shows that what is copied can also be imported.
    ASSERT_EQ(exported.sections.size(), 3u);

    // The assistant changes A, leaves the part and B, and invents a section.
    QString edited = clipboard.text;
    edited.replace(QStringLiteral("Text A"), QStringLiteral("Better A"));
    const QString unknown = QStringLiteral("00000000-0000-4000-8000-000000000000");
    // One call of arg fills both places of %1, so the opening and closing markers carry the same
    // id. No section of the project has it.
    edited += QStringLiteral("\n<!-- ZEMBRA-SECTION %1 -->\nLost\n<!-- /ZEMBRA-SECTION %1 -->\n").arg(unknown);
    ai.importAnswer = edited;
    // Different from the answer on purpose: the dialog must be filled from the clipboard, while
    // the import must use what the dialog returns.
    clipboard.text = QStringLiteral("from the clipboard");

    awaitTask(commands(*home).importCurrentSection());

    EXPECT_EQ(ai.importInitial, QStringLiteral("from the clipboard"));
    EXPECT_EQ(storedContent(QStringLiteral("Round"), QStringLiteral("Child A")), QStringLiteral("Better A"));
    EXPECT_EQ(storedContent(QStringLiteral("Round"), QStringLiteral("Child B")), QStringLiteral("Text B"));
    // Only Child A counts as imported. The part and Child B came back with their own text and get
    // no version, and the invented section is reported instead of stopping the import.
    EXPECT_EQ(messages.last(), QStringLiteral("AI versions imported: 1 · Sections not found: 1"));
    EXPECT_TRUE(state.panes().inspectorVisible());

    // The same answer again changes nothing.
    awaitTask(commands(*home).importCurrentSection());
    // Child A already holds "Better A" now, so no section differs, even though the answer still
    // contains the unknown one.
    EXPECT_EQ(messages.last(), QStringLiteral("The AI response has no changes"));
}

TEST_F(AiSectionCommandsTest, AClipboardAnswerLargerThanTheAiServiceTakesIsRefusedBeforeItIsShown)
{
    auto home = startHome(makeBook(QStringLiteral("Huge"), {QStringLiteral("One")}));
    select(*home, QStringLiteral("One"));
    // The letter takes one byte in UTF-8, so the number of characters equals the number of bytes
    // and the text is exactly one byte over the limit.
    clipboard.text = QString(qsizetype(AiClipboardExchangeService::maxResponseBytes) + 1, u'w');
    ai.importAnswer = clipboard.text;

    awaitTask(commands(*home).importCurrentSection());

    // No "import" was recorded, so the size is checked before the dialog gets the text.
    EXPECT_FALSE(ai.asked.contains(QStringLiteral("import")));
    EXPECT_EQ(messages.last(), QStringLiteral("The AI response is larger than 8 MiB and cannot be imported"));
    EXPECT_EQ(storedContent(QStringLiteral("Huge"), QStringLiteral("One")), QStringLiteral("Text of One"));

    // An answer within the limit is read off the interface thread and
    // becomes the section's new version.
    clipboard.text = QStringLiteral("A better text");
    // Unlike the package of the round trip, this answer has no section markers. The whole text
    // goes to the selected chapter.
    ai.importAnswer = QStringLiteral("A better text");
    awaitTask(commands(*home).importCurrentSection());
    EXPECT_EQ(storedContent(QStringLiteral("Huge"), QStringLiteral("One")), QStringLiteral("A better text"));
    EXPECT_EQ(messages.last(), QStringLiteral("AI versions imported: 1"));
}

TEST_F(AiSectionCommandsTest, CommandsNeedAChapter)
{
    auto home = startHome(makeBook(QStringLiteral("Folder"), {QStringLiteral("One")}));
    {
        auto db = files.open(QStringLiteral("Folder"), clock);
        addNode(*db, QStringLiteral("Box"), BookNodeType::folder);
    }
    home->state().services().projectSession().refreshNodes();
    select(*home, QStringLiteral("Box"));
    EXPECT_FALSE(commands(*home).available());

    awaitTask(commands(*home).exportCurrentSection());
    awaitTask(commands(*home).reviseCurrentSection());

    // Each of the two commands says so once, and neither reaches a dialog.
    EXPECT_EQ(messages.count(QStringLiteral("Select a chapter first")), 2);
    EXPECT_TRUE(ai.asked.isEmpty());
}

} // namespace
