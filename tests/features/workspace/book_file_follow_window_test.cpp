// The window while its book's file changes under it: a renamed book is saved
// under its new name and the recent books follow; words that can no longer
// reach the book stay in the editor with a message that stays, the user's
// quit asks before they are dropped or offers to keep them in a copy, and the
// window's end keeps them in a copy that the next start names and opens.
#include "workspace_window_fixture.h"

#include "support/recovered_books.h"

#include "features/editor/editor_controller.h"
#include "features/workspace/lifecycle_fixture.h"
#include "l10n/app_localizations.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_dialog_prompts.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/recent_projects_dialog.h"
#include "features/workspace/workspace_startup.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_home_state.h"
#include "l10n/localized_button.h"
#include "session/project_session_controller.h"
#include "session/recovery_copies.h"
#include "support/warning_log.h"
#include "support/scoped_environment.h"
#include "ui_kit/message_bar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <QRegularExpression>

#include <unistd.h>

namespace zembra::test {

namespace {

// The questions as the user reads them, in the interface language.
class RecordingPrompts : public WorkspacePrompts
{
public:
    QCoro::Task<std::optional<int>> choose(UiText title, UiText question, std::vector<PromptAction> actions) override
    {
        shown << title.translated() << question.translated();
        for (const PromptAction &action : actions)
            shown << action.label.translated();
        const std::optional<int> answer = answers.empty() ? std::nullopt : std::optional<int>(answers.front());
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }

