// The section's commands against a fake window: versions, comments,
// planning links and the editor's inserts, over a real project file.
#include "controller_fixture.h"
#include "editor/scripted_editor_prompts.h"

#include "data/store/project_database.h"
#include "features/editor/editor_comment_commands.h"
#include "features/editor/editor_section_controller.h"
#include "features/editor/editor_version_commands.h"
#include "support/fake_platform.h"

#include <functional>

using namespace zembra;
using namespace zembra::test;

namespace {

// The window around the section's commands: saves through the real save
// service, answers the unsaved question and the backup from the script.
class FakeSectionWindow : public EditorSectionWindow, public RecordedMessages
{
public:
    // The task is moved into the detached run, so the caller gets neither its result nor its end
    // back. The tests await the controller's own tasks instead.
    void runCommand(QCoro::Task<> task) override { runDetached(std::move(task), {}); }
    QCoro::Task<> saveSection(bool showFeedback) override
    {
        // Logged before the hook runs, so an attempted save shows up in calls even when the hook
        // stores nothing.
        calls << (showFeedback ? QStringLiteral("save:feedback") : QStringLiteral("save"));
        if (save)
            save();
        co_return;
    }
    QCoro::Task<bool> confirmLeaveUnsaved() override
    {
        calls << QStringLiteral("confirm");
        // The scripted answer to the question: false means the user stays with the unsaved text.
        co_return mayLeave;
    }
    QCoro::Task<bool> backupBeforeVersionDelete(std::function<QCoro::Task<bool>()> saveStep) override
    {
        // The save step is awaited before the backup is logged, so calls shows "save" ahead of the
        // backup entry. Whether the backup succeeds is scripted on its own and does not depend on
        // that save.
        const bool saved = co_await saveStep();
        calls << (saved ? QStringLiteral("backup:saved") : QStringLiteral("backup:unsaved"));
        co_return backupMade;
    }
    void showComments() override { calls << QStringLiteral("comments"); }
    double textScale() const override { return 1.25; }
    // Passes the text on to the recorder that fills messages. The qualified name is needed,
    // because a plain call would enter this override again.
    void showMessage(const UiText &text) override { RecordedMessages::showMessage(text); }

    // What a save does. Empty, or replaced by a function that does nothing, it leaves the draft
    // unsaved, which is how a test plays a failing save.
    std::function<void()> save;
    bool mayLeave = true;
    bool backupMade = true;
    // The requests made to the window, in order. Messages are kept apart in messages.
    QStringList calls;
};

class EditorSectionControllerTest : public ControllerTest
{
protected:
    EditorSectionControllerTest()
        : controller({session(), editor(), services.versionCommands(), services.commentCommands()},
                     {&prompts, &choices, &clipboard}, window)
    {
        // By default a save goes through the fixture to the real service. Tests that replace the
        // hook must put this one back before they expect a save to work.
        window.save = [this] { saveSection(); };
    }

    void open(const QString &name)
    {
        makeBook(name);
        openBook(name);
    }

    // Returns a copy, so it still describes the same version after a command has changed the
    // session. It needs an open section with a version, since nothing is checked here.
    NodeVersion current() { return *session().currentVersion(); }

    ScriptedEditorPrompts prompts;
    ScriptedPrompts choices;
    FakeRichClipboard clipboard;
    FakeSectionWindow window;
    // Declared last because its constructor is handed the prompts, the clipboard and the window,
    // which must exist before it and outlive it.
    EditorSectionController controller;
};

} // namespace

