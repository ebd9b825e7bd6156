// The pinned section pane and the continuous editor on real project files.
#include "../feature_fixture.h"
#include "support/event_wait.h"

#include "data/util/errors.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "session/workspace_save_handle.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"
#include "support/theme_for_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <SQLiteCpp/Database.h>

namespace zembra::test {
namespace {

// Asks the database at each call, so a value taken before a save can be compared with the one
// after it.
std::optional<NodeVersion> current(ProjectDatabase &db, qint64 nodeId)
{
    return db.getCurrentVersion(nodeId);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own book. Panes and
// screens receive pointers to the members or callbacks that write to them, so they must not
// outlive the fixture; the tests keep them as locals.
class CompanionEditorsTest : public ::testing::Test
{
protected:
    ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("Book"));

    // Points at the fixture's own key and actions. A test that needs others replaces the pointers
    // in the returned inputs before it builds the pane.
    PinnedChapterPaneInputs pinned(qint64 nodeId)
    {
        PinnedChapterPaneInputs inputs;
        inputs.database = db;
        inputs.nodeId = nodeId;
        inputs.key = &key;
        inputs.actions = &actions;
        return inputs;
    }
    // The node list is read here, once, so nodes have to be added before this call to be in the
    // inputs. Messages and stored scales are collected for the test to compare.
    ContinuousEditorScreenInputs continuous(qint64 rootId)
    {
        ContinuousEditorScreenInputs inputs;
        inputs.database = db;
        inputs.nodes = db->listNodes();
        inputs.rootNodeId = rootId;
        inputs.showMessage = [this](const QString &text) { messages << text; };
        inputs.onTextScaleChanged = [this](double value) { storedScales.push_back(value); };
        return inputs;
    }

    // Counts the pane's saves.
    struct CountingActions : PinnedChapterPaneActions
    {
        // The count tells a save that wrote something from one that found nothing to do, as both
        // report success.
        void saved() override { ++calls; }
        int calls = 0;
    };

    WorkspaceSaveHandle key;
    CountingActions actions;
    QStringList messages;
    std::vector<double> storedScales;
};

TEST_F(CompanionEditorsTest, PinnedPaneLoadsSavesThroughItsKeyAndWritesNothingWhenClean)
{
    // The last argument is the text; without one the chapter has no version yet.
    const qint64 bare = addNode(*db, QStringLiteral("Bare"), BookNodeType::chapter, std::nullopt, std::nullopt);
    PinnedChapterPane pane(pinned(bare));
    // A section without a version gets an empty "Draft 1" when the pane loads.
    ASSERT_TRUE(pane.version().has_value());
    EXPECT_EQ(pane.version()->label, QStringLiteral("Draft 1"));
    // Taken after the pane has loaded, because loading already writes the first draft.
    const qint64 stamp = current(*db, bare)->updatedAt;

    // True means that nothing is left unsaved, not that something was written: the time stamp and
    // the counter both stay as they were.
    EXPECT_EQ(awaitTask(key.saveIfNeeded()), std::optional<bool>(true));
    EXPECT_EQ(current(*db, bare)->updatedAt, stamp);
    EXPECT_EQ(actions.calls, 0);

    pane.editor().contentController().setText(QStringLiteral("Words typed beside the editor"));
    pane.editor().titleController().setText(QStringLiteral("   "));
    EXPECT_EQ(awaitTask(key.saveIfNeeded()), std::optional<bool>(true));
    // A second connection to the book shows what reached the file, not what the pane or its own
    // connection holds. The title of three spaces arrives as the default name, and the text goes
    // into the existing draft, so there is still one version.
    auto second = files.open(QStringLiteral("Book"));
    EXPECT_EQ(second->getCurrentVersion(bare)->content, QStringLiteral("Words typed beside the editor"));
    EXPECT_EQ(second->getNode(bare)->title, QStringLiteral("Untitled chapter"));
    EXPECT_EQ(second->listVersions(bare).size(), 1u);
    EXPECT_EQ(actions.calls, 1);
    EXPECT_TRUE(pane.editor().isSaved());
}

TEST_F(CompanionEditorsTest, PinnedPaneShowsTheLoadErrorForATrashedSectionAndLockedVersionsRefuseToSave)
{
    const qint64 gone = addNode(*db, QStringLiteral("Gone"), BookNodeType::chapter, std::nullopt, QStringLiteral("x"));
    // Trashed before the pane is built, so the load itself has to fail and leave the pane without
    // a node.
    db->trashNode(gone);
    PinnedChapterPane missing(pinned(gone));
    EXPECT_FALSE(missing.node().has_value());
    EXPECT_NE(missing.findChild<WorkspaceErrorState *>(), nullptr);

    const qint64 locked = addNode(*db, QStringLiteral("Locked"), BookNodeType::chapter, std::nullopt,
                                  QStringLiteral("Fixed text"));
    db->setVersionLocked(true, current(*db, locked)->id);
    // The first pane still exists and was given the fixture's key, so this one gets its own.
    WorkspaceSaveHandle otherKey;
    PinnedChapterPaneInputs inputs = pinned(locked);
    inputs.key = &otherKey;
    PinnedChapterPane pane(inputs);
    EXPECT_TRUE(pane.titleField()->isReadOnly());
    // Typing into a locked version is reverted; nothing reaches the file.
    pane.editor().contentController().setText(QStringLiteral("Changed"));
    EXPECT_EQ(pane.editor().contentController().text(), QStringLiteral("Fixed text"));
    // True although the version is locked: the revert left the session with the stored text, so
    // there is no change to refuse.
    EXPECT_TRUE(pane.saveNow());
    EXPECT_EQ(current(*db, locked)->content, QStringLiteral("Fixed text"));
}

TEST_F(CompanionEditorsTest, PinnedPaneHeldBackByAReaderSaysSoOnlyOnceTheWaitLastsAndSavesOnceItIsDone)
{
    const qint64 node = addNode(*db, QStringLiteral("Pinned"), BookNodeType::chapter, std::nullopt, QStringLiteral("a"));
    // Each blocked write gives up after 15 ms, so the test does not sit through a longer wait at
    // every attempt.
    db->setWriteBusyWait(std::chrono::milliseconds(15));
    // The pane asks its actions for the autosave timer. Ownership goes to the pane, while the raw
    // pointer kept here lets the test move time and ring by hand; it is good only as long as the
    // pane lives.
    struct TimedActions : CountingActions
    {
        std::unique_ptr<AutosaveTimer> makeAutosaveTimer() override
        {
            auto made = std::make_unique<ManualAutosaveTimer>();
            timer = made.get();
            return made;
        }
        ManualAutosaveTimer *timer = nullptr;
    } timed;
    PinnedChapterPaneInputs inputs = pinned(node);
    inputs.actions = &timed;
    PinnedChapterPane pane(inputs);
    ASSERT_NE(timed.timer, nullptr);
    auto *error = pane.findChild<QLabel *>(QStringLiteral("PinnedErrorText"));
    ASSERT_NE(error, nullptr);

    // Another program reads the book.
    SQLite::Database reader(db->path().toStdString(), SQLite::OPEN_READONLY);
    // BEGIN alone takes no lock in SQLite. The first read does, and the open transaction keeps it,
    // so without the query below the save would not be held back.
    reader.exec("BEGIN");
    reader.execAndGet("SELECT count(*) FROM sqlite_master");
    pane.editor().contentController().setText(QStringLiteral("Pinned words"));
    EXPECT_FALSE(pane.saveNow());
    EXPECT_TRUE(pane.editor().isHeldBack());
    // A blocked save is not reported at once: the text stays unsaved, a retry is set and the error
    // label remains empty.
    EXPECT_EQ(timed.timer->delay(), EditorController::kHeldBackRetryDelay);
    EXPECT_TRUE(error->text().isEmpty()) << qPrintable(error->text());

    // Time moves first, then the retry runs while the reader still holds its lock. That attempt
    // fails with the wait long enough to be worth a message.
    timed.timer->advance(EditorController::kHeldBackNoticeAfter);
    ASSERT_TRUE(timed.timer->fire());
    EXPECT_EQ(error->text(), QStringLiteral("Pinned section could not be saved: Another program is reading the book"));

    // Ending the transaction releases the lock, so the next retry writes the text and also has to
    // take the message away.
    reader.exec("COMMIT");
    ASSERT_TRUE(timed.timer->fire());
    EXPECT_TRUE(pane.editor().isSaved());
    EXPECT_TRUE(error->text().isEmpty()) << qPrintable(error->text());
    EXPECT_EQ(files.open(QStringLiteral("Book"))->getCurrentVersion(node)->content, QStringLiteral("Pinned words"));
}

TEST_F(CompanionEditorsTest, ContinuousEditorShowsTheSubtreeInReadingOrderWithDepths)
{
    const qint64 chapter = addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter);
    const qint64 a = addNode(*db, QStringLiteral("A"), BookNodeType::scene, chapter);
    addNode(*db, QStringLiteral("B"), BookNodeType::scene, chapter);
    const qint64 note = addNode(*db, QStringLiteral("Note"), BookNodeType::note, chapter);
    addNode(*db, QStringLiteral("Under note"), BookNodeType::scene, note);
    const qint64 folder = addNode(*db, QStringLiteral("Folder"), BookNodeType::folder, chapter);
    addNode(*db, QStringLiteral("In folder"), BookNodeType::scene, folder);
    // Leaving a scene out of the export must not leave it out of the editor; A is still expected
    // below.
    db->setNodeIncludeInExport(false, a);

