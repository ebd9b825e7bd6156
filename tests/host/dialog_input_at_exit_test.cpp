// The real window in a process of its own, with a dialog of typed input open
// when the program ends: through the host's Quit and through SIGTERM, what
// the dialog holds is stored as its Save button would store it. The file is
// read afterwards with a connection of the test's own.
#include "app_delegate.h"
#include "main_window.h"
#include "book_program_child.h"
#include "real_app_profile.h"
#include "termination_signals.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/editor/comment_body_dialog.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "features/idea_map/idea_note_dialog.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "support/typed_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace zembra;
using zembra::test::typeText;

namespace {

using test::report;

const QString typingRole = QStringLiteral("type-into-dialog");
const QString chapterText = QStringLiteral("The harbour was quiet.");
// Typed into the dialogs; Cyrillic, as the author's text may be.
const QString noteTitle = QStringLiteral("Маяк");
const QString noteBody = QStringLiteral("Светит до утра.");
const QString commentBody = QStringLiteral("Проверить дату.");

// The child: the host window with the App and the termination signals as
// the program installs them. It opens the dialog ("note": the idea map's
// "Add note to map"; "comment": a comment on the editor's selection), types
// into it and reports "typed"; with "quit" it then chooses the host's Quit
// itself, else it waits for the test's SIGTERM.
int typeIntoDialog(const QStringList &arguments)
{
    if (arguments.size() != 5)
        return 2;
    const bool note = arguments[3] == QStringLiteral("note");
    const bool quit = arguments[4] == QStringLiteral("quit");

    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();

    ManuscriptVisualEditor *editor = nullptr;
    if (!test::waitUntil(
            [&] {
                editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
                return editor && editor->isVisible() && editor->toPlainText().contains(chapterText);
            },
            60000))
        return 5;

    // What opens the dialog; it runs in a nested loop until the program ends.
    std::function<void()> open;
    if (note) {
        auto *rail = window->findChild<QAbstractButton *>(QStringLiteral("RailMode_ideaMap"));
        if (!rail)
            return 6;
        rail->click();
        IdeaMapWorkspace *workspace = nullptr;
        if (!test::waitUntil(
                [&] {
                    workspace = window->findChild<IdeaMapWorkspace *>();
                    return workspace && workspace->controller()
                           && workspace->controller()->state() == IdeaMapWorkspaceController::State::ready;
                },
                30000))
            return 7;
        auto *add = workspace->findChild<QAbstractButton *>(QStringLiteral("ideaMapAddNote"));
        if (!add)
            return 8;
        open = [add] { add->click(); };
    } else {
        // The formatting bar's "Comment on selection", once the selection enables it.
        editor->setFocus();
        editor->selectAll();
        QAbstractButton *comment = nullptr;
        if (!test::waitUntil(
                [&] {
                    for (auto *button : window->findChildren<QAbstractButton *>(QStringLiteral("CommentOnSelection"))) {
                        if (button->isVisible() && button->isEnabled())
                            comment = button;
                    }
                    return comment != nullptr;
                },
                10000))
            return 9;
        open = [comment] { comment->click(); };
    }

    QTimer typing;
    typing.setInterval(20);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        const bool shown = note ? qobject_cast<IdeaNoteDialog *>(dialog) != nullptr
                                : qobject_cast<CommentBodyDialog *>(dialog) != nullptr;
        if (!shown || !dialog->isVisible())
            return;
        typing.stop();
        if (note)
            typeText(dialog->findChild<QLineEdit *>(), noteTitle);
        typeText(dialog->findChild<QPlainTextEdit *>(), note ? noteBody : commentBody);
        report(QStringLiteral("typed"));
        if (quit) {
            // The host's Quit, as its menu or a platform menu chooses it.
            QAction *item = test::menuEntry(window->menuBar(), QStringLiteral("Quit Zembra"));
            if (item)
                item->trigger();
            else
                report(QStringLiteral("no quit item"));
        }
    });
    typing.start();
    QTimer::singleShot(0, window, open);
    const int code = QApplication::exec();
    std::printf("quit %d\n", code);
    std::fflush(stdout);
    return code;
}

const bool registered = test::registerChildRole(typingRole, typeIntoDialog);

