// The tree's branch commands: a copy, an AI translation and an AI article
// land as collapsed, selected top-level branches of the open book.
#include "scripted_ai_prompts.h"
#include "workspace/workspace_window_fixture.h"

#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "features/ai/ai_branch_commands.h"
#include "features/structure/structure_branch_service.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/home_ai_commands.h"
#include "session/project_session_controller.h"
#include "features/editor/editor_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"

#include <QSignalSpy>
#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

using namespace zembra;
using namespace zembra::test;
using Json = nlohmann::ordered_json;

namespace {

// Wraps the payload the way the scripted server must reply: the value is dumped to text first, and
// that text becomes the string under output_text. So {"nodes":[]} goes out as
// {"output_text":"{\"nodes\":[]}"}, JSON inside a JSON string, and the reader has to parse twice.
QByteArray answer(const Json &value)
{
    return QByteArray::fromStdString(Json{{"output_text", value.dump()}}.dump());
}

// Each test scripts the server's reply and the prompts' answers first, then runs one tree command
// and reads the outcome from the session, the recorded prompts and the window's messages.
// GoogleTest builds a new fixture per test, so no script or credential carries over.
class AiBranchCommandsTest : public WorkspaceWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no command is sent to a server
        // that is not listening.
        ASSERT_TRUE(server.isListening());
        storeAiSettings(credentials, server.url(), QStringLiteral("sk-branch"));
    }

    // The window keeps a pointer to the fixture's prompts, so it must go first. It does, because
    // the test body owns it in a local unique_ptr and the fixture's members are destroyed after
    // the body ends.
    std::unique_ptr<ZembraHome> startHome(const QString &path)
    {
        ZembraHomeInputs inputs;
        inputs.initialProjectPath = path;
        inputs.updateService = &updates;
        // The base fixture's environment is taken whole and only the credentials and the prompts
        // are replaced, so whatever else it sets up stays in force.
        ZembraHomeEnvironment env = environment();
        env.credentials = credentials;
        env.aiPrompts = &ai;
        return showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
    }

    // The top-level node with the title, from the session.
    static std::optional<BookNode> root(ZembraHome &home, const QString &title)
    {
        // The node is returned as a copy, so it stays usable after the session reloads its list. A
        // nested node with the same title is skipped because it has a parent, and among equal
        // top-level titles the first one wins.
        for (const BookNode &node : home.state().services().projectSession().nodes()) {
            if (!node.parentId && node.title == title)
                return node;
        }
        return std::nullopt;
    }

    // Shared because the window's environment holds the same store: what SetUp writes here is what
    // the AI commands read.
    std::shared_ptr<InMemoryKeyValueStore> credentials = std::make_shared<InMemoryKeyValueStore>();
    TestHttpServer server;
    ScriptedAiPrompts ai;
};

TEST_F(AiBranchCommandsTest, TheTreeOffersTheBranchActionsOnceTheAiCommandsExist)
{
    auto home = startHome(makeBook(QStringLiteral("Offer")));
    StructureController &tree = home->state().controllers().structure();
    // The action is streamed as a number so that a failure tells which of the four was missing.
    for (const RootNodeCreationAction action :
         {RootNodeCreationAction::empty, RootNodeCreationAction::duplicateSelected,
          RootNodeCreationAction::translateSelected, RootNodeCreationAction::generateArticle})
        EXPECT_TRUE(tree.rootActionAvailable(action)) << int(action);
}

TEST_F(AiBranchCommandsTest, AnArticleLandsAsACollapsedSelectedBranchWithItsNote)
{
    auto home = startHome(makeBook(QStringLiteral("Article")));
    // This stands for what the user enters in the article dialog. Its model differs from the
    // stored gpt-stored on purpose, so the checks below can tell the dialog's choice from the
    // saved setting.
    ai.article = AiArticleGenerationRequest{QStringLiteral("The Sea"), QStringLiteral("English"), 1500,
                                            QStringLiteral("Facts"), QStringLiteral("gpt-5.6-luna"),
                                            AiReasoningEffort::modelDefault};
    // Parents are given by key: the null parent_key makes "a" the top of the branch, and "b" hangs
    // under it by naming "a". The title of "a" is what the new top-level node is looked up by.
    server.respondJson(answer(Json{{"nodes",
                                    {{{"key", "a"}, {"parent_key", nullptr}, {"type", "chapter"},
                                      {"title", "The Sea"}, {"summary", nullptr}, {"content", "Intro"}},
                                     {{"key", "b"}, {"parent_key", "a"}, {"type", "section"},
                                      {"title", "Waves"}, {"summary", nullptr}, {"content", "Waves."}}}}}));

    // The article is there to write in: the window puts the keys in it.
    QSignalSpy focusText(&home->state(), &WorkspaceWindowState::sectionTextFocusRequested);
    // The command asks for the article, sends the request and stores the result within one task.
    // The checks below hold only once that task has finished.
    awaitTask(home->state().controllers().structure().createRootNode(RootNodeCreationAction::generateArticle));

    EXPECT_EQ(focusText.count(), 1);
    // The list is compared in order: the article prompt comes first and the progress display only
    // after it has been answered.
    EXPECT_EQ(ai.asked, (QStringList{QStringLiteral("article en"), QStringLiteral("progress Generating article")}));
    // The dialog was shown the stored settings, while the change note below carries the model the
    // request came back with.
    EXPECT_EQ(ai.shownSettings->model, QStringLiteral("gpt-stored"));
    const std::optional<BookNode> made = root(*home, QStringLiteral("The Sea"));
    ASSERT_TRUE(made);
    EXPECT_EQ(home->state().services().projectSession().selectedNodeId(), made->id);
    EXPECT_TRUE(home->state().controllers().structure().collapsedNodeIds().contains(made->id));
    // The bracket holds the model and the effort of the request; modelDefault is written as
    // "default", while the translation test gets "xhigh" for its effort.
    EXPECT_EQ(home->state().services().projectSession().currentVersion()->changeNote, QStringLiteral("AI generated article [gpt-5.6-luna, default]"));
    EXPECT_EQ(home->state().services().projectSession().currentVersion()->source, VersionSource::ai);
    EXPECT_EQ(messages.last(), QStringLiteral("AI article created"));
}