    std::deque<int> answers;
    QStringList shown;
};

// The interface in Russian for as long as it lives.
class RussianInterface
{
public:
    RussianInterface() { LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru"))); }
    ~RussianInterface() { LocalizationScope::instance().setLocalizations(AppLocalizations()); }
    RussianInterface(const RussianInterface &) = delete;
    RussianInterface &operator=(const RussianInterface &) = delete;
};

// The Latin words of a text but the names it carries (paths, a computer,
// a user, the product).
QStringList englishWordsIn(QString text, const QStringList &names)
{
    for (const QString &name : names)
        text.remove(name);
    text.remove(QStringLiteral("Zembra"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured();
    return words;
}

} // namespace

TEST_F(WorkspaceWindowTest, ARenamedBookIsSavedUnderItsNewNameAndTheRecentBooksFollowIt)
{
    const QString path = makeBook(QStringLiteral("Before"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    const QString renamed = files.pathOf(QStringLiteral("After"));
    ASSERT_TRUE(QFile::rename(path, renamed));

    state.services().editorController().contentController().setText(QStringLiteral("Written after the rename"));
    awaitTask(state.controllers().navigation().saveCurrentNode(true));
    settle();

    EXPECT_TRUE(state.services().editorController().isSaved());
    EXPECT_EQ(storedContent(QStringLiteral("After"), QStringLiteral("One")), QStringLiteral("Written after the rename"));
    EXPECT_FALSE(QFile::exists(path));
    const QString canonical = QFileInfo(renamed).canonicalFilePath();
    EXPECT_EQ(state.services().projectSession().projectPath(), canonical);
    QStringList recent;
    for (const LibraryProject &project : state.controllers().startup().recentProjects())
        recent << project.filePath;
    EXPECT_TRUE(recent.contains(canonical)) << qPrintable(recent.join(u' '));
    EXPECT_FALSE(recent.contains(path)) << qPrintable(recent.join(u' '));
    EXPECT_TRUE(messages.contains(
        QStringLiteral("The book's file was renamed or moved; Zembra now saves it at ") + canonical))
        << qPrintable(messages.join(u'\n'));
}

// A book renamed to a name without the project extension is followed there
// and listed under that name; at the next start it opens from the recent
// books like any other, and its unsaved question names it.
TEST_F(WorkspaceWindowTest, ABookFollowedToANameWithoutTheExtensionOpensFromTheRecentBooks)
{
    const QString path = makeBook(QStringLiteral("Draft"));
    const QString renamed = QFileInfo(path).dir().filePath(QStringLiteral("Draft"));
    QString followed;
    {
        auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        ASSERT_TRUE(QFile::rename(path, renamed));
        state.services().editorController().contentController().setText(QStringLiteral("Written after the rename"));
        awaitTask(state.controllers().navigation().saveCurrentNode(true));
        settle();
        followed = QFileInfo(renamed).canonicalFilePath();
        ASSERT_EQ(state.services().projectSession().projectPath(), followed);
    }

    auto next = showWindow({.initialProjectPath = makeBook(QStringLiteral("Other"))}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = next->state();
    state.services().editorController().contentController().setText(QStringLiteral("Typed in the other book"));
    LibraryPane *library = next->libraryPane();
    QTest::mouseClick(library->currentBookButton(), Qt::LeftButton);
    RecentProjectsDialog *dialog = library->recentProjectsDialog();
    ASSERT_TRUE(dialog);
    int row = -1;
    for (size_t i = 0; i < dialog->projects().size(); ++i) {
        if (dialog->projects()[i].filePath == followed)
            row = int(i);
    }
    ASSERT_GE(row, 0) << "not among the recent books: " << followed.toStdString();
    messages.clear();
    prompts.answers = {2};
    dialog->list()->setCurrentRow(row);
    QTest::keyClick(dialog->list(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return state.services().projectSession().projectPath() == followed; }))
        << qPrintable(messages.join(u'\n'));
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Save the current chapter before opening ") + followed
                                             + QStringLiteral("?")});
    EXPECT_EQ(state.services().editorController().contentController().text(),
              QStringLiteral("Written after the rename"));
}

TEST_F(WorkspaceWindowTest, WordsThatCannotReachTheBookStayAskBeforeAQuitAndGoToACopyTheNextStartNames)
{
    const QString path = makeBook(QStringLiteral("Lost"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();

    // The book is deleted and another file takes its name: it cannot be
    // written back there.
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another file");
    }
    editor.contentController().setText(QStringLiteral("Words with nowhere to go"));
    // The autosave fails as the save command does: the message stays.
    awaitTask(state.controllers().navigation().saveCurrentNode(false));
    settle();
    MessageBar *bar = home->messageBar();
    EXPECT_TRUE(bar->showsLastingMessage());
    // Shown once the passing message of the opening has gone, and it stays.
    EXPECT_TRUE(waitUntil([&] { return bar->text().startsWith(QStringLiteral("Save failed: The book's file was deleted")); }))
        << qPrintable(bar->text());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(editor.isSaved());
    EXPECT_EQ(editor.contentController().text(), QStringLiteral("Words with nowhere to go"));

    // The user's quit asks, and Cancel keeps the window and the words.
    prompts.answers = {int(UnsavedWordsAnswer::cancel)};
    EXPECT_FALSE(awaitTask(state.confirmQuit()));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Unsaved words")});
    EXPECT_EQ(editor.contentController().text(), QStringLiteral("Words with nowhere to go"));

    // The window's end keeps them in a copy.
    home.reset();
    const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), QStringLiteral("Words with nowhere to go"));
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another file"));

    // The next start names the copy, in a message that stays.
    auto next = showWindow({.initialProjectPath = makeBook(QStringLiteral("Next"))}, environment(), QSize(1400, 900));
    EXPECT_TRUE(next->messageBar()->showsLastingMessage());
    EXPECT_TRUE(waitUntil([&] { return next->messageBar()->text().contains(QFileInfo(copies.front()).fileName()); }))
        << qPrintable(next->messageBar()->text());
}

TEST_F(WorkspaceWindowTest, AQuitWithoutTheWordsThatCannotBeSavedLeavesNoCopy)
{
    const QString path = makeBook(QStringLiteral("Dropped"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the book was
    state.services().editorController().contentController().setText(QStringLiteral("Dropped words"));

    prompts.answers = {int(UnsavedWordsAnswer::quitWithoutSaving)};
    EXPECT_TRUE(awaitTask(state.confirmQuit()));
    home.reset();
    EXPECT_TRUE(recoveryCopies(libraryFolder.libraryPath()).isEmpty());
}

TEST_F(WorkspaceWindowTest, TheQuitQuestionOffersFirstToKeepTheWordsInACopyAndOpensOnCancel)
{
    const std::vector<PromptAction> actions = unsavedWordsQuestionActions();
    std::optional<int> chosen;
    const std::unique_ptr<QDialog> dialog(WorkspaceDialogPrompts::createChoiceDialog(
        nullptr, unsavedWordsQuestionTitle(), unsavedWordsQuestionText(), actions, chosen));
    // The answers as they stand in the row, the main (filled) one last.
    QStringList row;
    QStringList filled;
    QStringList focused;
    for (const LocalizedButton *button : dialog->findChildren<LocalizedButton *>()) {
        row << button->englishText();
        if (button->kind() == ButtonKind::filled)
            filled << button->englishText();
        if (button->isDefault())
            focused << button->englishText();
    }
    EXPECT_EQ(row, (QStringList{QStringLiteral("Quit without saving"), QStringLiteral("Cancel"),
                                QStringLiteral("Keep in a recovery copy and quit")}));
    EXPECT_EQ(filled, QStringList{QStringLiteral("Keep in a recovery copy and quit")});
    // Enter or Space from a user still typing neither quits nor drops.
    EXPECT_EQ(focused, QStringList{QStringLiteral("Cancel")});
    dialog->show();
    auto *cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("PromptAction_Cancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(dialog->focusWidget(), cancel);
    EXPECT_TRUE(unsavedWordsQuestionText().english().contains(QStringLiteral("recovery copy")));
}

TEST_F(WorkspaceWindowTest, KeepingTheWordsInACopyQuitsAndTheNextStartNamesTheCopyAndOpensIt)
{
    const QString path = makeBook(QStringLiteral("Kept"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the book was
    state.services().editorController().contentController().setText(QStringLiteral("Words to keep"));

    // The answer does what an end that cannot ask does, and the quit goes on.
    prompts.answers = {int(UnsavedWordsAnswer::keepInCopy)};
    EXPECT_TRUE(awaitTask(state.confirmQuit()));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Unsaved words")});
    EXPECT_TRUE(state.services().editorController().isSaved());
    home.reset();
    const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
    ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
    EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), QStringLiteral("Words to keep"));

    // An end killed while it wrote another copy left its unfinished file.
    const QDir recovered = QFileInfo(copies.front()).dir();
    const QStringList unfinished = {recovered.filePath(QStringLiteral(".Kept-0123456789abcdef.zembra-new")),
                                    recovered.filePath(QStringLiteral(".Kept-0123456789abcdef.zembra-new-journal"))};
    for (const QString &file : unfinished) {
        QFile leftover(file);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("SQLite format 3");
    }

    // The next start removes that, names the copy, and opens it on Open.
    auto next = showWindow({.initialProjectPath = makeBook(QStringLiteral("Next"))}, environment(), QSize(1400, 900));
    for (const QString &file : unfinished)
        EXPECT_FALSE(QFileInfo::exists(file)) << qPrintable(file);
    MessageBar *bar = next->messageBar();
    ASSERT_TRUE(bar->showsLastingMessage());
    ASSERT_TRUE(waitUntil([&] { return bar->text().contains(copies.front()); })) << qPrintable(bar->text());
    auto *open = bar->findChild<LocalizedButton *>(QStringLiteral("MessageBarAction"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->englishText(), QStringLiteral("Open"));
    open->click();
    ProjectSessionController &session = next->state().services().projectSession();
    ASSERT_TRUE(waitUntil([&] { return session.projectPath() == QFileInfo(copies.front()).canonicalFilePath(); }))
        << qPrintable(session.projectPath().value_or(QString()));
    settle();
    EXPECT_EQ(next->state().services().editorController().contentController().text(), QStringLiteral("Words to keep"));
    EXPECT_FALSE(bar->showsLastingMessage());
}

// A section read while another user's journal lies beside the book: the
// message names the journal, as the save's does, in either language.
TEST_F(WorkspaceWindowTest, ASectionReadBesideAnotherUsersJournalNamesTheJournal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const QString path = makeBook(QStringLiteral("Shared"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    const QString journal = QFileInfo(path).canonicalFilePath() + QStringLiteral("-journal");
    writeBytes(journal, "another user's journal");
    ASSERT_EQ(::lchown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
    const qint64 two = nodeId(*home, QStringLiteral("Two"));

    messages.clear();
    awaitTask(home->state().controllers().navigation().selectNode(two));
    settle();
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u'\n'));
    EXPECT_EQ(messages.front(), QStringLiteral("Chapter version could not be loaded: The book was not read or saved "
                                               "because of ")
                                    + journal
                                    + QStringLiteral(": a link, a folder, a special file or another user's file "
                                                     "beside it. Remove it or move it away, then try again."));
    {
        const RussianInterface russian;
        messages.clear();
        awaitTask(home->state().controllers().navigation().selectNode(two));
        settle();
        ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u'\n'));
        EXPECT_TRUE(messages.front().contains(journal)) << qPrintable(messages.front());
        EXPECT_TRUE(englishWordsIn(messages.front(), {journal}).isEmpty()) << qPrintable(messages.front());
    }
    // Once it is gone, the section opens.
    ASSERT_TRUE(QFile::remove(journal));
    awaitTask(home->state().controllers().navigation().selectNode(two));
    settle();
    EXPECT_EQ(home->state().services().projectSession().selectedNodeId(), two);
}

TEST_F(WorkspaceWindowTest, AKeepNoCopyCanTakeSaysSoAndTheWindowStaysWithTheWords)
{
    // The copies' folder cannot be made: a file has its name.
    ASSERT_TRUE(QDir().mkpath(libraryFolder.libraryPath()));
    const QString blocker = QDir(libraryFolder.libraryPath()).filePath(QStringLiteral("Recovered"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = makeBook(QStringLiteral("Nowhere"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    EditorController &editor = state.services().editorController();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    editor.contentController().setText(QStringLiteral("Words with no copy"));

    prompts.answers = {int(UnsavedWordsAnswer::keepInCopy)};
    {
        const WarningLog log;
        EXPECT_FALSE(awaitTask(state.confirmQuit()));
        // The words are still in the window: nothing says they are lost.
        for (const QString &line : log.critical + log.warnings)
            EXPECT_FALSE(line.contains(QStringLiteral("lost"))) << qPrintable(line);
    }
    EXPECT_FALSE(editor.isSaved());
    EXPECT_EQ(editor.contentController().text(), QStringLiteral("Words with no copy"));
    // Said until closed, naming the folder and the reason in words: a file
    // stands where the folder belongs.
    const QString folder = recovery_copies::folder(libraryFolder.libraryPath());
    ASSERT_EQ(lastingMessages.size(), 1) << qPrintable(messages.join(u'\n'));
    EXPECT_EQ(lastingMessages.front(),
              QStringLiteral("The words could not be kept in a recovery copy either (in the folder ") + folder
                  + QStringLiteral("); Zembra stays open with them: a file stands where a folder of its path "
                                   "belongs"));
    EXPECT_EQ(home->messageBar()->text(), lastingMessages.front());
    EXPECT_TRUE(recoveryCopies(libraryFolder.libraryPath()).isEmpty());

    // In Russian, the reason too is in the interface language.
    {
        const RussianInterface russian;
        messages.clear();
        prompts.answers = {int(UnsavedWordsAnswer::keepInCopy)};
        EXPECT_FALSE(awaitTask(state.confirmQuit()));
        ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u'\n'));
        EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Текст не удалось сохранить и в копии"))) << qPrintable(messages.front());
        EXPECT_TRUE(messages.front().contains(folder)) << qPrintable(messages.front());
        const QString reason = messages.front().section(QStringLiteral(": "), 1);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")))) << qPrintable(reason);
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[0-9]")))) << qPrintable(reason);
        // The second failure replaces the first message in the bar.
        EXPECT_EQ(home->messageBar()->text(), messages.front());
    }

    // Once a copy can be made again, the window's end keeps them.
    ASSERT_TRUE(QFile::remove(blocker));
    home.reset();
    const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), QStringLiteral("Words with no copy"));
}

// The ways a book's file goes from its place while the window shows it and
// nothing is typed: the book is to come back there.
struct BookTakenAway
{
    const char *name;
    std::function<void(const QString &path, const QString &trash)> takeAway;
};

const BookTakenAway booksTakenAway[] = {
    {"deleted", [](const QString &path, const QString &) { ASSERT_TRUE(QFile::remove(path)); }},
    {"sent to the Trash",
     [](const QString &path, const QString &trash) {
         ASSERT_TRUE(QDir().mkpath(trash));
         ASSERT_TRUE(QFile::rename(path, QDir(trash).filePath(QFileInfo(path).fileName())));
     }},
};

// The words saved in a book taken away while nothing uses it afterwards:
// an idle window writes the book back at its place by itself and says so,
// so that a crash then loses nothing, and the window's end does so at the
// latest, with nothing typed.
TEST_F(WorkspaceWindowTest, ABookTakenAwayWhileTheWindowIsIdleIsWrittenBackAtItsPlace)
{
    test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME");
    dataHome.set(QFile::encodeName(QDir(libraryFolder.path()).filePath(QStringLiteral("data"))));
    const QString trash = QDir(libraryFolder.path()).filePath(QStringLiteral("data/Trash/files"));
    for (const BookTakenAway &way : booksTakenAway) {
        SCOPED_TRACE(way.name);
        const QString name = QStringLiteral("Idle %1").arg(QString::fromLatin1(way.name));
        const QString path = makeBook(name);
        auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        state.services().editorController().contentController().setText(QStringLiteral("The saved word"));
        awaitTask(state.controllers().navigation().saveCurrentNode(true));
        ASSERT_EQ(storedContent(name, QStringLiteral("One")), QStringLiteral("The saved word"));

        way.takeAway(path, trash);
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); })) << "the book was not written back";
        EXPECT_EQ(storedContent(name, QStringLiteral("One")), QStringLiteral("The saved word"));
        EXPECT_TRUE(waitUntil([&] {
            return home->messageBar()->showsLastingMessage()
                   && home->messageBar()->text().contains(QStringLiteral("Zembra wrote it back at ") + path);
        })) << qPrintable(home->messageBar()->text());
        EXPECT_EQ(state.services().projectSession().projectPath(), path);
    }
}

TEST_F(WorkspaceWindowTest, TheWindowsEndWritesBackABookTakenAwayWithNothingTyped)
{
    test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME");
    dataHome.set(QFile::encodeName(QDir(libraryFolder.path()).filePath(QStringLiteral("data"))));
    const QString trash = QDir(libraryFolder.path()).filePath(QStringLiteral("data/Trash/files"));
    for (const BookTakenAway &way : booksTakenAway) {
        SCOPED_TRACE(way.name);
        const QString name = QStringLiteral("Ending %1").arg(QString::fromLatin1(way.name));
        const QString path = makeBook(name);
        auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        state.services().editorController().contentController().setText(QStringLiteral("The saved word"));
        awaitTask(state.controllers().navigation().saveCurrentNode(true));
        ASSERT_TRUE(state.services().editorController().isSaved());

        // Taken away and the window goes before the event loop turns again.
        way.takeAway(path, trash);
        home.reset();

        ASSERT_TRUE(QFileInfo::exists(path)) << "the book is at no place";
        EXPECT_EQ(storedContent(name, QStringLiteral("One")), QStringLiteral("The saved word"));
        EXPECT_TRUE(recoveryCopies(libraryFolder.libraryPath()).isEmpty());
    }

    // A book that cannot come back to its place (its folder is gone) is kept
    // in a recovery copy, as unsaved words are.
    const QDir root = QFileInfo(files.pathOf(QStringLiteral("any"))).dir();
    ASSERT_TRUE(root.mkpath(QStringLiteral("Shelf")));
    const QString path = root.filePath(QStringLiteral("Shelf/Shelved.zembra"));
    ASSERT_TRUE(QFile::rename(makeBook(QStringLiteral("Shelved")), path));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    home->state().services().editorController().contentController().setText(QStringLiteral("Kept word"));
    awaitTask(home->state().controllers().navigation().saveCurrentNode(true));
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("Shelf"))).removeRecursively());
    home.reset();
    const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), QStringLiteral("Kept word"));
}