    ContinuousEditorScreen screen(continuous(chapter));
    std::vector<std::pair<QString, int>> shown;
    for (std::size_t i = 0; i < screen.sectionCount(); ++i)
        shown.emplace_back(screen.section(i).node.title, screen.section(i).depth);
    // The note itself is not shown but the scene under it is, at depth 1 and not 2, since a
    // skipped parent adds no level. The folder differs: neither it nor the scene inside it
    // appears.
    const std::vector<std::pair<QString, int>> expected{
        {QStringLiteral("Chapter"), 0}, {QStringLiteral("A"), 1}, {QStringLiteral("B"), 1}, {QStringLiteral("Under note"), 1}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(screen.activeNodeId(), chapter);

    // A folder as the root is a load error, even though this one holds a scene.
    ContinuousEditorScreen onFolder(continuous(folder));
    EXPECT_TRUE(onFolder.loadError().has_value());
}

TEST_F(CompanionEditorsTest, ContinuousEditorClosesOnlyAfterEverySectionIsSaved)
{
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part, std::nullopt, QStringLiteral("Intro"));
    const qint64 first = addNode(*db, QStringLiteral("First"), BookNodeType::chapter, part, std::nullopt);
    const qint64 second = addNode(*db, QStringLiteral("Second"), BookNodeType::chapter, part, QStringLiteral("Long text"));
    const qint64 locked = addNode(*db, QStringLiteral("Locked"), BookNodeType::chapter, part, QStringLiteral("Kept"));
    db->setVersionLocked(true, current(*db, locked)->id);