TEST_F(EditorSectionControllerTest, DeletingAVersionNeedsItsBackupAndKeepsTheLastOne)
{
    open(QStringLiteral("Delete"));
    const qint64 one = *session().selectedNodeId();

    // The only version stays, and no backup is asked for.
    awaitTask(controller.deleteVersion(current()));
    EXPECT_EQ(window.messages, QStringList{QStringLiteral("A chapter must keep at least one version")});
    // The refusal comes before anything is asked of the window, so neither a save nor a backup
    // appears.
    EXPECT_TRUE(window.calls.isEmpty());

    awaitTask(controller.createVersionFromCurrent());
    ASSERT_EQ(session().versions().size(), 2u);
    // Copied out of the session's list, which changes with later commands. The assertion below
    // makes sure it is not the current version.
    const NodeVersion older = session().versions().back();
    ASSERT_NE(older.id, current().id);

    // No backup file: nothing is deleted.
    window.backupMade = false;
    awaitTask(controller.deleteVersion(older));
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Version was not deleted because backup failed"));
    // Looks at the project file and not at the session, so a deletion that had reached the store
    // would show.
    EXPECT_EQ(reopen(QStringLiteral("Delete"))->listVersions(one).size(), 2u);

    // Typed words are saved before the backup is taken, then it goes.
    window.backupMade = true;
    window.calls.clear();
    body().setText(QStringLiteral("Typed before deleting"));
    awaitTask(controller.deleteVersion(older));
    // The save runs as a step of the backup and without feedback: "save", not "save:feedback".
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("save")} << QStringLiteral("backup:saved"));
    auto db = reopen(QStringLiteral("Delete"));
    ASSERT_EQ(db->listVersions(one).size(), 1u);
    // The typed words went into the current version, which stays, although the command was about
    // the other one.
    EXPECT_EQ(db->getCurrentVersion(one)->content, QStringLiteral("Typed before deleting"));
}

TEST_F(EditorSectionControllerTest, NewVersionsAndComparisonsReportWhatHappened)
{
    // Without a section there is nothing to copy from.
    awaitTask(controller.createVersionFromCurrent());
    EXPECT_EQ(window.messages, QStringList{QStringLiteral("Select a chapter first")});

    open(QStringLiteral("Compare"));
    awaitTask(controller.compareVersions());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Create at least two versions first"));
    // With a single version the command stops at the message, and the comparison dialog is never
    // opened.
    EXPECT_FALSE(prompts.asked.contains(QStringLiteral("compare")));

    body().setText(QStringLiteral("Second draft"));
    awaitTask(controller.createVersionFromCurrent());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("New version created"));
    const qint64 newer = current().id;
    // The new version holds the words as typed in the editor, although the test did not save them
    // beforehand.
    EXPECT_EQ(reopen(QStringLiteral("Compare"))->getVersion(newer)->content, QStringLiteral("Second draft"));

    // Making the older one current asks about unsaved text first; staying
    // keeps the newer one.
    const auto makeOlderCurrent = [newer](const std::vector<NodeVersion> &versions) {
        for (const NodeVersion &version : versions) {
            if (version.id != newer)
                return std::optional<VersionComparisonAction>(
                    VersionComparisonAction{VersionComparisonActionType::makeCurrent, version});
        }
        return std::optional<VersionComparisonAction>();
    };
    prompts.comparison = makeOlderCurrent;
    body().setText(QStringLiteral("Unsaved"));
    window.mayLeave = false;
    awaitTask(controller.compareVersions());
    // The dialog is told which version is current, so that it can tell the two sides apart.
    EXPECT_EQ(prompts.comparedCurrent, newer);
    EXPECT_EQ(window.calls.constLast(), QStringLiteral("confirm"));
    EXPECT_EQ(session().currentVersionId(), newer);
    window.mayLeave = true;
    awaitTask(controller.compareVersions());
    EXPECT_NE(session().currentVersionId(), newer);
    EXPECT_EQ(body().text(), session().currentVersion()->content);
    // Once leaving is allowed, the unsaved text is dropped and the editor shows the version that
    // was made current.
    EXPECT_NE(body().text(), QStringLiteral("Unsaved"));

    // A version deleted while the dialog is open: a message, no change.
    const qint64 shown = current().id;
    // Runs while the controller waits for the dialog's answer, so the deletion falls between
    // showing the versions and acting on the choice.
    prompts.comparison = [&](const std::vector<NodeVersion> &versions) {
        // Picks the version that is not current, and copies it, so the answer can still name it
        // after the session has dropped it.
        NodeVersion other = versions.back().id == shown ? versions.front() : versions.back();
        session().deleteVersion(other.id);
        return std::optional<VersionComparisonAction>(
            VersionComparisonAction{VersionComparisonActionType::createVersion, other});
    };
    awaitTask(controller.compareVersions());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("The version changed in the meantime; nothing was done"));
    // One version is left: the other was deleted inside the prompt, and the requested new one was
    // not created from the stale copy.
    EXPECT_EQ(session().versions().size(), 1u);
    EXPECT_EQ(session().currentVersionId(), shown);
}

