// The structure tree's commands against a fake window, over a real book:
// new items, moves by drop, the trash, the flags and statuses, exports of
// one item, the search, find and replace and the branch import.
#include "controller_fixture.h"
#include "structure/scripted_structure_prompts.h"

#include "data/store/project_database.h"
#include "data/util/enum_names.h"
#include "features/structure/book_structure_commands.h"
#include "features/structure/structure_controller.h"
#include "features/structure/structure_tree_model.h"
#include "jobs/background_job_gate.h"
#include "jobs/background_jobs.h"
#include "session/workspace_navigation_commands.h"
#include "support/fake_platform.h"
#include "support/source_path.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace zembra;
using namespace zembra::test;

namespace {

// The window around the tree: saves and selects through the fixture,
// answers the unsaved question from the script, records the rest.
class FakeStructureWindow : public StructureWindow, public RecordedMessages
{
public:
    // Starts the task without waiting for it, so a caller cannot tell from the return that the
    // command has ended.
    void runCommand(QCoro::Task<> task) override { runDetached(std::move(task), {}); }
    QCoro::Task<> saveSection(bool) override
    {
        calls << QStringLiteral("save");
        // Without a hook the save is recorded and does nothing more. A test can also set a hook
        // that does nothing, to play a save that leaves the text unsaved.
        if (save)
            save();
        co_return;
    }
    QCoro::Task<bool> confirmLeaveUnsaved() override
    {
        calls << QStringLiteral("confirm");
        co_return mayLeave;
    }
    QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) override
    {
        // Gives "select:7:saved" when the caller asks for the saved mark and "select:7" when it
        // does not, so tests can tell the two apart.
        calls << QStringLiteral("select:%1%2").arg(nodeId).arg(markSaved ? QStringLiteral(":saved") : QString());
        if (select)
            select(nodeId);
        co_return;
    }
    void applyNavigation(const WorkspaceNavigationResult &result) override
    {
        calls << QStringLiteral("navigation");
        // Text is loaded only for a completed navigation; any other status leaves the editor as it
        // was. A result without a node or version loads an empty title or text.
        if (result.status == WorkspaceNavigationStatus::completed && load)
            load(result.node ? result.node->title : QString(), result.version ? result.version->content : QString());
    }
    void focusSectionText() override { calls << QStringLiteral("focus text"); }
    void createAutomaticBackup() override { calls << QStringLiteral("backup"); }
    QCoro::Task<> exportNode(StructureExportFormat format, BookNode node) override
    {
        calls << QStringLiteral("export:") + enumName(format) + QLatin1Char(':') + node.title;
        co_return;
    }
    // The qualified name matters: an unqualified call would come back to this override and recurse
    // without end.
    void showMessage(const UiText &text) override { RecordedMessages::showMessage(text); }

    // These three stay empty until the fixture's constructor connects them to its own save,
    // selection and editor.
    std::function<void()> save;
    std::function<void(qint64)> select;
    std::function<void(const QString &, const QString &)> load;
    bool mayLeave = true;
    // Kept in the order the calls arrive, so tests can compare the last entries as a sequence.
    QStringList calls;
};

class StructureControllerTest : public ControllerTest
{
protected:
    // The controller is given the scripted prompts, the panels and the window, so these are
    // declared before it: members are built in that order and destroyed in reverse, and they
    // outlive the controller.
    StructureControllerTest()
        : controller({session(), services.structureCommands(), editor(), services.backgroundJobs()},
                     {&structurePrompts, &choices, &panels}, window)
    {
        window.save = [this] { saveSection(); };
        window.select = [this](qint64 id) { select(id); };
        window.load = [this](const QString &title, const QString &content) { editor().load(title, content); };
    }