    {
        // Closing without a change saves nothing and reports no change.
        ContinuousEditorScreen screen(continuous(part));
        screen.requestClose();
        // The result tells the caller whether anything changed: 0 here, 1 after the edits below.
        EXPECT_EQ(screen.result(), 0);
    }

    ContinuousEditorScreen screen(continuous(part));
    screen.sectionOf(first)->editor->contentController().setText(QStringLiteral("First words"));
    // An empty title is allowed while editing and becomes the default name when saved.
    screen.sectionOf(first)->editor->titleController().setText(QString());
    screen.sectionOf(second)->editor->contentController().setText(QStringLiteral("Long"));
    screen.sectionOf(locked)->editor->contentController().setText(QStringLiteral("Not allowed"));
    // The locked section reverts at once; its save counts as failed only when
    // it holds changes, so the close goes through.
    screen.requestClose();
    EXPECT_EQ(screen.result(), 1);
    EXPECT_TRUE(screen.changed());

    auto other = files.open(QStringLiteral("Book"));
    const auto firstVersions = other->listVersions(first);
    // The chapter began without a version and must end with exactly one, not an empty draft beside
    // the saved text. The check is fatal because front() on an empty list is undefined.
    ASSERT_EQ(firstVersions.size(), 1u);
    EXPECT_EQ(firstVersions.front().label, QStringLiteral("Draft 1"));
    EXPECT_EQ(firstVersions.front().content, QStringLiteral("First words"));
    EXPECT_EQ(other->getNode(first)->title, QStringLiteral("Untitled chapter"));
    // The shorter text replaces the longer one completely, with nothing of the old ending left.
    EXPECT_EQ(other->getCurrentVersion(second)->content, QStringLiteral("Long"));
    EXPECT_EQ(other->getCurrentVersion(locked)->content, QStringLiteral("Kept"));
    EXPECT_EQ(other->getCurrentVersion(part)->content, QStringLiteral("Intro"));
}

// Keys typed into a section's editor reach its session and are saved on close.
TEST_F(CompanionEditorsTest, ContinuousEditorKeepsWhatIsTypedIntoASection)
{
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part, std::nullopt, QStringLiteral("Intro"));
    const qint64 chapter = addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, part, QStringLiteral("Start"));
    ContinuousEditorScreen screen(continuous(part));
    // Sections get their editor field only near the view, so the screen needs a size, has to be
    // shown and must settle before the field can be used.
    screen.resize(900, 700);
    screen.show();
    settle();
    ContinuousSection &section = *screen.sectionOf(chapter);
    ASSERT_TRUE(section.block && section.block->isBuilt());
    ManuscriptVisualEditor *editor = section.block->editorField();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // The caret goes to the end so that the keys follow "Start" instead of landing in front of it.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" typed"));
    EXPECT_EQ(section.editor->contentController().text(), QStringLiteral("Start typed"));
    screen.requestClose();
    EXPECT_EQ(current(*db, chapter)->content, QStringLiteral("Start typed"));
}