TEST_F(EditorSectionControllerTest, RenamingDuplicatingAndLockingLeaveTheEditorAsTheyShould)
{
    open(QStringLiteral("Versions"));
    const qint64 one = *session().selectedNodeId();
    awaitTask(controller.createVersionFromCurrent());
    const NodeVersion now = current();
    const NodeVersion other = session().versions().back();
    ASSERT_NE(other.id, now.id);

    // The same label, blanks or a dismissed question change nothing and
    // say nothing.
    const QStringList before = window.messages;
    for (const std::optional<QString> &answer : {std::optional<QString>(now.label),
                                                 std::optional<QString>(QStringLiteral("   ")),
                                                 std::optional<QString>()}) {
        // One scripted answer for each rename, the last one being a dismissed question.
        prompts.texts.push_back(answer);
        awaitTask(controller.renameVersion(now));
    }
    EXPECT_EQ(window.messages, before);
    // The question opens with the present label filled in, which is why an unchanged answer has to
    // count as no change.
    EXPECT_EQ(prompts.lastInitialValue, now.label);
    prompts.texts.push_back(QStringLiteral("  Second pass "));
    awaitTask(controller.renameVersion(now));
    EXPECT_EQ(reopen(QStringLiteral("Versions"))->getVersion(now.id)->label, QStringLiteral("Second pass"));

    // Locking another version never saves the editor's words.
    body().setText(QStringLiteral("Unsaved words"));
    awaitTask(controller.toggleVersionLock(other));
    EXPECT_FALSE(editor().isSaved());
    {
        // The scope lets go of this database handle before the commands below write to the same
        // file.
        auto db = reopen(QStringLiteral("Versions"));
        EXPECT_TRUE(db->getVersion(other.id)->locked);
        EXPECT_EQ(db->getCurrentVersion(one)->content, QStringLiteral("Text of One"));
    }
    // Locking the current one saves them first; a save that fails leaves
    // it unlocked with the reason.
    window.save = [] {};
    awaitTask(controller.toggleCurrentVersionLock());
    EXPECT_FALSE(session().currentVersionLocked());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Save the current version before locking it"));
    window.save = [this] { saveSection(); };
    // The save has to come before the lock, because a locked version takes no more text.
    awaitTask(controller.toggleCurrentVersionLock());
    EXPECT_TRUE(editor().isSaved());
    EXPECT_TRUE(session().currentVersionLocked());
    EXPECT_EQ(reopen(QStringLiteral("Versions"))->getCurrentVersion(one)->content, QStringLiteral("Unsaved words"));

    // A duplicate becomes current, unlocked, and the editor shows it.
    awaitTask(controller.duplicateVersion(current()));
    EXPECT_EQ(session().versions().size(), 3u);
    EXPECT_FALSE(session().currentVersionLocked());
    EXPECT_EQ(body().text(), QStringLiteral("Unsaved words"));
}