    // A: A1 (A1a), A2; B: B1; C (a folder); N (a note).
    void openTree()
    {
        auto db = files.create(QStringLiteral("tree"), clock);
        const auto add = [&](const char *title, BookNodeType type, std::optional<qint64> parent,
                             std::optional<QString> text) {
            // The id is stored under the title, so titles must differ, and a parent has to be
            // added before its children. Looking up a title not yet added would insert an id of 0
            // into the hash and use that as the parent.
            ids[QString::fromLatin1(title)] = addNode(*db, QString::fromLatin1(title), type, parent, text);
        };
        add("A", BookNodeType::part, {}, std::nullopt);
        add("A1", BookNodeType::chapter, ids[QStringLiteral("A")], QStringLiteral("one"));
        add("A1a", BookNodeType::scene, ids[QStringLiteral("A1")], QStringLiteral("scene"));
        add("A2", BookNodeType::chapter, ids[QStringLiteral("A")], QStringLiteral("two"));
        add("B", BookNodeType::part, {}, std::nullopt);
        add("B1", BookNodeType::chapter, ids[QStringLiteral("B")], QStringLiteral("three"));
        add("C", BookNodeType::folder, {}, std::nullopt);
        add("N", BookNodeType::note, {}, QStringLiteral("a note"));
        // The tree is written through a connection of its own, which is closed before the session
        // opens the same book.
        db->close();
        openBook(QStringLiteral("tree"));
    }

    // The book as the file holds it: "A(A1(A1a) A2) B(B1) C N".
    QString storedTree()
    {
        // Reads the book again instead of asking the session, so a change that exists only in
        // memory does not pass.
        return treeOutline(reopen(QStringLiteral("tree"))->listNodes());
    }

    // Finds the first node with this title. A missing title fails the test but does not stop it:
    // the caller goes on with a default node.
    BookNode stored(const QString &title)
    {
        for (const BookNode &node : reopen(QStringLiteral("tree"))->listNodes()) {
            if (node.title == title)
                return node;
        }
        ADD_FAILURE() << "no node " << title.toStdString();
        return {};
    }

    QHash<QString, qint64> ids;
    ScriptedStructurePrompts structurePrompts;
    ScriptedPrompts choices;
    FakeFilePanels panels;
    FakeStructureWindow window;
    StructureController controller;
};

} // namespace

TEST_F(StructureControllerTest, NewItemsGoUnderTheSelectionOrAtTheTopAsAsked)
{
    // Without a book the tree says so.
    awaitTask(controller.createNode(true));
    EXPECT_EQ(window.messages, QStringList{QStringLiteral("Create or open a project first")});

    openTree();
    select(ids[QStringLiteral("B1")]);
    // The answer deliberately differs from what the dialog proposes. With the chapter B1 selected
    // it proposes a subchapter, while the draft says scene, and the draft decides.
    structurePrompts.draft = NodeDraft{QStringLiteral("Scene X"), BookNodeType::scene};
    awaitTask(controller.createNode(true));
    // A single entry also shows that the earlier attempt without a book ended before any question.
    EXPECT_EQ(structurePrompts.asked, QStringList{QStringLiteral("New subchapter/subchapter")});
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1(Scene X)) C N"));
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("Scene X"));
    EXPECT_EQ(editor().titleController().text(), QStringLiteral("Scene X"));

    // A dismissed draft creates nothing; staying with unsaved text stops
    // the command before the question.
    structurePrompts.draft.reset();
    awaitTask(controller.createRootNode(RootNodeCreationAction::empty));
    EXPECT_EQ(structurePrompts.asked.size(), 2);
    // From here the window refuses to leave unsaved text, so the command has to end before it asks
    // for a draft. The draft set next would create "Never" if that check came too late.
    window.mayLeave = false;
    structurePrompts.draft = NodeDraft{QStringLiteral("Never"), BookNodeType::chapter};
    awaitTask(controller.createRootNode(RootNodeCreationAction::empty));
    EXPECT_EQ(structurePrompts.asked.size(), 2);
    // The new scene, the dismissed draft and the refused command each asked once. The very first
    // attempt had no book and did not get this far.
    EXPECT_EQ(window.calls.count(QStringLiteral("confirm")), 3);
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1(Scene X)) C N"));

    window.mayLeave = true;
    structurePrompts.draft = NodeDraft{QStringLiteral("Epilogue"), BookNodeType::chapter};
    awaitTask(controller.createRootNode(RootNodeCreationAction::empty));
    // Scene X is still selected, yet Epilogue goes to the end of the top level: a root item does
    // not depend on the selection.
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1(Scene X)) C N Epilogue"));
    // Each item made, and only those, takes the keyboard into its text.
    EXPECT_EQ(window.calls.count(QStringLiteral("focus text")), 2);

    // The branch actions come with the AI commands.
    const RootNodeCreationAction branches[] = {RootNodeCreationAction::duplicateSelected,
                                               RootNodeCreationAction::translateSelected,
                                               RootNodeCreationAction::generateArticle};
    EXPECT_TRUE(controller.rootActionAvailable(RootNodeCreationAction::empty));
    for (const RootNodeCreationAction action : branches) {
        EXPECT_FALSE(controller.rootActionAvailable(action));
        // An unavailable action can still be called, and must return without a handler to run.
        awaitTask(controller.createRootNode(action));
    }
    QStringList asked;
    // The lambda is itself a coroutine, and its capture lives in the function object and not in
    // the coroutine's frame. The controller's stored copy must therefore outlast each call, which
    // holds here because every task is awaited before the next step.
    controller.setBranchActions([&asked](RootNodeCreationAction action) -> QCoro::Task<> {
        asked << enumName(action);
        co_return;
    });
    for (const RootNodeCreationAction action : branches) {
        EXPECT_TRUE(controller.rootActionAvailable(action));
        awaitTask(controller.createRootNode(action));
    }
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("duplicateSelected"), QStringLiteral("translateSelected"),
                                  QStringLiteral("generateArticle")}));
}