TEST_F(CompanionEditorsTest, ContinuousEditorStaysOpenWhenASaveFails)
{
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part, std::nullopt, QStringLiteral("Intro"));
    ContinuousEditorScreen screen(continuous(part));
    // Shown first, because a screen that was never shown would be invisible anyway and the check
    // after the close would prove nothing.
    screen.show();
    // Section 0 is the root itself, which comes first in reading order.
    screen.section(0).editor->contentController().setText(QStringLiteral("Typed"));
    // The version is locked behind the page's back: the write fails.
    db->setVersionLocked(true, current(*db, part)->id);
    screen.requestClose();
    // One failed section calls off the whole close. The section keeps its error and stays unsaved,
    // so the typed text is still there for another attempt.
    EXPECT_FALSE(screen.closing());
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(screen.section(0).saveError.has_value());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Continuous editor changes could not be saved")});
    EXPECT_FALSE(screen.section(0).editor->isSaved());
}

TEST_F(CompanionEditorsTest, ContinuousEditorKeepsTheTextCaretAndUndoOfASectionAcrossATheme)
{
    test::ThemeForTest theme(AppTheme::build(AppThemePalette::graphite, Brightness::light));
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part, std::nullopt, QStringLiteral("Intro"));
    addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, part, QStringLiteral("Start"));
    ContinuousEditorScreen screen(continuous(part));
    screen.resize(1280, 860);
    screen.show();
    settle();
    ASSERT_TRUE(screen.section(1).block->isBuilt());

    // A new theme redraws the sections around what the author is doing.
    ContinuousSection &section = screen.section(1);
    ManuscriptVisualEditor *editor = section.block->editorField();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" Then rain."));
    QTextCursor caret = editor->textCursor();
    // Neither the start nor the end of the text, so an editor that was rebuilt or had its caret
    // reset would show a different position.
    caret.setPosition(4);
    editor->setTextCursor(caret);
    const QString typed = section.editor->contentController().text();
    ThemeScope::instance().setTheme(AppTheme::build(AppThemePalette::graphite, Brightness::dark));
    settle();
    // Compares pointers: the same widget has to survive the new theme, not a fresh one with equal
    // text.
    EXPECT_EQ(section.block->editorField(), editor);
    EXPECT_EQ(section.editor->contentController().text(), typed);
    EXPECT_EQ(editor->textCursor().position(), 4);
    // Setting the whole text again would look the same but clear the undo history, which this
    // check would catch.
    ASSERT_TRUE(editor->document()->isUndoAvailable());
    editor->undo();
    // Undo in the field has to reach the session's text too. Only the ending is checked, so it
    // does not matter how much typing one step takes back.
    EXPECT_FALSE(section.editor->contentController().text().endsWith(QStringLiteral("Then rain.")));
}

TEST_F(CompanionEditorsTest, ContinuousEditorBuildsOnlyTheSectionsNearTheViewAndAcceptsOnlyKnownScales)
{
    const qint64 part = addNode(*db, QStringLiteral("Part"), BookNodeType::part);
    // Sixty chapters of 40 × 27 = 1080 characters are far more than a 700 pixel window shows. With
    // the part itself they make 61 sections, and index 60 is the last chapter.
    for (int i = 0; i < 60; ++i)
        addNode(*db, QStringLiteral("Chapter %1").arg(i), BookNodeType::chapter, part,
                QStringLiteral("Some words of the chapter. ").repeated(40));
    ContinuousEditorScreen screen(continuous(part));
    screen.resize(900, 700);
    screen.show();
    settle();
    EXPECT_EQ(screen.sectionCount(), 61u);
    const int built = screen.builtSectionCount();
    // Bounds instead of an exact number, as how many sections fit depends on the fonts.
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 12);
    screen.scrollArea()->verticalScrollBar()->setValue(screen.scrollArea()->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(screen.section(60).block->isBuilt());
    // A built section is as tall as its text.
    ManuscriptVisualEditor *last = screen.section(60).block->editorField();
    EXPECT_GE(last->height(), int(last->document()->size().height()));
    // Jumping to the end may build the sections there, but not all those it passed over: fewer
    // than 30 of the 61.
    EXPECT_LT(screen.builtSectionCount(), 30);

    // A scale that is not among the known ones is ignored, not rounded to a near one, so nothing
    // is stored until 1.25 is set.
    screen.setTextScale(1.3);
    EXPECT_TRUE(storedScales.empty());
    screen.setTextScale(1.25);
    EXPECT_EQ(storedScales, std::vector<double>{1.25});
    EXPECT_DOUBLE_EQ(screen.textScale(), 1.25);
}

} // namespace
} // namespace zembra::test
