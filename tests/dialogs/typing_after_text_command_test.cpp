// Every way the real window makes or opens a section to write in, each taken
// as the author takes it, after a click that leaves the keyboard somewhere
// else (a row of the tree, a button of the rail), and followed at once by
// typing: the words land in the section's text. On an X server: offscreen no
// widget takes the focus.
#include "real_window_test.h"

#include "app_delegate.h"
#include "features/board/scene_board_card.h"
#include "features/board/scene_board_column.h"
#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"
#include "support/event_wait.h"
#include "support/typed_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zembra;

namespace {

// Sent key by key and then looked for in the section's text. No text written in SetUp contains it,
// so finding it shows that the typing arrived.
constexpr auto kTyped = "Gulls over the pier";

// Declared ahead because the fixture takes Way as its parameter type while Way's function takes
// the fixture by reference.
struct Way;

// The steps that the ways below are built from. They are public, and the base's protected members
// are made public again further down, because the ways are free functions rather than members.
class TypingAfterTextCommand : public test::RealWindowTest, public ::testing::WithParamInterface<Way>
{
public:
    // Writes both books to disk before the window starts, each database closed within its own
    // scope. Only the first book is launched; the second waits for the ways that open it. Chapter
    // is then awaited, so that each way starts from the same section.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        book = QFileInfo(dir.filePath(QStringLiteral("book.zembra"))).absoluteFilePath();
        other = QFileInfo(dir.filePath(QStringLiteral("other.zembra"))).absoluteFilePath();
        {
            ProjectDatabase db(book);
            db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
            const qint64 first = db.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("The first chapter's words."), QStringLiteral("Draft 1"), first);
            // A scene under the chapter. "lantern" occurs in this text and in no other text of the
            // two books, which lets searchJump expect Harbour behind the first hit.
            const qint64 harbour = db.createNode(QStringLiteral("Harbour"), BookNodeType::scene, {.parentId = first});
            db.createVersion(QStringLiteral("A lantern swung in the rain."), QStringLiteral("Draft 1"), harbour);
            db.close();
        }
        {
            ProjectDatabase db(other);
            db.initializeProject(QStringLiteral("Other"), QStringLiteral("en"));
            const qint64 chapter = db.createNode(QStringLiteral("Elsewhere"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("Far away."), QStringLiteral("Draft 1"), chapter);
            db.close();
        }
        launchWindow({book});
        // A skip or a fatal failure inside launchWindow returns from that function only. Without
        // this check the lines below would go on with a null window.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(showsSection(book, QStringLiteral("Chapter")));
        // The rail shows once the window has its size.
        ASSERT_TRUE(test::waitUntil([&] { return shown<QAbstractButton>(QStringLiteral("RailMode_editor")); }, 60000));
    }

    void TearDown() override
    {
        // Stopped before the base destroys the window, so that no tick looks for dialogs while
        // everything is being taken down. gtest also runs TearDown after a skipped SetUp; stopping
        // a timer that never started does nothing.
        _answers.stop();
        test::RealWindowTest::TearDown();
    }

    // Looked up anew at each call rather than kept. session() and editing() dereference the
    // result, so they may be called only once the window holds a ZembraHome; showsSection checks
    // that first.
    ZembraHome *home() const { return window->findChild<ZembraHome *>(); }
    ProjectSessionController &session() const { return home()->state().services().projectSession(); }
    EditorController &editing() const { return home()->state().services().editorController(); }
    ManuscriptVisualEditor *editor() const
    {
        return window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    }
    StructureTreeView *tree() const { return window->findChild<StructureTreeView *>(QStringLiteral("StructureTree")); }

