// The window while another program reads its book (a backup tool holding a
// read transaction): the editor's save is held back without a word, tried
// again soon and told only once the wait lasts; the words reach the book as
// soon as the reader lets go. Other writes fail at once and say why.
#include "workspace_window_fixture.h"

#include "features/editor/editor_controller.h"
#include "features/editor/companion_commands.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "data/store/project_database.h"
#include "features/structure/structure_controller.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_rail.h"
#include "l10n/icon_button.h"
#include "features/workspace/zembra_workspace_body.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"
#include "session/workspace_save_registry.h"
#include "ui_kit/message_bar.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <SQLiteCpp/Database.h>

#include <memory>

namespace zembra::test {

namespace {

// Another program's read transaction on the book, held until commit().
class BookReader
{
public:
    explicit BookReader(const QString &path)
        : _db(path.toStdString(), SQLite::OPEN_READONLY)
    {
        _db.exec("BEGIN");
        _db.execAndGet("SELECT count(*) FROM sqlite_master");
    }
    void commit() { _db.exec("COMMIT"); }

private:
    SQLite::Database _db;
};

class BookReaderWindowTest : public WorkspaceWindowTest
{
protected:
    std::unique_ptr<ZembraHome> openBook(const QString &name)
    {
        path = makeBook(name);
        auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        QObject::connect(&state, &WorkspaceWindowState::lastingMessageShown,
                         [this](const UiText &text) { lasting << text.translated(); });
        QObject::connect(&state, &WorkspaceWindowState::lastingMessageCleared,
                         [this](const UiText &text) { cleared << text.translated(); });
        messages.clear();
        return home;
    }

    static QString heldBack() { return WorkspaceNavigationController::heldBackText().translated(); }

