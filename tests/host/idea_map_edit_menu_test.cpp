// The real window with the App inside: in the idea map, the Edit menu of the
// window's menu bar and its shortcuts undo and redo the map's changes, with
// the focus on the canvas and on the card inspector alike; in the note
// dialog they act on the whole text of a long note still being taken in.
#include "app_delegate.h"
#include "edit_responder.h"
#include "host_fixture.h"
#include "main_window.h"
#include "real_app_profile.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_details_panel.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "features/idea_map/idea_note_dialog.h"
#include "features/idea_map/idea_note_text_edit.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The menu bar's menu with that title.
QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *top : bar->actions()) {
        if (top->menu() && top->text() == title)
            return top->menu();
    }
    return nullptr;
}

class IdeaMapEditMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = test::useTemporarySettings();
        ASSERT_TRUE(dir.isValid());
        test::useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
        book = dir.filePath(QStringLiteral("book.zembra"));
        ProjectDatabase db(book);
        db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        db.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
        const qint64 board = db.getOrCreateIdeaMapBoard().id;
        db.createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Harbour"), harbourNote, 200, 200, 232,
                             132);
        db.close();

        delegate = std::make_unique<AppDelegate>([](QWidget *hostView, ChannelMessenger *messenger, PlatformPlugins *) {
            return startZembraApp(hostView, messenger, nullptr);
        });
        delegate->launch({book});
        window = delegate->mainWindow();
        window->resize(1400, 900);
        QApplication::setActiveWindow(window);
    }

    void TearDown() override
    {
        delegate.reset();
        setDatabaseFolderOverride(QString());
    }

    IdeaMapWorkspace *openIdeaMap()
    {
        QAbstractButton *rail = nullptr;
        if (!test::waitUntil(
                [&] {
                    rail = window->findChild<QAbstractButton *>(QStringLiteral("RailMode_ideaMap"));
                    return rail && rail->isVisible() && rail->isEnabled();
                },
                60000))
            return nullptr;
        rail->click();
        IdeaMapWorkspace *workspace = nullptr;
        test::waitUntil(
            [&] {
                workspace = window->findChild<IdeaMapWorkspace *>();
                return workspace && workspace->controller()
                       && workspace->controller()->state() == IdeaMapWorkspaceController::State::ready
                       && !workspace->controller()->board().document().cards().empty();
            },
            30000);
        return workspace;
    }

    // The text of the map's one note.
    QString harbourNote;
    std::unique_ptr<QTemporaryDir> settings;
    QTemporaryDir dir;
    QString book;
    std::unique_ptr<AppDelegate> delegate;
    MainWindow *window = nullptr;
};

} // namespace

TEST_F(IdeaMapEditMenuTest, UndoAndRedoOfTheMenuBarAndTheirKeysReachTheMapFromCanvasAndInspector)
{
    IdeaMapWorkspace *workspace = openIdeaMap();
    ASSERT_TRUE(workspace);
    IdeaMapBoardController &board = workspace->controller()->board();
    const qint64 card = board.document().cards().front().id;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        undo = test::menuEntry(window->menuBar(), QStringLiteral("Undo"));
        redo = test::menuEntry(window->menuBar(), QStringLiteral("Redo"));
        return undo && redo;
    }));

    // Focus on the canvas: the card goes, the menu's Undo brings it back,
    // its Redo takes it again.
    board.gestures().selectCard(card, false);
    workspace->canvas()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == workspace->canvas(); }));
    board.deleteSelectedCards();
    ASSERT_TRUE(board.document().cards().empty());
    undo->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return board.document().cards().size() == 1; }));
    redo->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return board.document().cards().empty(); }));

    // The same through the keys, which the menu bar's shortcuts take first.
    QTest::keyClick(workspace->canvas(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return board.document().cards().size() == 1; }));

    // Focus on the card inspector's own button, which stays whatever the
    // inspector shows.
    board.gestures().selectCard(card, false);
    QApplication::processEvents();
    auto *inspectorButton =
        workspace->inspector()->findChild<QAbstractButton *>(QStringLiteral("ideaMapHideInspector"));
    ASSERT_TRUE(inspectorButton);
    inspectorButton->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == inspectorButton; }));
    QTest::keyClick(inspectorButton, Qt::Key_Delete);
    ASSERT_TRUE(board.document().cards().empty());
    ASSERT_EQ(QApplication::focusWidget(), inspectorButton);
    QTest::keyClick(inspectorButton, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return board.document().cards().size() == 1; }));
    // The file holds what the map shows.
    EXPECT_EQ(ProjectDatabase(book).listIdeaMapCards(board.document().boardId().value()).size(), 1u);
}