TEST_F(AiBranchCommandsTest, ATranslationCopiesTheSelectedBranchInTheTargetLanguage)
{
    const QString path = makeBook(QStringLiteral("Translate"), {QStringLiteral("Chapter")});
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    const qint64 chapter = root(*home, QStringLiteral("Chapter"))->id;
    {
        // The scene is written through a database handle of its own, closed at the end of the
        // block. The running session does not know of it until refreshNodes below.
        auto db = files.open(QStringLiteral("Translate"), clock);
        addNode(*db, QStringLiteral("Scene"), BookNodeType::scene, chapter, QStringLiteral("Scene text"));
    }
    state.services().projectSession().refreshNodes();
    // translateSelected works on the session's selection, so the chapter has to be selected before
    // the command runs.
    awaitTask(state.controllers().navigation().selectNode(chapter));
    // The keys the service sends are those of the captured branch.
    Json nodes = Json::array();
    {
        auto db = files.open(QStringLiteral("Translate"), clock);
        const StructureBranch source = StructureBranchService::capture(*db, chapter);
        // One answer entry per captured node, under that node's own key, so that each translated
        // text finds its place. The "DE " prefix makes the expected results predictable: "Scene
        // text" becomes "DE Scene text".
        for (const StructureBranchNode &node : source.nodes())
            nodes.push_back({{"key", node.key.toStdString()}, {"title", ("DE " + node.title).toStdString()},
                             {"summary", nullptr}, {"content", ("DE " + node.content).toStdString()}});
    }
    server.respondJson(answer(Json{{"nodes", nodes}}));
    ai.translation = AiBranchTranslationRequest{QStringLiteral("German"), QStringLiteral("gpt-6-astra"),
                                                AiReasoningEffort::xhigh};

    QSignalSpy focusText(&state, &WorkspaceWindowState::sectionTextFocusRequested);
    awaitTask(state.controllers().structure().createRootNode(RootNodeCreationAction::translateSelected));

    EXPECT_EQ(focusText.count(), 1);

    EXPECT_EQ(ai.asked, (QStringList{QStringLiteral("translation en Chapter"),
                                     QStringLiteral("progress Translating branch")}));
    const std::optional<BookNode> made = root(*home, QStringLiteral("DE Chapter"));
    ASSERT_TRUE(made);
    EXPECT_EQ(state.services().projectSession().selectedNodeId(), made->id);
    // Checks the child as well as the root: the scene under the translated chapter must carry the
    // answer's text, not a copy of the source.
    EXPECT_EQ(storedContent(QStringLiteral("Translate"), QStringLiteral("DE Scene")), QStringLiteral("DE Scene text"));
    EXPECT_EQ(state.services().projectSession().currentVersion()->changeNote, QStringLiteral("AI translation to German [gpt-6-astra, xhigh]"));
    EXPECT_EQ(messages.last(), QStringLiteral("Translated branch created"));
    // The source branch is untouched.
    EXPECT_EQ(storedContent(QStringLiteral("Translate"), QStringLiteral("Scene")), QStringLiteral("Scene text"));
}

