// The real program in a process of its own, ended by SIGTERM while a modal
// loop runs: a question of the window, a dialog, a question asked inside a
// dialog, a file panel, a popup menu. Every such end closes the loops, destroys the window
// with all its screens as any other end does, stores the words typed before
// and exits with status 0 (on the sanitized build: with no leak reported).
// The file is read afterwards with a connection of the test's own.
#include "app_delegate.h"
#include "main_window.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "support/typed_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zembra;

namespace {

const QString endRole = QStringLiteral("end-inside-modal-loop");
const QString firstChapterText = QStringLiteral("Rain over the harbour.");

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// One step on the way to the loop the signal arrives in: once a modal widget
// or a popup of that object name (or class) shows, the child clicks the
// button of that object name inside it; the last step clicks nothing and
// waits.
struct Step
{
    const char *dialog;
    const char *click = nullptr;
};

// How a case opens its first modal loop in the window, and the steps from
// there.
struct EndCase
{
    const char *name;
    std::function<void(MainWindow *, ZembraHome *)> open;
    std::vector<Step> steps;
};

void clickIn(QWidget *parent, const char *objectName)
{
    if (auto *button = parent->findChild<QAbstractButton *>(QString::fromLatin1(objectName)))
        button->click();
    else
        report(QStringLiteral("no button ") + QString::fromLatin1(objectName));
}

void runCommand(ZembraHome *home, const char *command)
{
    if (!home->state().commands().run(QString::fromLatin1(command)))
        report(QStringLiteral("command not run: ") + QString::fromLatin1(command));
}

// The chapter not selected, clicked in the structure tree.
void clickOtherChapter(MainWindow *window, ZembraHome *home)
{
    ProjectSessionController &session = home->state().services().projectSession();
    auto *tree = window->findChild<StructureTreeView *>(QStringLiteral("StructureTree"));
    if (!tree) {
        report(QStringLiteral("no structure tree"));
        return;
    }
    for (const BookNode &node : session.nodes()) {
        if (node.nodeType == BookNodeType::chapter && node.id != session.selectedNodeId() && !node.trashedAt) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(node.id).center());
            return;
        }
    }
    report(QStringLiteral("no other chapter"));
}

// A menu button of the window that runs its menu in a loop of its own.
void openFormattingMenu(MainWindow *window, ZembraHome *)
{
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->menu() && button->popupMode() == QToolButton::InstantPopup && button->isVisible()
            && button->isEnabled()) {
            button->showMenu();
            return;
        }
    }
    report(QStringLiteral("no menu button"));
}

const std::vector<EndCase> &endCases()
{
    static const std::vector<EndCase> cases = {
        // Questions of the window.
        {"unsaved changes", clickOtherChapter, {{"WorkspacePromptDialog"}}},
        {"move to trash", [](MainWindow *window, ZembraHome *) { clickIn(window, "structure-delete"); },
         {{"WorkspacePromptDialog"}}},
        // Questions asked inside a dialog: two loops, one inside the other.
        {"delete permanently", [](MainWindow *, ZembraHome *home) { runCommand(home, command_ids::showTrash); },
         {{"projectTrashDialog", "trashDelete"}, {"WorkspacePromptDialog"}}},
        {"restore backup",
         [](MainWindow *, ZembraHome *home) { runCommand(home, command_ids::showBackupManager); },
         {{"projectBackupManagerDialog", "backupCreate"},
          {"projectBackupManagerDialog", "backupRestore"},
          {"WorkspacePromptDialog"}}},
        {"remove from recent", [](MainWindow *window, ZembraHome *) { clickIn(window, "CurrentBookButton"); },
         {{"RecentProjectsDialog", "RecentProjectRemove"}, {"WorkspacePromptDialog"}}},
        // Dialogs.
        {"find and replace", [](MainWindow *, ZembraHome *home) { runCommand(home, command_ids::findReplace); },
         {{"FindReplaceDialog"}}},
        {"trash", [](MainWindow *, ZembraHome *home) { runCommand(home, command_ids::showTrash); },
         {{"projectTrashDialog"}}},
        {"recent books", [](MainWindow *window, ZembraHome *) { clickIn(window, "CurrentBookButton"); },
         {{"RecentProjectsDialog"}}},
        // A file panel, reached through the question before another book opens.
        {"file panel", [](MainWindow *, ZembraHome *home) { runCommand(home, command_ids::openProject); },
         {{"WorkspacePromptDialog", "PromptAction_Save"}, {"QFileDialog"}}},
        // A popup menu's loop: a menu button of the editor's formatting bar.
        {"popup menu", openFormattingMenu, {{"QMenu"}}},
    };
    return cases;
}