    QString path;
    QStringList lasting;
    QStringList cleared;
};

} // namespace

TEST_F(BookReaderWindowTest, TheAutosaveIsHeldBackQuietlyToldOnceTheWaitLastsAndSavedOnceTheReaderLetsGo)
{
    auto home = openBook(QStringLiteral("Read"));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();
    BookReader reader(path);

    editor.contentController().setText(QStringLiteral("Words typed while another program reads"));
    ASSERT_TRUE(autosave->fire());
    settle();
    // Held back: the words stay, nothing is said, and it is tried again soon.
    EXPECT_FALSE(editor.isSaved());
    EXPECT_TRUE(lasting.isEmpty()) << qPrintable(lasting.join(u'\n'));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    EXPECT_TRUE(autosave->isActive());
    EXPECT_EQ(autosave->delay(), EditorController::kHeldBackRetryDelay);
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_TRUE(lasting.isEmpty()) << qPrintable(lasting.join(u'\n'));

    // The user who asks for the save hears why it waits, in passing.
    awaitTask(state.controllers().navigation().saveCurrentNode(true));
    settle();
    EXPECT_EQ(messages.join(u'\n'), heldBack());
    EXPECT_TRUE(lasting.isEmpty());

    // Still read once the wait lasts: the window says so, once.
    autosave->advance(EditorController::kHeldBackNoticeAfter);
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_EQ(lasting.join(u'\n'), heldBack());
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_EQ(lasting.join(u'\n'), heldBack());
    EXPECT_TRUE(cleared.isEmpty());

    // The reader lets go: the next try saves the words and the message goes.
    reader.commit();
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_TRUE(editor.isSaved());
    EXPECT_FALSE(autosave->isActive());
    EXPECT_EQ(cleared.join(u'\n'), heldBack());
    EXPECT_EQ(storedContent(QStringLiteral("Read"), QStringLiteral("One")),
              QStringLiteral("Words typed while another program reads"));
    for (const QString &message : messages + lasting)
        EXPECT_FALSE(message.startsWith(QStringLiteral("Save failed"))) << qPrintable(message);
}

// The user's save of a section with nothing unsaved, made while a reader
// holds the book, holds nothing back: the words typed afterwards wait the
// usual delay and are told of only once their own wait lasts.
TEST_F(BookReaderWindowTest, ASaveWithNothingToSaveUnderAReaderStartsNoWait)
{
    auto home = openBook(QStringLiteral("Nothing"));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();
    BookReader reader(path);

    awaitTask(state.controllers().navigation().saveCurrentNode(true));
    settle();
    EXPECT_TRUE(editor.isSaved());
    EXPECT_FALSE(editor.isHeldBack());
    EXPECT_FALSE(autosave->isActive());
    EXPECT_EQ(messages.join(u'\n'), QStringLiteral("Saved"));
    EXPECT_TRUE(lasting.isEmpty()) << qPrintable(lasting.join(u'\n'));

    // Long after, the user types: the autosave waits its usual delay, and
    // the first save held back is not told at once.
    autosave->advance(EditorController::kHeldBackNoticeAfter);
    editor.contentController().setText(QStringLiteral("Words typed later"));
    ASSERT_TRUE(autosave->isActive());
    EXPECT_EQ(autosave->delay(), editor.autosaveDelay());
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_FALSE(editor.isSaved());
    EXPECT_TRUE(lasting.isEmpty()) << qPrintable(lasting.join(u'\n'));
    EXPECT_EQ(autosave->delay(), EditorController::kHeldBackRetryDelay);

    // Its own wait, once it lasts, is told; the words go in once the reader
    // lets go, and the autosave stops.
    autosave->advance(EditorController::kHeldBackNoticeAfter);
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_EQ(lasting.join(u'\n'), heldBack());
    reader.commit();
    ASSERT_TRUE(autosave->fire());
    settle();
    EXPECT_TRUE(editor.isSaved());
    EXPECT_FALSE(autosave->isActive());
    EXPECT_FALSE(editor.isHeldBack());
}

// The window's own connection gives up on a reader within a frame, so the
// window keeps answering while another program reads the book; only the
// end waits longer.
TEST_F(BookReaderWindowTest, TheWindowsConnectionWaitsForAReaderOnlyAFrame)
{
    auto home = openBook(QStringLiteral("Frame"));
    WorkspaceWindowState &state = home->state();
    ProjectSessionController &session = state.services().projectSession();
    ASSERT_NE(session.database(), nullptr);
    EXPECT_EQ(session.database()->writeBusyWait(), kWindowWriteBusyWait);

    // The same for a book opened later from the window.
    const QString other = makeBook(QStringLiteral("Other"));
    awaitTask(state.controllers().navigation().openProjectPath(other));
    settle();
    ASSERT_EQ(session.projectPath(), QFileInfo(other).canonicalFilePath());
    EXPECT_EQ(session.database()->writeBusyWait(), kWindowWriteBusyWait);
}

TEST_F(BookReaderWindowTest, AWaitThatEndsInAnotherFailureLeavesOneMessageAndTheSaveTakesItAway)
{
    auto home = openBook(QStringLiteral("Waited"));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();
    WorkspaceNavigationController &navigation = state.controllers().navigation();
    MessageBar *bar = home->messageBar();

    // Held back long enough to be told.
    auto reader = std::make_unique<BookReader>(path);
    editor.contentController().setText(QStringLiteral("Words that waited"));
    ASSERT_TRUE(autosave->fire());
    autosave->advance(EditorController::kHeldBackNoticeAfter);
    ASSERT_TRUE(autosave->fire());
    settle();
    ASSERT_EQ(lasting.join(u'\n'), heldBack());

    // The reader lets go, but the book was deleted and another file took its
    // name meanwhile: the save fails otherwise, and that is what is said.
    reader->commit();
    reader.reset();
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another file");
    }
    awaitTask(navigation.saveCurrentNode(false));
    settle();
    EXPECT_FALSE(editor.isSaved());
    EXPECT_TRUE(cleared.contains(heldBack())) << qPrintable(cleared.join(u'\n'));
    ASSERT_TRUE(waitUntil([&] { return bar->text().startsWith(QStringLiteral("Save failed: ")); }))
        << qPrintable(bar->text());