    // The first widget of that name that is both visible and enabled, else null. Qt counts a
    // widget as visible only when its ancestors are too, so a namesake on a hidden page is passed
    // over.
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        for (T *widget : window->findChildren<T *>(name)) {
            if (widget->isVisible() && widget->isEnabled())
                return widget;
        }
        return nullptr;
    }

    // The editor shows the section of the book, ready to type.
    bool showsSection(const QString &path, const QString &title)
    {
        return test::waitUntil(
            [&] {
                const ZembraHome *shownHome = home();
                if (!shownHome)
                    return false;
                const std::optional<BookNode> node = session().selectedNode();
                // The selected node and the editor are checked separately, since a right selection
                // alone does not prove that the editor has the section loaded. The path is
                // resolved again at each poll: canonicalFilePath() is empty while a file does not
                // exist, so a new book's path can match only after the file has been made.
                return session().projectPath() == QFileInfo(path).canonicalFilePath() && node && node->title == title
                       && editing().titleController().text() == title && editor() && editor()->isVisible()
                       && !editor()->isReadOnly();
            },
            60000);
    }

    // Answers each dialog the command opens, once it is up with its first
    // field in focus, as the author does: `answer` is given the dialog and
    // answers whether it answered it.
    void answerDialogs(std::function<bool(QDialog *)> answer)
    {
        // To be called before the command that opens the dialog. The timer also fires inside a
        // dialog's own event loop, so the answer comes even if the click or trigger does not
        // return until the dialog closes.
        _answer = std::move(answer);
        _answers.setInterval(10);
        // The same timer serves every call: without this, a second call would leave two
        // connections, and each tick would run the answer twice.
        QObject::disconnect(&_answers, nullptr, nullptr, nullptr);
        QObject::connect(&_answers, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Being visible is not enough: a field gets the focus only in the active window, and
            // the answers type into whatever has the focus.
            if (!dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog
                || _answered.contains(dialog))
                return;
            // A false leaves the dialog off the list, so the next tick offers it again; an answer
            // can thus wait for a field or a row that is not there yet.
            if (_answer(dialog))
                _answered.append(dialog);
        });
        _answers.start();
    }

    // Keys as the keyboard sends them: to the widget with the focus, and to
    // nothing when no widget has it.
    static void typeWhereTheFocusIs(const QString &text)
    {
        // The focus is asked for again at each character, so if it moves midway the rest of the
        // text follows it.
        for (const QChar c : text) {
            if (QWidget *focus = QApplication::focusWidget())
                test::typeText(focus, QString(c));
        }
    }

    // Needs the field's window to be active, because the keys go to the focus widget and not to
    // the field itself. Selecting all first makes the typed text replace whatever the dialog
    // suggested, and Enter then accepts it.
    static void replaceFieldText(QLineEdit *field, const QString &text)
    {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        typeWhereTheFocusIs(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // A file panel of Qt's own: the path typed as its name, then Enter.
    static bool answerFilePanel(QDialog *dialog, const QString &path)
    {
        // The cast gives null for other kinds of dialog, and the name field exists only in the
        // panel that Qt draws itself; in both cases the answer is false and nothing is typed.
        auto *panel = qobject_cast<QFileDialog *>(dialog);
        auto *name = panel ? panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return false;
        replaceFieldText(name, path);
        return true;
    }

    // The menu bar's item with the shortcut.
    QAction *menuItemWithKeys(const QKeySequence &keys) const
    {
        // Depth first through the submenus; an entry that has a menu is searched, never matched
        // itself. A std::function, because the lambda has to call itself by name. A disabled item
        // does not count, and null means that none was found.
        const std::function<QAction *(const QList<QAction *> &)> search = [&](const QList<QAction *> &actions) -> QAction * {
            for (QAction *action : actions) {
                if (action->menu()) {
                    if (QAction *found = search(action->menu()->actions()))
                        return found;
                } else if (action->shortcut() == keys && action->isEnabled()) {
                    return action;
                }
            }
            return nullptr;
        };
        return search(window->menuBar()->actions());
    }

    void clickRow(qint64 nodeId)
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->rowRect(nodeId).center());
    }

    // The first node with the title, or 0 when there is none.
    qint64 nodeNamed(const QString &title) const
    {
        for (const BookNode &node : session().nodes()) {
            if (node.title == title)
                return node.id;
        }
        return 0;
    }

    // Collects the state of each rail button first, such as "RailMode_board shown enabled; ", so
    // that a failure tells whether the button was absent, hidden or disabled. The assertion ends
    // this function only; the test's own HasFailure check stops the rest.
    void clickRail(const QString &mode)
    {
        auto *rail = shown<QAbstractButton>(QStringLiteral("RailMode_") + mode);
        std::string rails;
        for (auto *button : window->findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(QStringLiteral("RailMode_")))
                rails += button->objectName().toStdString() + (button->isVisible() ? " shown" : " hidden")
                         + (button->isEnabled() ? " enabled; " : " disabled; ");
        }
        ASSERT_TRUE(rail) << "no rail button for " << mode.toStdString() << ": " << rails;
        QTest::mouseClick(rail, Qt::LeftButton);
    }

    // Chooses an entry of the structure pane's menu of new top-level items.
    void chooseRootAction(const QString &action)
    {
        auto *button = shown<QAbstractButton>(QStringLiteral("root-creation-menu"));
        ASSERT_TRUE(button);
        // Queued before the click, so that the choice is still made if the click does not return
        // while the menu is open. The action is captured by value because the step may run after
        // this function has returned. "empty" picks the item named "root-action-empty".
        QTimer::singleShot(0, [action] {
            ASSERT_TRUE(test::waitUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *item : menu->actions()) {
                if (item->objectName() == QStringLiteral("root-action-") + action)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString book;
    QString other;
    using test::RealWindowTest::delegate;
    using test::RealWindowTest::dir;
    using test::RealWindowTest::window;

private:
    QTimer _answers;
    std::function<bool(QDialog *)> _answer;
    // Guarded pointers turn null when their dialog is deleted, so a later dialog at the same
    // address is not taken for one already answered.
    QList<QPointer<QDialog>> _answered;
};

// One way to make or open a section: the command as the author gives it,
// answering the book and the title of the section it shows.
struct Way
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    // Only sets the command going; the test waits for the returned book and title. A title that
    // differs from the section already shown keeps that wait from ending too early.
    std::function<std::pair<QString, QString>(TypingAfterTextCommand &)> run;
};

// The row clicked becomes the parent and leaves the keyboard in the tree. The dialog's type is
// left as offered; only the title is typed.
std::pair<QString, QString> addChild(TypingAfterTextCommand &t)
{
    t.clickRow(t.nodeNamed(QStringLiteral("Chapter")));
    t.answerDialogs([](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("NodeDraftTitle"));
        if (!field)
            return false;
        TypingAfterTextCommand::replaceFieldText(field, QStringLiteral("Harbour at dawn"));
        return true;
    });
    QTest::mouseClick(t.shown<QAbstractButton>(QStringLiteral("structure-add-child")), Qt::LeftButton);
    return {t.book, QStringLiteral("Harbour at dawn")};
}

std::pair<QString, QString> newRootItem(TypingAfterTextCommand &t)
{
    t.clickRow(t.nodeNamed(QStringLiteral("Chapter")));
    t.answerDialogs([](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("NodeDraftTitle"));
        if (!field)
            return false;
        TypingAfterTextCommand::replaceFieldText(field, QStringLiteral("Second chapter"));
        return true;
    });
    t.chooseRootAction(QStringLiteral("empty"));
    return {t.book, QStringLiteral("Second chapter")};
}