const EndCase *findCase(const QString &name)
{
    for (const EndCase &c : endCases()) {
        if (QString::fromLatin1(c.name) == name)
            return &c;
    }
    return nullptr;
}

bool matches(const QWidget *widget, const char *name)
{
    const QString wanted = QString::fromLatin1(name);
    return widget && widget->isVisible()
           && (widget->objectName() == wanted
               || QString::fromLatin1(widget->metaObject()->className()).endsWith(wanted));
}

// Every object the window and its top-level widgets (its menus, its
// dialogs) hold at some time while the child runs: what outlives the window
// (an object a screen took out of it and meant to delete later) shows on any
// build, not only to the leak checker.
class HeldObjects
{
public:
    void collect()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            add(top);
            for (QObject *object : top->findChildren<QObject *>())
                add(object);
        }
    }

    QStringList survivors() const
    {
        QStringList names;
        for (const QPointer<QObject> &object : _held) {
            if (object)
                names << QString::fromLatin1(object->metaObject()->className()) + u' ' + object->objectName();
        }
        return names;
    }

private:
    void add(QObject *object)
    {
        if (!_seen.contains(object)) {
            _seen.insert(object);
            _held.emplace_back(object);
        }
    }

    QSet<const QObject *> _seen;
    std::vector<QPointer<QObject>> _held;
};

QString words(const QString &caseName)
{
    // Letters only: the stored text escapes what Markdown reads as marks.
    return QStringLiteral(" Gulls over ") + QString(caseName).remove(u' ');
}

// The child: the program as main starts it, the words typed into the first
// chapter (the autosave held, as for a user quicker than its pause), then
// the case's modal loops opened; "open" is reported once the last one shows,
// and the test's SIGTERM ends the program there. The child says when the
// main window and its workspace screen are destroyed.
int endInsideModalLoop(const QStringList &arguments)
{
    if (arguments.size() != 4)
        return 2;
    const EndCase *endCase = findCase(arguments[3]);
    if (!endCase)
        return 3;
    auto program = std::make_unique<test::ChildProgram>(arguments);
    if (!program->launch())
        return 4;
    MainWindow *window = program->window();

    ManuscriptVisualEditor *editor = nullptr;
    ZembraHome *home = nullptr;
    if (!test::waitUntil(
            [&] {
                home = window->findChild<ZembraHome *>();
                editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
                return home && editor && editor->isVisible() && !editor->isReadOnly()
                       && editor->toPlainText().contains(firstChapterText);
            },
            60000))
        return 5;
    QObject::connect(window, &QObject::destroyed, [] { report(QStringLiteral("window destroyed")); });
    QObject::connect(home, &QObject::destroyed, [] { report(QStringLiteral("workspace destroyed")); });

    HeldObjects held;
    QTimer collecting;
    collecting.setInterval(50);
    QObject::connect(&collecting, &QTimer::timeout, [&held] { held.collect(); });
    collecting.start();

    home->state().services().editorController().holdAutosave();
    editor->setFocus(Qt::MouseFocusReason);
    editor->moveCursor(QTextCursor::End);
    test::typeText(editor, words(arguments[3]));
    report(QStringLiteral("typed"));

    std::size_t step = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const Step &next = endCase->steps[step];
        QWidget *modal = QApplication::activePopupWidget();
        if (!matches(modal, next.dialog))
            modal = QApplication::activeModalWidget();
        if (!matches(modal, next.dialog))
            return;
        if (!next.click) {
            driver.stop();
            report(QStringLiteral("open ") + QString::fromLatin1(next.dialog));
            return;
        }
        // Rows a dialog has redrawn stay hidden until its loop ends.
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : modal->findChildren<QAbstractButton *>(QString::fromLatin1(next.click))) {
            if (candidate->isVisible() && candidate->isEnabled())
                button = candidate;
        }
        if (!button)
            return;
        ++step;
        // Clicked on a turn of its own: the loop it may open does not run
        // inside this timer's call.
        QTimer::singleShot(0, button, [button] { button->click(); });
    });
    driver.start();
    QTimer::singleShot(0, window, [window, home, endCase, &held] {
        // What shows now, before a redraw inside the loop can take it out.
        held.collect();
        endCase->open(window, home);
    });

    const int code = QApplication::exec();
    driver.stop();
    collecting.stop();
    report(QStringLiteral("quit %1").arg(code));
    // The window and what it holds go as main lets them go.
    program.reset();
    report(QStringLiteral("program gone"));
    const QStringList survivors = held.survivors();
    if (!survivors.isEmpty())
        report(QStringLiteral("outlived the window: ") + survivors.join(QStringLiteral(", ")));
    return code;
}