TEST_F(AiBranchCommandsTest, ACopyNeedsASelectionAndLandsUnderItsNewTitle)
{
    const QString path = makeBook(QStringLiteral("Copy"), {QStringLiteral("Intro")});
    {
        auto db = files.open(QStringLiteral("Copy"), clock);
        // Added before the window opens, so the session loads the scene with the book and needs no
        // refresh, unlike in the translation test.
        addNode(*db, QStringLiteral("Scene"), BookNodeType::scene, db->listNodes().front().id, QStringLiteral("Scene text"));
    }
    auto home = startHome(path);
    WorkspaceWindowState &state = home->state();
    StructureController &tree = state.controllers().structure();
    const qint64 intro = root(*home, QStringLiteral("Intro"))->id;
    awaitTask(state.controllers().navigation().selectNode(intro));
    const std::size_t before = state.services().projectSession().nodes().size();

    // A dismissed title dialog writes nothing and says nothing.
    messages.clear();
    // copyTitle has not been set yet, which the scripted prompt treats as a dismissed dialog.
    awaitTask(tree.createRootNode(RootNodeCreationAction::duplicateSelected));
    EXPECT_EQ(ai.asked, QStringList{QStringLiteral("copy Intro")});
    EXPECT_EQ(state.services().projectSession().nodes().size(), before);
    EXPECT_TRUE(messages.isEmpty());

    // A write that fails part-way leaves no half of the copy behind.
    ai.copyTitle = QStringLiteral("Intro again");
    {
        // A second connection to the same file plants the fault, and the block closes it before
        // the command writes.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        // Only a version holding 'Scene text' is refused. The root's 'Text of Intro' passes the
        // condition, so the failure comes from the child's row. The text given to RAISE is the
        // reason the message below must repeat.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON node_versions WHEN NEW.content = 'Scene text' "
                 "BEGIN SELECT RAISE(ABORT, 'disk refused'); END");
    }
    awaitTask(tree.createRootNode(RootNodeCreationAction::duplicateSelected));
    EXPECT_EQ(messages.last(), QStringLiteral("Branch could not be copied: disk refused"));
    // The list is read again from the file, so a node left over from the failed copy would raise
    // the count above its earlier value.
    state.services().projectSession().refreshNodes();
    EXPECT_EQ(state.services().projectSession().nodes().size(), before);
    EXPECT_FALSE(root(*home, QStringLiteral("Intro again")));
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        // The trigger is part of the database file and outlives the connection that made it; left
        // in place, it would refuse the next copy too.
        raw.exec("DROP TRIGGER refuse");
    }

    // The copy lands as a collapsed, selected top-level branch with its
    // children and their text.
    awaitTask(tree.createRootNode(RootNodeCreationAction::duplicateSelected));
    const std::optional<BookNode> made = root(*home, QStringLiteral("Intro again"));
    ASSERT_TRUE(made);
    EXPECT_EQ(messages.last(), QStringLiteral("Branch copied"));
    EXPECT_EQ(state.services().projectSession().selectedNodeId(), made->id);
    EXPECT_TRUE(tree.collapsedNodeIds().contains(made->id));
    // Two more nodes: the copy of Intro and the copy of its scene.
    EXPECT_EQ(state.services().projectSession().nodes().size(), before + 2);
    EXPECT_EQ(storedContent(QStringLiteral("Copy"), QStringLiteral("Intro again")), QStringLiteral("Text of Intro"));
    {
        auto db = files.open(QStringLiteral("Copy"), clock);
        // Children keep their titles in a copy, so a lookup by title could not tell the two scenes
        // apart. The loop counts both and checks the text of each.
        int scenes = 0;
        for (const BookNode &node : db->listNodes()) {
            if (node.title == QStringLiteral("Scene")) {
                ++scenes;
                EXPECT_EQ(db->getCurrentVersion(node.id)->content, QStringLiteral("Scene text"));
            }
        }
        EXPECT_EQ(scenes, 2);
    }

    // Without a selected item the command only says so.
    state.services().projectSession().clearSelection();
    // Emptied so that the last check proves the title prompt was not opened. copyTitle is still
    // set, so a prompt opened here would have been answered and a copy made.
    ai.asked.clear();
    awaitTask(tree.createRootNode(RootNodeCreationAction::duplicateSelected));
    EXPECT_EQ(messages.last(), QStringLiteral("Select a structure item first"));
    EXPECT_TRUE(ai.asked.isEmpty());
}

TEST_F(AiBranchCommandsTest, AFailedTaskClosedByTheUserWritesNothing)
{
    auto home = startHome(makeBook(QStringLiteral("Failed")));
    const std::size_t before = home->state().services().projectSession().nodes().size();
    ai.article = AiArticleGenerationRequest{QStringLiteral("Topic"), QStringLiteral("English"), 1500, QString(),
                                            QStringLiteral("gpt-stored"), AiReasoningEffort::low};
    // The reply is well-formed but holds no nodes, so the failure comes from the content of the
    // answer and not from the connection.
    server.respondJson(answer(Json{{"nodes", Json::array()}}));

    awaitTask(home->state().controllers().structure().createRootNode(RootNodeCreationAction::generateArticle));

    // Exactly one failure was shown to the user, and awaitTask returned after it, so closing that
    // display ends the command.
    ASSERT_EQ(ai.failures.size(), 1);
    EXPECT_EQ(home->state().services().projectSession().nodes().size(), before);
}

} // namespace