// Copies the chapter along with the scene under it. The new title tells the copy from the
// original, which is on show when the command starts.
std::pair<QString, QString> copyOfBranch(TypingAfterTextCommand &t)
{
    t.clickRow(t.nodeNamed(QStringLiteral("Chapter")));
    t.answerDialogs([](QDialog *dialog) {
        if (dialog->objectName() != QStringLiteral("CopyBranchDialog"))
            return false;
        auto *field = dialog->findChild<QLineEdit *>();
        if (!field)
            return false;
        TypingAfterTextCommand::replaceFieldText(field, QStringLiteral("Chapter again"));
        return true;
    });
    t.chooseRootAction(QStringLiteral("duplicateSelected"));
    return {t.book, QStringLiteral("Chapter again")};
}

std::pair<QString, QString> newBook(TypingAfterTextCommand &t)
{
    // A mode of the rail, then the editor's: the rail's button has the keys.
    t.clickRail(QStringLiteral("board"));
    t.clickRail(QStringLiteral("editor"));
    const QString path = t.dir.filePath(QStringLiteral("new.zembra"));
    // One answer serves both dialogs, whichever comes up: the question gets the book's title, and
    // anything else is tried as a file panel. The path is captured by value, as the answer is kept
    // after this function returns.
    t.answerDialogs([path](QDialog *dialog) {
        if (dialog->objectName() == QStringLiteral("textQuestionDialog")) {
            TypingAfterTextCommand::replaceFieldText(dialog->findChild<QLineEdit *>(QStringLiteral("textQuestionField")),
                                                     QStringLiteral("Sea book"));
            return true;
        }
        return TypingAfterTextCommand::answerFilePanel(dialog, path);
    });
    t.menuItemWithKeys(QKeySequence(Qt::CTRL | Qt::Key_N))->trigger();
    return {path, QStringLiteral("Chapter 1")};
}