TEST_F(StructureControllerTest, DropsPerZoneMoveAsTheFileHoldsThem)
{
    openTree();
    // The rows share one book, so each expected tree is the start of the next row and their order
    // matters. B1 moves before A1, then after A2; A2 goes into the folder C; A1 moves to the top
    // level behind B and takes A1a along. The last two rows leave the tree alone: a drop into the
    // item's own child gives a message, a drop onto itself gives none.
    const struct {
        const char *dragged;
        const char *target;
        StructureDropZone zone;
        const char *tree;
        const char *message; // none when empty
    } cases[] = {
        {"B1", "A1", StructureDropZone::before, "A(B1 A1(A1a) A2) B C N", ""},
        {"B1", "A2", StructureDropZone::after, "A(A1(A1a) A2 B1) B C N", ""},
        {"A2", "C", StructureDropZone::inside, "A(A1(A1a) B1) B C(A2) N", ""},
        {"A1", "B", StructureDropZone::after, "A(B1) B A1(A1a) C(A2) N", ""},
        {"A1", "A1a", StructureDropZone::inside, "A(B1) B A1(A1a) C(A2) N", "Cannot move a node into its own child"},
        {"A", "A", StructureDropZone::inside, "A(B1) B A1(A1a) C(A2) N", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
        window.messages.clear();
        controller.moveNodeByDrop(ids[QString::fromLatin1(c.dragged)], ids[QString::fromLatin1(c.target)], c.zone);
        EXPECT_EQ(storedTree(), QString::fromLatin1(c.tree));
        // Looks at the first character: an empty string starts with the terminating zero, which
        // counts as false, so no message is expected.
        EXPECT_EQ(window.messages, *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    }
    // The folder that took an item shows open.
    EXPECT_FALSE(controller.collapsedNodeIds().contains(ids[QStringLiteral("C")]));
}

TEST_F(StructureControllerTest, AnotherBookCollapsesEveryParentWhileAReloadKeepsTheUsersChoice)
{
    auto db = files.create(QStringLiteral("Tree"), clock);
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part);
    addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, part, QStringLiteral("x"));
    db->close();
    makeBook(QStringLiteral("Flat"));
    // Counting starts before the book is opened, so signals sent by the opening are included.
    SignalCounter changes(&controller, &StructureController::changed);
    openBook(QStringLiteral("Tree"));

    // Only items with children are collapsed: Part is in the set and Chapter, which has none, is
    // not.
    EXPECT_EQ(controller.collapsedNodeIds(), QSet<qint64>{part});
    // Opens the part by hand. The reload that follows must not collapse it again.
    controller.toggleNodeCollapsed(part);
    session().refreshProject();
    EXPECT_TRUE(controller.collapsedNodeIds().isEmpty());
    // The opening, the toggle and the reload make three steps but two signals, so at least one
    // step passes without any.
    EXPECT_EQ(changes.count(), 2);

    openBook(QStringLiteral("Flat"));
    EXPECT_TRUE(controller.collapsedNodeIds().isEmpty());
    openBook(QStringLiteral("Tree"));
    // The part opened by hand earlier is collapsed again: the choice lasts through a reload but
    // not through a change of book.
    EXPECT_EQ(controller.collapsedNodeIds(), QSet<qint64>{part});
}