// A word the section holds in a bold word, a list item, a table cell and a
// callout, after a link whose address is longer than the words around it.
const QString repeatedWord = QStringLiteral("Тверь");
const QString repeatedWordSection = QStringLiteral(
    "Мы выехали в **Тверь** рано утром, по "
    "[карте](https://maps.example.com/route?from=moscow&to=tver&via=klin&stops=3&mode=car).\n\n"
    "- Тверь\n- Торжок\n- Старица\n\n"
    "| Город | Дни | Заметки |\n| --- | --- | --- |\n| Тверь | 2 | набережная |\n| Торжок | 1 | монастырь |\n\n"
    "> [!IMPORTANT]\n> Тверь — первая остановка.");
const QString typedFirst = QStringLiteral("Day one. ");
// Written between the first paragraph and the list after the comment is saved.
const QString typedAfter = QString(40, QLatin1Char('x')) + QStringLiteral(" and ") + QString(300, QLatin1Char('y'));
const QString anchorRole = QStringLiteral("comment-on-a-repeated-word");

// The child: types into the section without saving, selects the list item's
// word and opens "Comment on selection", types the comment and then ends
// ("save": the dialog's Save, more typing before the list and the host's
// Quit; "quit": the host's Quit with the dialog open; "sigterm": waits for
// the test's SIGTERM with the dialog open).
int commentOnARepeatedWord(const QStringList &arguments)
{
    if (arguments.size() != 4)
        return 2;
    const QString end = arguments[3];

    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();

    ManuscriptVisualEditor *editor = nullptr;
    if (!test::waitUntil(
            [&] {
                editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
                return editor && editor->isVisible() && !editor->isReadOnly()
                       && editor->toPlainText().contains(QStringLiteral("Старица"));
            },
            60000))
        return 5;
    QAbstractButton *comment = nullptr;
    for (auto *button : window->findChildren<QAbstractButton *>(QStringLiteral("CommentOnSelection"))) {
        if (button->isVisible())
            comment = button;
    }
    if (!comment)
        return 9;
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    typeText(editor, typedFirst);
    const QString shown = editor->toPlainText();
    const int item = int(shown.indexOf(repeatedWord, shown.indexOf(repeatedWord) + 1));
    QTextCursor selection(editor->document());
    selection.setPosition(item);
    selection.setPosition(item + int(repeatedWord.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);

    auto quit = [&] {
        if (QAction *entry = test::menuEntry(window->menuBar(), QStringLiteral("Quit Zembra")))
            entry->trigger();
        else
            report(QStringLiteral("no quit item"));
    };
    bool saved = false;
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<CommentBodyDialog *>(QApplication::activeModalWidget());
        if (!saved) {
            if (!dialog || !dialog->isVisible())
                return;
            typeText(dialog->field(), commentBody);
            report(QStringLiteral("typed"));
            if (end == QStringLiteral("save")) {
                saved = true;
                dialog->findChild<QAbstractButton *>(QStringLiteral("PromptSave"))->click();
                return;
            }
            steps.stop();
            if (end == QStringLiteral("quit"))
                quit();
            return;
        }
        // Saved: once the dialog has gone, more words before the list, then Quit.
        if (dialog)
            return;
        steps.stop();
        QTextCursor cursor(editor->document()->findBlockByNumber(0));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setFocus();
        editor->setTextCursor(cursor);
        QTest::keyClick(editor, Qt::Key_Return);
        typeText(editor, typedAfter);
        quit();
    });
    steps.start();
    QTimer::singleShot(0, comment, [comment] { comment->click(); });
    const int code = QApplication::exec();
    std::printf("quit %d\n", code);
    std::fflush(stdout);
    return code;
}

const bool anchorRoleRegistered = test::registerChildRole(anchorRole, commentOnARepeatedWord);

QStringList storedRows(const QString &path, const char *sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    SQLite::Statement query(db, sql);
    QStringList rows;
    while (query.executeStep())
        rows << QString::fromStdString(query.getColumn(0).getString());
    return rows;
}