    // The other file goes: the book is written back, which the window says,
    // and once the user closes that, nothing of the save is left beneath.
    ASSERT_TRUE(QFile::remove(path));
    awaitTask(navigation.saveCurrentNode(false));
    settle();
    EXPECT_TRUE(editor.isSaved());
    ASSERT_TRUE(waitUntil([&] { return bar->text().startsWith(QStringLiteral("The book's file was deleted")); }))
        << qPrintable(bar->text());
    bar->clearLastingMessage();
    EXPECT_FALSE(bar->showsLastingMessage()) << qPrintable(bar->text());
    EXPECT_FALSE(bar->isVisible()) << qPrintable(bar->text());
}

TEST_F(BookReaderWindowTest, WordsHeldBackCountAsUnsavedAtTheFlushAndTheMessageGoesWithThem)
{
    auto home = openBook(QStringLiteral("Flushed"));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();
    BookReader reader(path);

    editor.contentController().setText(QStringLiteral("Held back words"));
    ASSERT_TRUE(autosave->fire());
    autosave->advance(EditorController::kHeldBackNoticeAfter);
    ASSERT_TRUE(autosave->fire());
    settle();
    ASSERT_EQ(lasting.join(u'\n'), heldBack());

    // The flush before another book or the end knows the words are in no
    // file yet.
    EXPECT_EQ(state.saves().flushAll(), 1);
    EXPECT_FALSE(editor.isSaved());

    // Words thrown away take the message with them.
    editor.discardChanges();
    settle();
    EXPECT_EQ(cleared.join(u'\n'), heldBack());
    reader.commit();
}

// The end's wait for a reader leaves the window answering: what the event
// loop has queued for it goes on meanwhile (here, the reader lets go), and
// the words reach the book within the wait.
TEST_F(BookReaderWindowTest, TheEndsWaitForAReaderLeavesTheWindowAnswering)
{
    auto home = openBook(QStringLiteral("Answering"));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();
    auto reader = std::make_unique<BookReader>(path);
    editor.contentController().setText(QStringLiteral("Words at the end"));

    bool released = false;
    QMetaObject::invokeMethod(
        home.get(),
        [&]() {
            // Still read: the first try of the end met the reader.
            EXPECT_FALSE(editor.isSaved());
            reader->commit();
            released = true;
        },
        Qt::QueuedConnection);
    EXPECT_EQ(state.saves().flushAllAtEnd(), 0);
    EXPECT_TRUE(released);
    EXPECT_TRUE(editor.isSaved());
    EXPECT_EQ(storedContent(QStringLiteral("Answering"), QStringLiteral("One")), QStringLiteral("Words at the end"));

    // A failure with no reader behind it is not waited for: nothing queued
    // runs inside the flush.
    reader.reset();
    editor.contentController().setText(QStringLiteral("Words for a book that went"));
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another file");
    }
    bool ranInside = false;
    bool flushing = true;
    QMetaObject::invokeMethod(home.get(), [&]() { ranInside = flushing; }, Qt::QueuedConnection);
    // Two failures: the book's file, which cannot come back at its name, and
    // the words, which cannot reach it.
    EXPECT_EQ(state.saves().flushAllAtEnd(), 2);
    flushing = false;
    settle();
    EXPECT_FALSE(ranInside);
}