// Every message of a book's file that changed under the window, of a
// claim on a book and of books handed over, with the reasons inside them:
// in Russian they show no English word, only the names they carry.
TEST_F(WorkspaceWindowTest, TheMessagesOfABooksFileItsClaimAndHandedOverBooksAreInTheInterfaceLanguage)
{
    const RussianInterface russian;
    RecordingPrompts asking;
    ZembraHomeEnvironment env = environment();
    env.prompts = &asking;
    const QDir root = QFileInfo(files.pathOf(QStringLiteral("any"))).dir();
    QStringList names;
    // What the window says: its passing messages and the one that stays.
    const auto said = [this](ZembraHome &home) {
        QStringList texts = messages;
        texts << home.messageBar()->text();
        return texts;
    };
    QStringList texts;

    {
        SCOPED_TRACE("renamed");
        const QString path = makeBook(QStringLiteral("Before"));
        auto home = showWindow({.initialProjectPath = path}, env, QSize(1400, 900));
        const QString renamed = files.pathOf(QStringLiteral("After"));
        ASSERT_TRUE(QFile::rename(path, renamed));
        home->state().services().editorController().contentController().setText(QStringLiteral("Moved words"));
        awaitTask(home->state().controllers().navigation().saveCurrentNode(false));
        settle();
        names << QFileInfo(renamed).canonicalFilePath();
        ASSERT_TRUE(waitUntil([&] { return messages.join(u'\n').contains(QStringLiteral("After")); }));
        texts << said(*home);
    }
    {
        SCOPED_TRACE("written back");
        const QString path = makeBook(QStringLiteral("Deleted"));
        auto home = showWindow({.initialProjectPath = path}, env, QSize(1400, 900));
        ASSERT_TRUE(QFile::remove(path));
        home->state().services().editorController().contentController().setText(QStringLiteral("Back again"));
        awaitTask(home->state().controllers().navigation().saveCurrentNode(false));
        ASSERT_TRUE(waitUntil([&] { return home->messageBar()->text().contains(path); }));
        names << path;
        texts << said(*home);
    }
    {
        SCOPED_TRACE("a backup of a book that cannot be written back");
        const QString path = makeBook(QStringLiteral("Unbacked"));
        auto home = showWindow({.initialProjectPath = path}, env, QSize(1400, 900));
        ASSERT_TRUE(QFile::remove(path));
        writeBytes(path, "another file");
        messages.clear();
        awaitTask(home->state().controllers().projectCommands().backupProject(true));
        settle();
        ASSERT_TRUE(waitUntil([&] { return messages.join(u'\n').contains(path); })) << qPrintable(messages.join(u'\n'));
        names << path;
        texts << said(*home);
    }
    {
        SCOPED_TRACE("its folder gone, then the quit and the recovery copy");
        ASSERT_TRUE(root.mkpath(QStringLiteral("Shelf")));
        const QString made = makeBook(QStringLiteral("Shelved"));
        const QString path = root.filePath(QStringLiteral("Shelf/Shelved.zembra"));
        ASSERT_TRUE(QFile::rename(made, path));
        auto home = showWindow({.initialProjectPath = path}, env, QSize(1400, 900));
        ASSERT_TRUE(QDir(root.filePath(QStringLiteral("Shelf"))).removeRecursively());
        home->state().services().editorController().contentController().setText(QStringLiteral("Nowhere to go"));
        awaitTask(home->state().controllers().navigation().saveCurrentNode(false));
        ASSERT_TRUE(waitUntil([&] { return home->messageBar()->text().contains(path); }));
        names << path;
        texts << said(*home);
        asking.answers = {int(UnsavedWordsAnswer::cancel)};
        EXPECT_FALSE(awaitTask(home->state().confirmQuit()));
        home.reset();
        // (The book whose name another file took was kept in a copy too, as
        // its window ended.)
        const QStringList copies = recoveryCopies(libraryFolder.libraryPath()).filter(QStringLiteral("/Shelved"));
        ASSERT_EQ(copies.size(), 1);
        names << recoveryCopies(libraryFolder.libraryPath());
        auto next = showWindow({.initialProjectPath = makeBook(QStringLiteral("Next"))}, env, QSize(1400, 900));
        ASSERT_TRUE(waitUntil([&] { return next->messageBar()->text().contains(copies.front()); }));
        texts << said(*next);

        SCOPED_TRACE("claims and handed-over books");
        // A claim left on a shared folder by another computer: asked, then
        // answered with Cancel.
        const QString shared = makeBook(QStringLiteral("Shared"));
        writeBytes(ProjectFileClaim::lockFilePath(shared),
                   claimFileText({{"host", "writers-laptop"},
                                  {"machine", "0123456789abcdef0123456789abcdef"},
                                  {"since", "2026-03-01T09:30:00Z"}}));
        names << QStringLiteral("writers-laptop") << QFileInfo(ProjectFileClaim::lockFilePath(shared)).fileName();
        asking.answers = {0};
        awaitTask(next->state().controllers().navigation().openProjectPath(shared));
        // A book another user of this computer has open.
        const QString held = makeBook(QStringLiteral("Held"));
        writeBytes(ProjectFileClaim::lockFilePath(held),
                   claimFileText({{"uid", QByteArray::number(::getuid() + 1)},
                                  {"user", "mara"},
                                  {"host", QSysInfo::machineHostName().toUtf8()},
                                  {"machine", QSysInfo::machineUniqueId()}}));
        names << QStringLiteral("mara");
        {
            const HeldClaimLock lock(held);
            awaitTask(next->state().controllers().navigation().openProjectPath(held));
        }
        // Handed over: a path that is not there and one that is no book,
        // with others of the same start.
        const QString missing = root.filePath(QStringLiteral("missing.zembra"));
        const QString notABook = root.filePath(QStringLiteral("notes.txt"));
        writeBytes(notABook, "plain notes");
        const QStringList others{root.filePath(QStringLiteral("second.zembra"))};
        names << missing << notABook << others;
        awaitTask(next->state().controllers().navigation().openExternalProjectPath(missing, others));
        awaitTask(next->state().controllers().navigation().openExternalProjectPath(notABook, {}));
        settle();
        texts << said(*next);
    }
    texts << asking.shown;
    // Every kind of message was said.
    ASSERT_GE(texts.size(), 12);
    for (const QString &text : std::as_const(texts)) {
        if (text.isEmpty())
            continue;
        const QStringList english = englishWordsIn(text, names);
        EXPECT_TRUE(english.isEmpty()) << qPrintable(text) << "\n  shows " << qPrintable(english.join(u' '));
    }
}

} // namespace zembra::test