TEST_F(IdeaMapEditMenuTest, AfterAnInspectorChangeTheKeysAndTheEditMenuStillReachTheMap)
{
    IdeaMapWorkspace *workspace = openIdeaMap();
    ASSERT_TRUE(workspace);
    IdeaMapBoardController &board = workspace->controller()->board();
    const qint64 card = board.document().cards().front().id;
    QMenu *edit = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (edit = menuTitled(window->menuBar(), QStringLiteral("Edit"))); }));
    // As the user opens the menu: its entries are enabled for the focus of the moment.
    const auto choose = [&](const QString &entry) {
        emit edit->aboutToShow();
        QAction *item = test::menuEntry(window->menuBar(), entry);
        ASSERT_TRUE(item && item->isEnabled()) << qPrintable(entry);
        item->trigger();
    };
    const auto colour = [&] { return board.document().card(card) ? board.document().card(card)->colorValue : 0; };
    // A swatch chosen with the focus on it (reached with Tab, or clicked
    // where clicks focus) recolours the card and builds the inspector again.
    const auto clickSwatch = [&](qint64 value) {
        board.gestures().selectCard(card, false);
        QApplication::processEvents();
        // The shown body's swatch; an old body may wait, hidden, to be deleted.
        QAbstractButton *swatch = nullptr;
        for (auto *button :
             workspace->inspector()->findChildren<QAbstractButton *>(QStringLiteral("idea-map-color-%1").arg(value))) {
            if (button->isVisible())
                swatch = button;
        }
        ASSERT_TRUE(swatch && swatch->isVisible());
        swatch->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == swatch; }));
        QTest::mouseClick(swatch, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return colour() == value; }));
    };
    workspace->setInspectorVisible(true);
    const qint64 before = colour();
    const qint64 blue = IdeaMapInspector::kCardPalette[1];
    const qint64 green = IdeaMapInspector::kCardPalette[2];
    ASSERT_NE(before, blue);

    // The focus stays in the map; the menu's Undo and Redo reach it.
    clickSwatch(blue);
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && workspace->isAncestorOf(focused)) << (focused ? qPrintable(focused->objectName()) : "none");
    choose(QStringLiteral("Undo"));
    ASSERT_TRUE(test::waitUntil([&] { return colour() == before; }));
    choose(QStringLiteral("Redo"));
    ASSERT_TRUE(test::waitUntil([&] { return colour() == blue; }));

    // The keys, sent where the window sends them.
    clickSwatch(green);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(window), Qt::Key_Z,
                    Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return colour() == blue; }));

    // Copy and paste after a swatch: a second card.
    clickSwatch(green);
    choose(QStringLiteral("Copy"));
    choose(QStringLiteral("Paste"));
    ASSERT_TRUE(test::waitUntil([&] { return board.document().cards().size() == 2; }));

    // The focus on a control of the window outside the map (the rail): the
    // map is the mode shown, so the menu's Undo still reaches it.
    auto *rail = window->findChild<QAbstractButton *>(QStringLiteral("RailMode_ideaMap"));
    ASSERT_TRUE(rail);
    rail->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == rail; }));
    choose(QStringLiteral("Undo"));
    ASSERT_TRUE(test::waitUntil([&] { return board.document().cards().size() == 1; }));
    EXPECT_EQ(ProjectDatabase(book).listIdeaMapCards(board.document().boardId().value()).size(), 1u);
}

namespace {

// A note of megabytes, its lines ending in LF and CR LF by turns: far more
// than the note field takes in at once.
QString longNote()
{
    QStringList lines;
    for (int i = 0; i < 40'000; ++i)
        lines << QStringLiteral("Line %1 of the harbour log: tide, wind, the boats that came in.").arg(i);
    QString text;
    for (int i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 == lines.size() ? QString() : i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    return text;
}

class LongNoteEditMenuTest : public IdeaMapEditMenuTest
{
protected:
    LongNoteEditMenuTest() { harbourNote = longNote(); }

    // Opens the note in its dialog and runs `drive` on it while it is open;
    // the dialog is closed (without saving) if `drive` left it open.
    void editNote(IdeaMapBoardController &board, qint64 card,
                  const std::function<void(IdeaNoteDialog &, IdeaNoteTextEdit &)> &drive)
    {
        QTimer::singleShot(0, window, [&] {
            IdeaNoteDialog *dialog = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                dialog = qobject_cast<IdeaNoteDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            }));
            auto *field = dialog->findChild<IdeaNoteTextEdit *>(QStringLiteral("ideaNoteBody"));
            const QPointer<IdeaNoteDialog> open(dialog);
            if (field) {
                field->setFocus();
                if (test::waitUntil([&] { return QApplication::focusWidget() == field; }))
                    drive(*dialog, *field);
                else
                    ADD_FAILURE() << "the note field never took the focus";
            }
            if (open && open->isVisible())
                open->reject();
        });
        board.editNote(card);
    }