TEST_F(EditorSectionControllerTest, CommentsQuoteTheSelectionAndAskBeforeTheyGo)
{
    open(QStringLiteral("Comments"));
    const QString text = body().text(); // "Text of One"

    // One comment for each case: the scripted note is the body, and the quote offered to the user
    // must match the selected text.
    for (const CommentQuoteCase &c : commentQuoteCases) {
        SCOPED_TRACE(c.name);
        prompts.texts.push_back(QStringLiteral("note"));
        body().setSelection(c.selection);
        awaitTask(controller.addVersionComment());
        EXPECT_EQ(prompts.lastQuote, c.quote);
    }
    // Each of the four added comments brings the comments into view once.
    EXPECT_EQ(window.calls.count(QStringLiteral("comments")), 4);
    // A blank body adds nothing.
    prompts.texts.push_back(QStringLiteral("   "));
    awaitTask(controller.addVersionComment());
    ASSERT_EQ(session().comments().size(), 4u);

    // Unsaved text is saved before a comment anchors on it.
    body().setValue(QStringLiteral("Fresh words"), TextSelection{0, 5});
    prompts.texts.push_back(QStringLiteral("on fresh"));
    awaitTask(controller.addVersionComment());
    EXPECT_TRUE(editor().isSaved());
    EXPECT_EQ(prompts.lastQuote, QStringLiteral("Fresh"));

    // A local copy with a range past the end: the body has 11 characters and the anchor ends at
    // 14. The stored comment is untouched, and the command answers with a message.
    VersionComment beyond = session().comments().front();
    beyond.anchorStart = 5;
    beyond.anchorEnd = int(body().text().size()) + 3;
    controller.selectVersionCommentAnchor(beyond);
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("The quoted text has changed and is no longer anchored"));

    // Deleting asks; only "Delete" (the second answer) removes it.
    const VersionComment first = session().comments().front();
    const std::size_t count = session().comments().size();
    // Neither a dismissed question nor the first answer, index 0, deletes the comment.
    for (const std::optional<int> answer : {std::optional<int>(), std::optional<int>(0)}) {
        choices.answers = {answer};
        awaitTask(controller.deleteVersionComment(first));
        EXPECT_EQ(session().comments().size(), count);
    }
    EXPECT_EQ(choices.asked.constLast(), QStringLiteral("Delete comment"));
    choices.answers = {1};
    awaitTask(controller.deleteVersionComment(first));
    EXPECT_EQ(session().comments().size(), count - 1);

    // Resolving and editing reach the file.
    const VersionComment kept = session().comments().front();
    // Both commands get the same copy, taken before the comment was resolved. The edit must not
    // carry the old unresolved state back into the file, which is why both fields are checked
    // below.
    controller.toggleVersionCommentResolved(kept);
    prompts.texts.push_back(QStringLiteral("Edited note"));
    awaitTask(controller.editVersionComment(kept));
    auto db = reopen(QStringLiteral("Comments"));
    const auto stored = db->listVersionComments(*session().currentVersionId());
    // Found by its id, so the check does not depend on the order in which the store lists
    // comments.
    const auto found = std::find_if(stored.begin(), stored.end(),
                                    [&](const VersionComment &comment) { return comment.id == kept.id; });
    ASSERT_NE(found, stored.end());
    EXPECT_TRUE(found->resolved);
    EXPECT_EQ(found->body, QStringLiteral("Edited note"));
}