TEST_F(StructureControllerTest, TrashingAsksAboutTheItemAndItsChildren)
{
    openTree();
    // The first two rows refuse, by dismissing the dialog and by choosing Cancel, and leave the
    // tree whole for the rest. A1 is trashed last and still has A1a then, so its question mentions
    // children, while the one for A2 does not.
    const struct {
        const char *title;
        std::optional<int> answer; // Cancel, Move to trash
        const char *question;
        bool trashed;
    } cases[] = {
        {"A1", std::nullopt, "Move \"A1\" and its children to trash?", false},
        {"A1", 0, "Move \"A1\" and its children to trash?", false},
        {"A2", 1, "Move \"A2\" to trash?", true},
        {"A1", 1, "Move \"A1\" and its children to trash?", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        select(ids[QString::fromLatin1(c.title)]);
        window.messages.clear();
        // Replaces the list, so each row starts with exactly one answer, whatever the row before
        // left behind.
        choices.answers = {c.answer};
        awaitTask(controller.deleteSelectedNode());
        EXPECT_EQ(choices.asked.constLast(), QStringLiteral("Move to trash"));
        EXPECT_EQ(choices.questions.constLast(), QString::fromUtf8(c.question));
        // This is a search for part of a string, and "A1" also occurs in "A1a". The check for the
        // trashed A1 therefore passes only when its child is gone as well.
        EXPECT_EQ(!storedTree().contains(QString::fromLatin1(c.title)), c.trashed);
        EXPECT_EQ(window.messages, c.trashed ? QStringList{QStringLiteral("Moved to trash")} : QStringList{});
    }
    EXPECT_EQ(storedTree(), QStringLiteral("A B(B1) C N"));
}

TEST_F(StructureControllerTest, FlagsAndStatusesChangeTheStoredItem)
{
    openTree();
    select(ids[QStringLiteral("B1")]);
    // The starting flags are read from the book instead of being assumed, so the test does not
    // depend on their defaults.
    const BookNode before = stored(QStringLiteral("B1"));
    const struct {
        const char *name;
        std::function<void(StructureController &)> toggle;
        std::function<bool(const BookNode &)> flag;
    } flags[] = {
        {"export", [](StructureController &c) { c.toggleSelectedNodeExport(); },
         [](const BookNode &n) { return n.includeInExport; }},
        {"title", [](StructureController &c) { c.toggleSelectedNodeTitleExport(); },
         [](const BookNode &n) { return n.includeTitleInExport; }},
        {"page break", [](StructureController &c) { c.toggleSelectedNodePageBreak(); },
         [](const BookNode &n) { return n.startOnNewPage; }},
    };
    // Each flag is switched twice, so it ends where it began and the next one is compared with an
    // untouched item.
    for (const auto &f : flags) {
        SCOPED_TRACE(f.name);
        f.toggle(controller);
        EXPECT_NE(f.flag(stored(QStringLiteral("B1"))), f.flag(before));
        f.toggle(controller);
        EXPECT_EQ(f.flag(stored(QStringLiteral("B1"))), f.flag(before));
    }
    for (const BookNodeStatus status : {BookNodeStatus::ready, BookNodeStatus::needsRevision, BookNodeStatus::hidden,
                                        BookNodeStatus::planned}) {
        // The status is set by id: A1 changes although B1 is the selected item.
        controller.changeNodeStatus(ids[QStringLiteral("A1")], status);
        EXPECT_EQ(stored(QStringLiteral("A1")).status, status) << enumName(status).toStdString();
    }
    // Flags and statuses change silently; a message would mean that one of the steps above had
    // reported something.
    EXPECT_TRUE(window.messages.isEmpty());
}

TEST_F(StructureControllerTest, OnlyTextItemsAreExported)
{
    // Nothing selected: nothing to export.
    awaitTask(controller.exportSelectedNode(StructureExportFormat::pdf));
    openTree();
    // Separates the two reasons for having nothing to export: the call above had no book, the next
    // one has a book but no selection. The check after it covers both.
    session().clearSelection();
    awaitTask(controller.exportSelectedNode(StructureExportFormat::pdf));
    EXPECT_TRUE(window.calls.isEmpty());

    // The type decides, not whether there is text: the part A was created without text and is
    // exported, while the note N has text and is refused.
    const struct {
        const char *title;
        StructureExportFormat format;
        const char *call;    // on the window, or none
        const char *message; // or none
    } cases[] = {
        {"C", StructureExportFormat::docx, "", "Folders are for organization and cannot be exported"},
        {"N", StructureExportFormat::markdown, "", "Notes are for work and cannot be exported"},
        {"A1", StructureExportFormat::markdown, "export:markdown:A1", ""},
        {"A", StructureExportFormat::epub, "export:epub:A", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        select(ids[QString::fromLatin1(c.title)]);
        window.calls.clear();
        window.messages.clear();
        awaitTask(controller.exportSelectedNode(c.format));
        EXPECT_EQ(window.calls, *c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{});
        EXPECT_EQ(window.messages, *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    }
}

TEST_F(StructureControllerTest, TheSearchListsTheHitsOfTheFieldsText)
{
    // Entered before any book is open, and not entered again: the first search after opening still
    // uses it and finds "three", the text of B1.
    controller.setSearchText(QStringLiteral("three"));
    controller.runSearch(); // no book: nothing happens
    openTree();
    controller.runSearch();
    ASSERT_EQ(session().searchHits().size(), 1u);
    EXPECT_EQ(session().searchHits().front().nodeId, ids[QStringLiteral("B1")]);
    controller.setSearchText(QStringLiteral("nowhere to be found"));
    controller.runSearch();
    // A search that finds nothing has to clear the hit left by the one before.
    EXPECT_TRUE(session().searchHits().empty());
}

TEST_F(StructureControllerTest, FindAndReplaceSavesFirstThenShowsTheReplacedTextAndOpensTheChosenItem)
{
    openTree();
    select(ids[QStringLiteral("A1")]);
    // Typed but not saved, so the file still holds "one" while the editor shows "one typed".
    body().setText(QStringLiteral("one typed"));

    // A save that does not happen keeps the dialog closed.
    window.save = [] {};
    awaitTask(controller.showFindReplace());
    // The command checks whether the text was really saved and does not rely on having asked for
    // it. Otherwise the replacement would work on the file's older text.
    EXPECT_EQ(structurePrompts.findReplaceOpened, 0);

    window.save = [this] { saveSection(); };
    // Called by the scripted dialog before it returns its result, so the book changes while the
    // command is still waiting for the answer.
    structurePrompts.replaceWith = [this](ProjectSearchRepository &project) {
        // The typed text reached the file before the dialog opened.
        EXPECT_EQ(reopen(QStringLiteral("tree"))->getCurrentVersion(ids[QStringLiteral("A1")])->content,
                  QStringLiteral("one typed"));
        // A set, because several matches can lie in the same version. The replacement below is
        // given these ids as the versions to change.
        QSet<qint64> versions;
        for (const ProjectTextMatch &match : project.findProjectTextMatches(QStringLiteral("one"), true))
            versions.insert(match.versionId);
        project.replaceProjectText(QStringLiteral("one"), QStringLiteral("uno"), true, versions);
    };
    // Replaced without another item chosen: the editor shows the new text.
    structurePrompts.result = FindReplaceResult{true, std::nullopt};
    awaitTask(controller.showFindReplace());
    EXPECT_EQ(structurePrompts.findReplaceOpened, 1);
    // The replacement was made in the file, behind the editor's back. Without a reload the editor
    // would still show "one typed", and a later save could write the old word back.
    EXPECT_EQ(body().text(), QStringLiteral("uno typed"));
    EXPECT_TRUE(editor().isSaved());

    // Clears the hook, so the second dialog replaces nothing and only the chosen item takes
    // effect.
    structurePrompts.replaceWith = nullptr;
    structurePrompts.result = FindReplaceResult{false, ids[QStringLiteral("B1")]};
    awaitTask(controller.showFindReplace());
    EXPECT_EQ(session().selectedNodeId(), ids[QStringLiteral("B1")]);
    // The selection is the last call and asks for the saved mark, as the text was saved before the
    // dialog opened.
    EXPECT_EQ(window.calls.constLast(), QStringLiteral("select:%1:saved").arg(ids[QStringLiteral("B1")]));
}

TEST_F(StructureControllerTest, ABranchIsImportedAtTheChosenPlace)
{
    openTree();
    // "title:type flags status label" of a node as the file holds it.
    auto described = [this](const QString &title) {
        auto db = reopen(QStringLiteral("tree"));
        for (const BookNode &node : db->listNodes()) {
            if (node.title == title)
                return title + QLatin1Char(':') + enumName(node.nodeType) + (node.includeTitleInExport ? "" : " untitled")
                       + (node.startOnNewPage ? " newpage" : "") + QLatin1Char(' ') + enumName(node.status)
                       + QLatin1Char(' ') + db->getCurrentVersion(node.id)->label;
        }
        return QStringLiteral("<no such node>");
    };
    const QString folder = QFileInfo(files.pathOf(QStringLiteral("tree"))).dir().path();
    const QString markdown = QDir(folder).filePath(QStringLiteral("storm.md"));
    {
        // The inner block ends the life of the file object, which flushes and closes it before the
        // import reads the document.
        QFile file(markdown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Four headings make four items. Under the chapter's place the levels become chapter,
        // subchapter and scene, so Storm holds Night and Night holds Boat, while Calm returns to
        // the first level and stands beside Storm.
        file.write("# Storm\n\nWaves.\n\n## Night\n\nDark.\n\n### Boat\n\nOars.\n\n# Calm\n\nSun.\n");
    }

    // Unsaved text the author keeps, a cancelled panel or a dismissed
    // placement import nothing.
    window.mayLeave = false;
    panels.openAnswers = {markdown};
    awaitTask(controller.importManuscriptSubtree());
    window.mayLeave = true;
    panels.openAnswers = {std::nullopt};
    awaitTask(controller.importManuscriptSubtree());
    panels.openAnswers = {markdown};
    awaitTask(controller.importManuscriptSubtree());
    // Of the three attempts only the last gets as far as the question, and there the empty
    // placement ends it. The title "storm" is the file's name without its extension.
    EXPECT_EQ(structurePrompts.asked, QStringList{QStringLiteral("4 in storm")});
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1) C N"));

    // Markdown after the selected chapter, between it and its sibling.
    select(ids[QStringLiteral("A1")]);
    panels.openAnswers = {markdown};
    structurePrompts.placement = StructureImportPlacement::afterSelected;
    awaitTask(controller.importManuscriptSubtree());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Imported 4 structure items"));
    // Both first-level chapters land between A1 and A2 in the order of the document, each with its
    // own descendants.
    EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) Storm(Night(Boat)) Calm A2) B(B1) C N"));
    EXPECT_EQ((QStringList{described(QStringLiteral("Storm")), described(QStringLiteral("Night")),
                           described(QStringLiteral("Boat")), described(QStringLiteral("Calm"))}),
              (QStringList{"Storm:chapter drafting Imported draft", "Night:subchapter drafting Imported draft",
                           "Boat:scene drafting Imported draft", "Calm:chapter drafting Imported draft"}));
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("Storm"));
    // The first imported section is there to write in: the keys go to it.
    EXPECT_EQ(window.calls.mid(window.calls.size() - 3),
              (QStringList{QStringLiteral("select:%1:saved").arg(session().selectedNode()->id),
                           QStringLiteral("focus text"), QStringLiteral("backup")}));

    // A Word file inside the selected (collapsed) part, after its
    // children: a heading of the first section's level starts a new
    // chapter, the next level a subchapter; the flags come from the document.
    select(ids[QStringLiteral("B")]);
    // B has to be collapsed beforehand, or the check at the end that the import opened it would
    // prove nothing.
    ASSERT_TRUE(controller.collapsedNodeIds().contains(ids[QStringLiteral("B")]));
    // The path starts from this source file, so it does not depend on the directory the tests run
    // in: two levels up from tests/features/structure leads to tests/data/exchange/fixtures.
    const QString docx = QFileInfo(zembra::testing::sourceFilePath(__FILE__))
                             .dir()
                             .absoluteFilePath(QStringLiteral("../../data/exchange/fixtures/chapters.docx"));
    ASSERT_TRUE(QFileInfo::exists(docx)) << qPrintable(docx);
    panels.openAnswers = {docx};
    structurePrompts.placement = StructureImportPlacement::insideSelected;
    awaitTask(controller.importManuscriptSubtree());
    EXPECT_EQ(structurePrompts.asked.constLast(), QStringLiteral("4 in chapters"));
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Imported 4 structure items"));
    EXPECT_EQ(storedTree(),
              QStringLiteral("A(A1(A1a) Storm(Night(Boat)) Calm A2) B(B1 chapters The River(Upstream) The Sea) C N"));
    // The first item is named after the file and has its title left out of exports. The Sea is the
    // one that starts on a new page.
    EXPECT_EQ((QStringList{described(QStringLiteral("chapters")), described(QStringLiteral("The River")),
                           described(QStringLiteral("Upstream")), described(QStringLiteral("The Sea"))}),
              (QStringList{"chapters:chapter untitled drafting Imported draft",
                           "The River:chapter drafting Imported draft", "Upstream:subchapter drafting Imported draft",
                           "The Sea:chapter newpage drafting Imported draft"}));
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("chapters"));
    EXPECT_FALSE(controller.collapsedNodeIds().contains(ids[QStringLiteral("B")]));

    // A file that cannot be read says so and creates nothing.
    panels.openAnswers = {QDir(folder).filePath(QStringLiteral("missing.docx"))};
    awaitTask(controller.importManuscriptSubtree());
    // Only the beginning is compared, so the test does not depend on the wording of the reason
    // that follows.
    EXPECT_TRUE(window.messages.constLast().startsWith(QStringLiteral("Chapter could not be read: ")));
    EXPECT_EQ(storedTree(),
              QStringLiteral("A(A1(A1a) Storm(Night(Boat)) Calm A2) B(B1 chapters The River(Upstream) The Sea) C N"));
}