    // Chooses an entry of the window's Edit menu as the user does; "Delete",
    // which the App's menu does not list, goes the host's own way.
    void choose(const QString &entry)
    {
        if (QAction *item = test::menuEntry(window->menuBar(), entry)) {
            ASSERT_TRUE(item->isEnabled()) << qPrintable(entry);
            item->trigger();
        } else {
            ASSERT_EQ(entry, QStringLiteral("Delete"));
            ASSERT_TRUE(edit_responder::perform(QStringLiteral("delete"), edit_responder::firstResponder(window)));
        }
    }

    QString storedNote(qint64 boardId, qint64 card)
    {
        for (const IdeaMapCard &stored : ProjectDatabase(book).listIdeaMapCards(boardId)) {
            if (stored.id == card)
                return stored.body;
        }
        return {};
    }
};

} // namespace

// While the note is still being taken in, the Edit menu's Select All and
// Cut empty the field, and Cut or Delete of ten lines leaves exactly the
// other lines, each with its own break, to be saved.
TEST_F(LongNoteEditMenuTest, TheEditMenuActsOnTheWholeTextOfALongNoteStillLoading)
{
    IdeaMapWorkspace *workspace = openIdeaMap();
    ASSERT_TRUE(workspace);
    IdeaMapBoardController &board = workspace->controller()->board();
    const qint64 card = board.document().cards().front().id;
    const qint64 boardId = board.document().boardId().value();
    ASSERT_TRUE(storedNote(boardId, card) == harbourNote);

    editNote(board, card, [&](IdeaNoteDialog &, IdeaNoteTextEdit &field) {
        ASSERT_TRUE(field.isLoading());
        choose(QStringLiteral("Select All"));
        ASSERT_TRUE(test::waitUntil([&] { return field.textCursor().hasSelection(); }));
        choose(QStringLiteral("Cut"));
        ASSERT_TRUE(test::waitUntil([&] { return !field.textCursor().hasSelection(); }));
        ASSERT_TRUE(test::waitUntil([&] { return !field.isLoading(); }));
        EXPECT_EQ(field.document()->characterCount(), 1);
        EXPECT_TRUE(field.noteText().isEmpty());
    });
    EXPECT_TRUE(storedNote(boardId, card) == harbourNote) << "closed without saving";

    for (const QString &entry : {QStringLiteral("Cut"), QStringLiteral("Delete")}) {
        SCOPED_TRACE(entry.toStdString());
        // Lines 5 to 14 with the breaks after them.
        QString expected = storedNote(boardId, card);
        qsizetype from = 0;
        for (int line = 0; line < 5; ++line)
            from = expected.indexOf(u'\n', from) + 1;
        qsizetype to = from;
        for (int line = 0; line < 10; ++line)
            to = expected.indexOf(u'\n', to) + 1;
        expected.remove(from, to - from);

        editNote(board, card, [&](IdeaNoteDialog &dialog, IdeaNoteTextEdit &field) {
            ASSERT_TRUE(field.isLoading());
            QTextCursor lines(field.document()->findBlockByNumber(5));
            lines.setPosition(field.document()->findBlockByNumber(15).position(), QTextCursor::KeepAnchor);
            field.setTextCursor(lines);
            choose(entry);
            ASSERT_TRUE(test::waitUntil([&] { return !field.textCursor().hasSelection(); }));
            ASSERT_TRUE(test::waitUntil([&] { return !field.isLoading(); }));
            auto *save = dialog.findChild<QPushButton *>(QStringLiteral("ideaNoteSave"));
            ASSERT_TRUE(save);
            save->click();
        });
        const QString stored = storedNote(boardId, card);
        EXPECT_EQ(stored.size(), expected.size());
        EXPECT_TRUE(stored == expected);
    }
}