TEST_F(BookReaderWindowTest, PinnedWordsHeldBackByAReaderCountAsUnsavedAtTheFlush)
{
    auto home = openBook(QStringLiteral("Pinned"));
    WorkspaceWindowState &state = home->state();
    awaitTask(state.controllers().companions().togglePinnedCurrentNode());
    awaitTask(state.controllers().navigation().goToAdjacentNode(1));
    settle();
    auto *pane = home->findChild<PinnedChapterPane *>();
    ASSERT_NE(pane, nullptr);
    BookReader reader(path);

    pane->editor().contentController().setText(QStringLiteral("Pinned words held back"));
    EXPECT_EQ(state.saves().flushAll(), 1);
    EXPECT_FALSE(pane->editor().isSaved());

    reader.commit();
    EXPECT_EQ(state.saves().flushAll(), 0);
    EXPECT_EQ(storedContent(QStringLiteral("Pinned"), QStringLiteral("One")), QStringLiteral("Pinned words held back"));
}

TEST_F(BookReaderWindowTest, AnotherWriteMeetingAReaderFailsAtOnceAndSaysAnotherProgramReadsTheBook)
{
    auto home = openBook(QStringLiteral("Status"));
    WorkspaceWindowState &state = home->state();
    const qint64 node = nodeId(*home, QStringLiteral("Two"));
    BookReader reader(path);

    state.controllers().structure().changeNodeStatus(node, BookNodeStatus::ready);
    settle();
    EXPECT_EQ(messages.join(u'\n'), QStringLiteral("Structure could not be changed: Another program is reading the book"));
    reader.commit();
    ProjectDatabase stored(path);
    EXPECT_NE(stored.getNode(node)->status, BookNodeStatus::ready);
}

// An idea map change another program reading the book held back is still
// only on the screen when another book is asked for: the book stays open,
// the window says why, and the change reaches it once the reader lets go and
// the other book is asked for again.
TEST_F(BookReaderWindowTest, AnIdeaMapChangeHeldBackKeepsTheBookOpenUntilItIsWritten)
{
    auto home = openBook(QStringLiteral("Mapped"));
    WorkspaceWindowState &state = home->state();
    const QString other = makeBook(QStringLiteral("Other"));
    QTest::mouseClick(home->body()->rail()->modeButton(QStringLiteral("ideaMap")), Qt::LeftButton);
    IdeaMapWorkspace *map = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        map = home->findChild<IdeaMapWorkspace *>();
        return map && map->controller() && map->controller()->state() == IdeaMapWorkspaceController::State::ready;
    }));
    IdeaMapBoardDocument &document = map->controller()->board().document();
    const std::shared_ptr<ProjectDatabase> book = state.services().projectSession().database();
    const qint64 boardId = document.boardId().value();
    ASSERT_TRUE(document.write([&] {
        book->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Harbour"), QString(), 40, 40, 232,
                                132);
    }));
    ASSERT_EQ(book->listIdeaMapCards(boardId).size(), 1u);

    auto reader = std::make_unique<BookReader>(path);
    ASSERT_TRUE(document.write([&] {
        book->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Quay"), QString(), 400, 40, 232, 132);
    }));
    ASSERT_TRUE(document.hasHeldBackChange());
    lasting.clear();

    awaitTask(state.controllers().navigation().openExternalProjectPath(other));
    settle();
    EXPECT_EQ(state.services().projectSession().projectPath(), QFileInfo(path).canonicalFilePath());
    EXPECT_TRUE(lasting.contains(WorkspaceNavigationController::changesNotSavedText().translated()))
        << qPrintable(lasting.join(u'\n'));
    ASSERT_TRUE(map->controller());
    EXPECT_TRUE(map->controller()->board().document().hasHeldBackChange());

    reader->commit();
    reader.reset();
    awaitTask(state.controllers().navigation().openExternalProjectPath(other));
    settle();
    EXPECT_EQ(state.services().projectSession().projectPath(), QFileInfo(other).canonicalFilePath());
    EXPECT_TRUE(cleared.contains(WorkspaceNavigationController::changesNotSavedText().translated()))
        << qPrintable(cleared.join(u'\n'));
    ProjectDatabase left(path);
    EXPECT_EQ(left.listIdeaMapCards(boardId).size(), 2u);
}

} // namespace zembra::test