std::pair<QString, QString> openFromThePanel(TypingAfterTextCommand &t)
{
    t.clickRail(QStringLiteral("editor"));
    const QString path = t.other;
    t.answerDialogs([path](QDialog *dialog) { return TypingAfterTextCommand::answerFilePanel(dialog, path); });
    t.menuItemWithKeys(QKeySequence(Qt::CTRL | Qt::Key_O))->trigger();
    return {t.other, QStringLiteral("Elsewhere")};
}

std::pair<QString, QString> recentBook(TypingAfterTextCommand &t)
{
    // The other book opened once, then this one again: both are recent.
    t.delegate->openProject(t.other);
    // EXPECT and not ASSERT, here and in the other ways: gtest's ASSERT needs a function that
    // returns void. The wait also makes sure that the first opening is complete before the next
    // begins.
    EXPECT_TRUE(t.showsSection(t.other, QStringLiteral("Elsewhere")));
    t.delegate->openProject(t.book);
    EXPECT_TRUE(t.showsSection(t.book, QStringLiteral("Chapter")));
    t.window->activateWindow();
    EXPECT_TRUE(test::waitUntil([&t] { return QApplication::activeWindow() == t.window; }));
    t.clickRow(t.nodeNamed(QStringLiteral("Chapter")));
    t.answerDialogs([](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("RecentProjectsList"));
        if (!list)
            return false;
        for (int row = 0; row < list->count(); ++row) {
            QWidget *shownRow = list->itemWidget(list->item(row));
            // A row without a widget is skipped. The title is read through the "text" property, so
            // the label's class does not matter; "Other" is the title SetUp gave the second book.
            const auto *title = shownRow ? shownRow->findChild<QWidget *>(QStringLiteral("RecentProjectTitle")) : nullptr;
            if (title && title->property("text").toString() == QStringLiteral("Other")) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                return true;
            }
        }
        return false;
    });
    QTest::mouseClick(t.shown<QAbstractButton>(QStringLiteral("CurrentBookButton")), Qt::LeftButton);
    return {t.other, QStringLiteral("Elsewhere")};
}

// Opens the book straight through the delegate, with no dialog in between; the keyboard is left on
// the rail's button.
std::pair<QString, QString> handOver(TypingAfterTextCommand &t)
{
    t.clickRail(QStringLiteral("editor"));
    t.delegate->openProject(t.other);
    return {t.other, QStringLiteral("Elsewhere")};
}