// It stands in for main: the application object goes before the threads.
const bool registered = test::registerChildRole(endRole, endInsideModalLoop, test::ChildEnding::applicationFirst);

int chaptersHolding(const QString &path, const QString &text)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    SQLite::Statement query(db, "SELECT COUNT(*) FROM node_versions WHERE is_current = 1 AND instr(content, ?) > 0");
    query.bind(1, text.toStdString());
    return query.executeStep() ? query.getColumn(0).getInt() : 0;
}

} // namespace

TEST(TerminationInModalLoop, SigtermInsideAQuestionADialogAFilePanelOrAMenuEndsAsAnyOtherEnd)
{
    ASSERT_TRUE(registered);
    for (const EndCase &c : endCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Two chapters, the first with a comment, a third in the trash, and
        // another book among the recent ones.
        const QString book = dir.filePath(QStringLiteral("book.zembra"));
        {
            ProjectDatabase db(book);
            db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
            const qint64 first = db.createNode(QStringLiteral("The storm"), BookNodeType::chapter);
            const qint64 version = db.createVersion(firstChapterText, QStringLiteral("Draft 1"), first);
            db.createVersionComment(version, QStringLiteral("Check the tide tables."));
            const qint64 second = db.createNode(QStringLiteral("The calm"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("Sun over the bay."), QStringLiteral("Draft 1"), second);
            const qint64 wreck = db.createNode(QStringLiteral("The wreck"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("Timber on the rocks."), QStringLiteral("Draft 1"), wreck);
            db.trashNode(wreck);
            db.close();
        }
        const QString library = dir.filePath(QStringLiteral("library"));
        {
            const QString other = dir.filePath(QStringLiteral("other.zembra"));
            ProjectDatabase otherBook(other);
            test::writeOneChapterBook(otherBook, QStringLiteral("en"), QStringLiteral("A quiet shore."));
            otherBook.close();
            test::useLibraryWithSlidesSeen(library);
            LibraryDatabase recent;
            recent.registerProject(other, QStringLiteral("Other book"));
            recent.close();
            setDatabaseFolderOverride(QString());
        }

        QProcess child;
        {
            // On the sanitized build the child also looks for leaks at its
            // exit, as the program does: what a static list alone still
            // points to counts then.
            const QByteArray given = qgetenv("LSAN_OPTIONS");
            qputenv("LSAN_OPTIONS", given + (given.isEmpty() ? "" : ":") + "leak_check_at_exit=1");
            test::startChildInFolder(child, dir.path(), endRole,
                                     {book, library, dir.filePath(QStringLiteral("settings")), QString::fromLatin1(c.name)});
            if (given.isNull())
                qunsetenv("LSAN_OPTIONS");
            else
                qputenv("LSAN_OPTIONS", given);
        }
        ASSERT_TRUE(child.waitForStarted(10000));
        QString output;
        QObject::connect(&child, &QProcess::readyReadStandardOutput,
                         [&] { output += QString::fromUtf8(child.readAllStandardOutput()); });
        const bool opened = test::waitUntil(
            [&] { return output.contains(QStringLiteral("\nopen ")) || child.state() == QProcess::NotRunning; },
            120000)
                          && output.contains(QStringLiteral("\nopen "));
        if (!opened) {
            child.kill();
            child.waitForFinished(10000);
        }
        ASSERT_TRUE(opened) << "the loop never opened (exit " << child.exitCode() << "): " << qPrintable(output);

        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        const bool finished = child.waitForFinished(60000);
        if (!finished) {
            child.kill();
            child.waitForFinished(10000);
        }
        output += QString::fromUtf8(child.readAllStandardOutput());
        ASSERT_TRUE(finished) << "SIGTERM did not end the program: " << qPrintable(output);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        // On the sanitized build a leak turns this into 1.
        EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("quit 0"))) << qPrintable(output);
        // The screens go with the window, before the program's own end.
        const qsizetype gone = output.indexOf(QStringLiteral("program gone"));
        const qsizetype workspace = output.indexOf(QStringLiteral("workspace destroyed"));
        const qsizetype window = output.indexOf(QStringLiteral("window destroyed"));
        EXPECT_GE(gone, 0) << qPrintable(output);
        EXPECT_TRUE(workspace >= 0 && workspace < gone) << qPrintable(output);
        EXPECT_TRUE(window >= 0 && window < gone) << qPrintable(output);
        EXPECT_FALSE(output.contains(QStringLiteral("outlived the window"))) << qPrintable(output);
        EXPECT_EQ(chaptersHolding(book, words(QString::fromLatin1(c.name))), 1);
    }
}