TEST_F(EditorSectionControllerTest, ManagingLinksChangesOnlyTheTypeThatWasPicked)
{
    makeBook(QStringLiteral("Links"));
    qint64 ann = 0;
    qint64 ben = 0;
    qint64 harbour = 0;
    {
        // The items and links are written before the project is opened, so the session reads them
        // on opening.
        auto db = reopen(QStringLiteral("Links"));
        const qint64 one = db->listNodes().front().id;
        ann = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Ann"), std::nullopt);
        ben = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Ben"), std::nullopt);
        harbour = db->createPlanningItem(PlanningItemType::location, QStringLiteral("Harbour"), std::nullopt);
        db->setPlanningItemLinked(one, ann, true);
        db->setPlanningItemLinked(one, harbour, true);
    }
    openBook(QStringLiteral("Links"));
    const qint64 one = *session().selectedNodeId();
    ASSERT_EQ(session().linkedPlanningItems().size(), 2u);

    // The picked set replaces the links of the managed type: Ann goes and Ben comes. Harbour is a
    // location, so it is not among the two items offered and keeps its link.
    prompts.links = std::set<qint64>{ben};
    awaitTask(controller.managePlanningLinks(PlanningItemType::character));
    EXPECT_EQ(prompts.offeredItems.size(), 2u);
    EXPECT_EQ(prompts.offeredLinks, (std::set<qint64>{ann}));
    EXPECT_EQ(reopen(QStringLiteral("Links"))->listPlanningItemIdsForNode(one), (std::set<qint64>{ben, harbour}));
    EXPECT_EQ(session().linkedPlanningItems().size(), 2u);

    // Cancelling changes nothing; removing one link leaves the rest.
    prompts.links.reset();
    awaitTask(controller.managePlanningLinks(PlanningItemType::character));
    EXPECT_EQ(reopen(QStringLiteral("Links"))->listPlanningItemIdsForNode(one).size(), 2u);
    controller.removePlanningLink(session().linkedPlanningItems().front());
    EXPECT_EQ(reopen(QStringLiteral("Links"))->listPlanningItemIdsForNode(one).size(), 1u);
}

// The image picker and the formatting act only on an unlocked section; the
// stored text gets the image on a paragraph of its own.
TEST_F(EditorSectionControllerTest, InsertsAndCopiesRefuseWhatTheSectionCannotTake)
{
    BookImageAsset image;
    image.id = 7;
    image.name = QStringLiteral("Map");
    prompts.image = image;

    // No project, no question.
    awaitTask(controller.insertProjectImage());
    controller.copyCurrentSectionAsText();
    // Without a project both commands end silently: no question and no message.
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(window.messages.isEmpty());

    open(QStringLiteral("Images"));
    controller.copyCurrentSectionAsText();
    // The copy is the title, a blank line and the text.
    EXPECT_EQ(clipboard.text, QStringLiteral("One\n\nText of One"));
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Current section copied as text"));
    // A marker in the clipboard, to show that a copy with nothing in it does not overwrite what
    // was there.
    clipboard.text = QStringLiteral("kept");
    editor().titleController().setText(QStringLiteral("  "));
    body().setText(QStringLiteral(" \n "));
    // Nothing was saved since the typing, so the blank title and body are taken from the editor
    // and not from the stored version.
    controller.copyCurrentSectionAsText();
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Nothing to copy"));
    EXPECT_EQ(clipboard.text, QStringLiteral("kept"));

    // Dismissed: nothing changes.
    body().setValue(QStringLiteral("Before"), TextSelection::collapsed(6));
    prompts.image.reset();
    awaitTask(controller.insertProjectImage());
    EXPECT_EQ(body().text(), QStringLiteral("Before"));
    prompts.image = image;
    awaitTask(controller.insertProjectImage());
    EXPECT_TRUE(body().text().startsWith(QStringLiteral("Before\n\n")));
    EXPECT_TRUE(body().text().contains(QStringLiteral("zembra-image:7")));
    // The caret ends up behind the inserted image, ready for more typing.
    EXPECT_EQ(body().selection(), TextSelection::collapsed(int(body().text().size())));

    // A selection made backwards is formatted in reading order.
    body().setValue(QStringLiteral("one two"), TextSelection{7, 4});
    controller.applyTextFormat(TextFormatAction::bold);
    EXPECT_EQ(body().text(), QStringLiteral("one **two**"));

    // A locked version takes no image and no formatting, and asks nothing.
    awaitTask(controller.toggleCurrentVersionLock());
    ASSERT_TRUE(session().currentVersionLocked());
    const QString locked = body().text();
    // The earlier insertions left their questions in this list, so it is emptied before checking
    // that a locked section asks none.
    prompts.asked.clear();
    awaitTask(controller.insertProjectImage());
    controller.applyTextFormat(TextFormatAction::heading);
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(body().text(), locked);
}