// Waits until the child has typed into its dialog, sends it SIGTERM when
// asked, and waits for its end, which must be a clean one.
void endTypingChild(QProcess &child, bool sigterm)
{
    ASSERT_TRUE(child.waitForStarted(10000));
    QString output;
    QObject::connect(&child, &QProcess::readyReadStandardOutput,
                     [&] { output += QString::fromUtf8(child.readAllStandardOutput()); });
    const bool typed = test::waitUntil(
        [&] { return output.contains(QStringLiteral("typed")) || child.state() == QProcess::NotRunning; }, 120000)
                       && output.contains(QStringLiteral("typed"));
    if (!typed)
        child.kill();
    ASSERT_TRUE(typed) << "the child never typed (exit " << child.exitCode() << "): " << qPrintable(output);
    if (sigterm) {
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    }
    ASSERT_TRUE(child.waitForFinished(60000)) << qPrintable(output);
    output += QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
}

} // namespace

TEST(DialogInputAtExit, AnOpenDialogKeepsWhatWasTypedThroughQuitAndSigterm)
{
    ASSERT_TRUE(registered);
    const struct
    {
        const char *dialog;
        const char *end;
    } cases[] = {{"note", "sigterm"}, {"note", "quit"}, {"comment", "sigterm"}, {"comment", "quit"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.end);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString book = dir.filePath(QStringLiteral("book.zembra"));
        {
            ProjectDatabase db(book);
            test::writeOneChapterBook(db, QStringLiteral("en"), chapterText);
            const qint64 board = db.getOrCreateIdeaMapBoard().id;
            db.createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Harbour"), QString(), 200, 200, 232, 132);
            db.close();
        }

        QProcess child;
        test::startChildInFolder(child, dir.path(), typingRole,
                                 {book, dir.filePath(QStringLiteral("library")),
                                  dir.filePath(QStringLiteral("settings")),
                                  QString::fromLatin1(c.dialog), QString::fromLatin1(c.end)});
        endTypingChild(child, QLatin1String(c.end) == QLatin1String("sigterm"));
        if (HasFatalFailure())
            return;

        if (QLatin1String(c.dialog) == QLatin1String("note")) {
            EXPECT_EQ(storedRows(book, "SELECT title || '|' || body FROM idea_map_cards ORDER BY id"),
                      (QStringList{QStringLiteral("Harbour|"), noteTitle + u'|' + noteBody}));
        } else {
            EXPECT_EQ(storedRows(book, "SELECT body || '|' || anchor_text FROM version_comments"),
                      QStringList{commentBody + u'|' + chapterText});
        }
    }
}

// The comment is made on the list item's word in a section that holds the
// word four times, while the section holds unsaved typing; it is stored on
// the list item however the dialog ends, and stays there through the save of
// the words written before the list afterwards.
TEST(DialogInputAtExit, ACommentOnAWordTheSectionRepeatsIsStoredOnTheSelectedOccurrence)
{
    ASSERT_TRUE(anchorRoleRegistered);
    for (const char *end : {"save", "quit", "sigterm"}) {
        SCOPED_TRACE(end);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString book = dir.filePath(QStringLiteral("book.zembra"));
        {
            ProjectDatabase db(book);
            test::writeOneChapterBook(db, QStringLiteral("ru"), repeatedWordSection);
            db.close();
        }
        QProcess child;
        test::startChildInFolder(child, dir.path(), anchorRole,
                                 {book, dir.filePath(QStringLiteral("library")),
                                  dir.filePath(QStringLiteral("settings")), QString::fromLatin1(end)});
        endTypingChild(child, QLatin1String(end) == QLatin1String("sigterm"));
        if (HasFatalFailure())
            return;

        const QStringList contents = storedRows(book, "SELECT content FROM node_versions WHERE is_current = 1");
        ASSERT_EQ(contents.size(), 1);
        const QString &content = contents.front();
        EXPECT_TRUE(content.startsWith(typedFirst)) << qPrintable(content.left(40));
        EXPECT_EQ(content.contains(typedAfter), QLatin1String(end) == QLatin1String("save"));
        const qsizetype item = content.indexOf(QStringLiteral("- ") + repeatedWord) + 2;
        EXPECT_EQ(storedRows(book, "SELECT body || '|' || anchor_text || '|' || anchor_start || '|' || anchor_end "
                                   "FROM version_comments"),
                  QStringList{QStringLiteral("%1|%2|%3|%4")
                                  .arg(commentBody, repeatedWord)
                                  .arg(item)
                                  .arg(item + repeatedWord.size())});
    }
}