std::pair<QString, QString> searchJump(TypingAfterTextCommand &t)
{
    auto *field = t.shown<QLineEdit>(QStringLiteral("LibrarySearchField"));
    EXPECT_TRUE(field);
    QTest::mouseClick(field, Qt::LeftButton);
    test::typeText(field, QStringLiteral("lantern"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&t] {
        auto *hits = t.shown<QListWidget>(QStringLiteral("LibrarySearchHits"));
        return hits && hits->count() > 0;
    }));
    auto *hits = t.shown<QListWidget>(QStringLiteral("LibrarySearchHits"));
    QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, hits->visualItemRect(hits->item(0)).center());
    return {t.book, QStringLiteral("Harbour")};
}

std::pair<QString, QString> boardCard(TypingAfterTextCommand &t)
{
    t.clickRail(QStringLiteral("board"));
    SceneBoardCardList *cards = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        // No break, so with several filled columns the last one found is used. The title is read
        // from its first card instead of being fixed here, and before the click, while the board
        // is still on show.
        for (auto *list : t.window->findChildren<SceneBoardCardList *>()) {
            if (list->isVisible() && list->model() && list->model()->rowCount() > 0)
                cards = list;
        }
        return cards != nullptr;
    }));
    // The failed expectation above already makes the test stop at its HasFailure check, so the
    // empty title is never waited for.
    if (!cards)
        return {t.book, QString()};
    const QPoint open = SceneBoardCard::partRect(cards->cardRect(0), SceneBoardCard::Part::open).center();
    const QString title = cards->cardModel()->card(0).node.title;
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, open);
    return {t.book, title};
}

// gtest finds this by the parameter's namespace and prints the name in its messages instead of the
// object's bytes.
void PrintTo(const Way &way, std::ostream *out)
{
    *out << way.name;
}

const Way kWays[] = {
    {"AddChildItem", addChild},
    {"NewRootItem", newRootItem},
    {"CopyOfTheSelectedBranch", copyOfBranch},
    {"NewBookAfterTheRail", newBook},
    {"BookFromTheOpenPanel", openFromThePanel},
    {"RecentBook", recentBook},
    {"BookHandedOver", handOver},
    {"JumpFromSearch", searchJump},
    {"SectionOpenedFromTheBoard", boardCard},
};

} // namespace

TEST_P(TypingAfterTextCommand, WordsTypedAtOnceLandInTheSectionShown)
{
    const auto [path, title] = GetParam().run(*this);
    // Also catches the non-fatal expectations and the assertions in helpers, which do not end the
    // test themselves.
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(showsSection(path, title)) << "the editor never showed " << title.toStdString();
    // The window is active again once the dialogs have gone, as a window
    // manager makes it (the test's X server has none).
    window->activateWindow();
    // An open dialog or menu would receive the keys in the editor's place, so both must be gone as
    // well.
    ASSERT_TRUE(test::waitUntil([&] {
        return QApplication::activeWindow() == window && !QApplication::activeModalWidget()
               && !QApplication::activePopupWidget();
    }));
    // Lets pending focus changes finish. From here on the test neither clicks nor sets the focus:
    // the keys go wherever the command left them.
    test::settle();
    typeWhereTheFocusIs(QString::fromLatin1(kTyped));
    QWidget *focus = QApplication::focusWidget();
    const std::string where = focus ? std::string(focus->metaObject()->className()) + " #"
                                          + focus->objectName().toStdString()
                                    : std::string("no widget");
    EXPECT_EQ(focus, editor()) << "the keyboard is in " << where;
    // Contains and not equals, because a section may have words already: Elsewhere keeps its "Far
    // away." beside the typed ones.
    EXPECT_TRUE(editing().contentController().text().contains(QString::fromLatin1(kTyped)))
        << "the section holds: " << editing().contentController().text().toStdString();
}

// Gives names such as
// EveryWay/TypingAfterTextCommand.WordsTypedAtOnceLandInTheSectionShown/RecentBook, so that a
// single way can be run by filter.
INSTANTIATE_TEST_SUITE_P(EveryWay, TypingAfterTextCommand, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way> &way) { return std::string(way.param.name); });