TEST_F(StructureControllerTest, TheBranchsDocumentIsReadOffTheInterfaceThreadAndDroppedForAnotherBook)
{
    openTree();
    const QString folder = QFileInfo(files.pathOf(QStringLiteral("tree"))).dir().path();
    const QString markdown = QDir(folder).filePath(QStringLiteral("storm.md"));
    {
        QFile file(markdown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Storm\n\nWaves.\n\n# Calm\n\nSun.\n");
    }
    structurePrompts.placement = StructureImportPlacement::root;
    // The pass with another book comes first and must leave the tree as it was; it then opens the
    // tree again, so the second pass starts from the same items.
    for (const bool anotherBook : {true, false}) {
        SCOPED_TRACE(anotherBook ? "another book meanwhile" : "the same book");
        // Held at the gate, the reading waits on a pool thread while the
        // window runs on and shows its work going on.
        BackgroundJobGate gate;
        panels.openAnswers = {markdown};
        bool done = false;
        // Started without awaiting, since an awaited import could not end while the gate holds it.
        // The lambda captures nothing and takes pointers as parameters: those are copied into the
        // coroutine's frame, whereas captures would be gone with the temporary lambda once this
        // statement ends.
        runDetached(
            [](StructureController *tree, bool *ended) -> QCoro::Task<> {
                co_await tree->importManuscriptSubtree();
                *ended = true;
            }(&controller, &done),
            {});
        // Waits until the reading has really arrived at the gate, so the checks below look at a
        // job in progress and not at one that has yet to start.
        ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));
        EXPECT_TRUE(services.backgroundJobs().busy());
        EXPECT_FALSE(done);
        // The question states the number of items, which is known only after the document has been
        // read.
        EXPECT_TRUE(structurePrompts.asked.isEmpty());
        if (anotherBook) {
            // The book is changed while the reading is held, so the finished document belongs to a
            // book that is no longer open.
            makeBook(QStringLiteral("other"));
            openBook(QStringLiteral("other"));
        }
        gate.open();
        // The command has to end in both passes, also when its document is dropped.
        ASSERT_TRUE(waitUntil([&] { return done; }));
        if (anotherBook) {
            // Nothing asked, nothing written to either book.
            EXPECT_TRUE(structurePrompts.asked.isEmpty());
            EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1) C N"));
            // The other book keeps the three items it was made with, so the branch did not end up
            // in whichever book happened to be open.
            EXPECT_EQ(treeOutline(reopen(QStringLiteral("other"))->listNodes()), QStringLiteral("One Two Three"));
            openBook(QStringLiteral("tree"));
        } else {
            EXPECT_EQ(structurePrompts.asked, QStringList{QStringLiteral("2 in storm")});
            // With the root placement both chapters follow N at the end of the top level.
            EXPECT_EQ(storedTree(), QStringLiteral("A(A1(A1a) A2) B(B1) C N Storm Calm"));
        }
    }
}
