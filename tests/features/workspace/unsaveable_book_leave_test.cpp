// Leaving a section or a book whose words cannot be saved into it (its
// folder gone, another file at its name, a journal of another user beside
// it): the question never offers a Save that cannot save. It offers to keep
// the words in a recovery copy, its main answer and the one it opens on,
// beside Discard and Cancel; keeping them writes the book with the words
// into a copy the window goes on in and names, and the leave goes on.
#include "workspace_window_fixture.h"

#include "support/recovered_books.h"

#include "data/util/errors.h"
#include "session/workspace_save_registry.h"

#include "features/workspace/workspace_dialog_prompts.h"
#include "l10n/localized_button.h"
#include "ui_kit/message_bar.h"

#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>

#include <unistd.h>

namespace zembra::test {

namespace {

const QString kTyped = QStringLiteral("Words the book cannot take");

// Each question with the answers it offered, as written in the code.
class OfferRecordingPrompts : public WorkspacePrompts
{
public:
    QCoro::Task<std::optional<int>> choose(UiText title, UiText question, std::vector<PromptAction> actions) override
    {
        titles << title.english();
        texts << question.english();
        QStringList labels;
        for (const PromptAction &action : actions)
            labels << action.label.english();
        offered << labels;
        lastActions = actions;
        const std::optional<int> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }

    std::deque<std::optional<int>> answers;
    QStringList titles;
    QStringList texts;
    QList<QStringList> offered;
    std::vector<PromptAction> lastActions;
};

const QStringList kUnsaveableAnswers = {QStringLiteral("Discard"), QStringLiteral("Cancel"),
                                        QStringLiteral("Keep in a recovery copy")};

class UnsaveableBookLeaveTest : public WorkspaceWindowTest
{
protected:
    // A book of three chapters in a folder of its own.
    QString bookInItsOwnFolder(const QString &name)
    {
        const QString made = makeBook(name);
        const QString folder = QFileInfo(made).dir().filePath(name + QStringLiteral(" folder"));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QFileInfo(made).fileName());
        EXPECT_TRUE(QFile::rename(made, path));
        return path;
    }

    ZembraHomeEnvironment recordingEnvironment()
    {
        ZembraHomeEnvironment env = environment();
        env.prompts = &offers;
        return env;
    }

    OfferRecordingPrompts offers;
};

struct Unsaveable
{
    const char *name;
    std::function<void(const QString &book)> make;
    // A few words of the reason the question gives.
    QString reason;
};

const Unsaveable kUnsaveable[] = {
    {"its folder gone", [](const QString &book) { ASSERT_TRUE(QFileInfo(book).dir().removeRecursively()); },
     QStringLiteral("its folder no longer exists")},
    {"another file at its name",
     [](const QString &book) {
         ASSERT_TRUE(QFile::remove(book));
         QFile other(book);
         ASSERT_TRUE(other.open(QIODevice::WriteOnly));
         other.write("another file");
     },
     QStringLiteral("another file has that name now")},
    {"a journal of another user beside it",
     [](const QString &book) {
         const QString journal = book + QStringLiteral("-journal");
         QFile file(journal);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("not the program's journal");
         file.close();
         ASSERT_EQ(::lchown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
     },
     QStringLiteral("-journal")},
};

} // namespace

TEST_F(UnsaveableBookLeaveTest, KeepingTheWordsInARecoveryCopyLetsTheSwitchGoOnInTheCopy)
{
    for (const Unsaveable &c : kUnsaveable) {
        SCOPED_TRACE(c.name);
        offers = OfferRecordingPrompts{};
        for (const QString &copy : recoveryCopies(libraryFolder.libraryPath()))
            QFile::remove(copy);
        const QString path = bookInItsOwnFolder(QStringLiteral("Book %1").arg(int(&c - kUnsaveable)));
        auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        EditorController &editor = state.services().editorController();
        c.make(path);
        editor.contentController().setText(kTyped);

        offers.answers = {2};
        select(*home, QStringLiteral("Two"));

        ASSERT_EQ(offers.offered.size(), 1);
        EXPECT_EQ(offers.titles, QStringList{QStringLiteral("Unsaved changes")});
        EXPECT_EQ(offers.offered.front(), kUnsaveableAnswers);
        EXPECT_TRUE(offers.texts.front().contains(c.reason)) << qPrintable(offers.texts.front());
        EXPECT_TRUE(offers.texts.front().contains(QStringLiteral("recovery copy"))) << qPrintable(offers.texts.front());

        // The words are in a copy the window now works in, and the switch
        // went on there.
        const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
        ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
        EXPECT_EQ(QFileInfo(state.services().projectSession().projectPath().value_or(QString())).canonicalFilePath(),
                  QFileInfo(copies.front()).canonicalFilePath());
        EXPECT_EQ(state.services().projectSession().selectedNode()->title, QStringLiteral("Two"));
        EXPECT_TRUE(editor.isSaved());
        EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), kTyped);
        EXPECT_TRUE(waitUntil([&] { return home->messageBar()->text().contains(copies.front()); }))
            << qPrintable(home->messageBar()->text());
        EXPECT_TRUE(home->messageBar()->showsLastingMessage());
        // What is typed next is saved into the copy.
        editor.contentController().setText(QStringLiteral("Typed in the copy"));
        awaitTask(state.controllers().navigation().saveCurrentNode(true));
        EXPECT_TRUE(editor.isSaved());
        EXPECT_EQ(chapterText(copies.front(), QStringLiteral("Two")), QStringLiteral("Typed in the copy"));
    }
}

// Asked before another book opens (a book that cannot be saved cannot be
// read either, so a section of it would not load after a Discard). Only the
// words go with a Discard: the book, whose file is gone, is kept in a copy.
TEST_F(UnsaveableBookLeaveTest, DiscardDropsTheWordsButKeepsTheBookInACopyAndCancelKeepsBoth)
{
    const struct
    {
        const char *name;
        std::optional<int> answer;
        bool otherOpens;
    } cases[] = {
        {"Discard", 0, true},
        {"Cancel", 1, false},
        {"the question closed", std::nullopt, false},
    };
    const QString other = makeBook(QStringLiteral("Other"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        offers = OfferRecordingPrompts{};
        // The end of the window before kept what it still held.
        for (const QString &copy : recoveryCopies(libraryFolder.libraryPath()))
            QFile::remove(copy);
        const QString path = bookInItsOwnFolder(QStringLiteral("Dropped %1").arg(int(&c - cases)));
        auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        EditorController &editor = state.services().editorController();
        kUnsaveable[0].make(path);
        editor.contentController().setText(kTyped);

        offers.answers = {c.answer};
        awaitTask(state.controllers().navigation().openExternalProjectPath(other));
        settle();

        ASSERT_EQ(offers.offered.size(), 1);
        EXPECT_EQ(offers.offered.front(), kUnsaveableAnswers);
        EXPECT_EQ(state.services().projectSession().projectPath(),
                  c.otherOpens ? QFileInfo(other).canonicalFilePath() : QFileInfo(path).absoluteFilePath());
        if (!c.otherOpens) {
            EXPECT_EQ(editor.contentController().text(), kTyped);
            EXPECT_TRUE(recoveryCopies(libraryFolder.libraryPath()).isEmpty());
        } else {
            // The words are dropped, not the book: its file cannot be
            // written back, so the book as last saved is kept in a copy.
            const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
            ASSERT_EQ(copies.size(), 1);
            EXPECT_NE(chapterText(copies.front(), QStringLiteral("One")), kTyped);
        }
    }
}

TEST_F(UnsaveableBookLeaveTest, OpeningAnotherBookKeepsTheWordsInACopyAndOpensIt)
{
    const QString path = bookInItsOwnFolder(QStringLiteral("Left"));
    const QString other = makeBook(QStringLiteral("Other"));
    auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    kUnsaveable[1].make(path);
    state.services().editorController().contentController().setText(kTyped);

    offers.answers = {2};
    awaitTask(state.controllers().navigation().openExternalProjectPath(other));
    settle();

    ASSERT_EQ(offers.offered.size(), 1);
    EXPECT_EQ(offers.offered.front(), kUnsaveableAnswers);
    // The question still names the book about to open, beside the reason.
    EXPECT_TRUE(offers.texts.front().contains(QFileInfo(other).fileName())) << qPrintable(offers.texts.front());
    EXPECT_TRUE(offers.texts.front().contains(kUnsaveable[1].reason)) << qPrintable(offers.texts.front());
    EXPECT_EQ(state.services().projectSession().projectPath(), QFileInfo(other).canonicalFilePath());
    const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), kTyped);
    // Named until read, with an Open of the copy.
    EXPECT_TRUE(lastingMessages.filter(copies.front()).size() == 1) << qPrintable(lastingMessages.join(u'\n'));
}

TEST_F(UnsaveableBookLeaveTest, TheQuestionOpensOnKeepingTheWordsNeverOnDiscard)
{
    const QString path = bookInItsOwnFolder(QStringLiteral("Focus"));
    auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
    kUnsaveable[0].make(path);
    home->state().services().editorController().contentController().setText(kTyped);
    offers.answers = {1};
    select(*home, QStringLiteral("Two"));
    ASSERT_EQ(offers.lastActions.size(), 3u);

    std::optional<int> chosen;
    const std::unique_ptr<QDialog> dialog(WorkspaceDialogPrompts::createChoiceDialog(
        nullptr, UiText(offers.titles.front()), UiText(offers.texts.front()), offers.lastActions, chosen));
    QStringList filled;
    QStringList focused;
    for (const LocalizedButton *button : dialog->findChildren<LocalizedButton *>()) {
        if (button->kind() == ButtonKind::filled)
            filled << button->englishText();
        if (button->isDefault())
            focused << button->englishText();
    }
    EXPECT_EQ(filled, QStringList{QStringLiteral("Keep in a recovery copy")});
    EXPECT_EQ(focused, QStringList{QStringLiteral("Keep in a recovery copy")});
}

TEST_F(UnsaveableBookLeaveTest, ABookThatCanBeSavedIsStillAskedToSave)
{
    const QString path = bookInItsOwnFolder(QStringLiteral("Fine"));
    auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
    home->state().services().editorController().contentController().setText(kTyped);
    offers.answers = {2};
    select(*home, QStringLiteral("Two"));
    ASSERT_EQ(offers.offered.size(), 1);
    EXPECT_EQ(offers.offered.front(),
              (QStringList{QStringLiteral("Discard"), QStringLiteral("Cancel"), QStringLiteral("Save")}));
    EXPECT_EQ(chapterText(path, QStringLiteral("One")), kTyped);
    EXPECT_TRUE(recoveryCopies(libraryFolder.libraryPath()).isEmpty());
}

// A save the checks before the question could not foresee (here the book
// itself refuses the write) fails: the user is not left with a Save that did
// nothing, the question comes again offering the recovery copy.
TEST_F(UnsaveableBookLeaveTest, ASaveThatFailsAsksAgainOfferingTheRecoveryCopy)
{
    const QString path = bookInItsOwnFolder(QStringLiteral("Refusing"));
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("CREATE TRIGGER refuse_writes BEFORE UPDATE ON node_versions "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
    EditorController &editor = home->state().services().editorController();
    const QString stored = editor.contentController().text();
    editor.contentController().setText(kTyped);

    offers.answers = {2, 0};
    select(*home, QStringLiteral("Two"));

    ASSERT_EQ(offers.offered.size(), 2);
    EXPECT_EQ(offers.offered[0],
              (QStringList{QStringLiteral("Discard"), QStringLiteral("Cancel"), QStringLiteral("Save")}));
    EXPECT_EQ(offers.offered[1], kUnsaveableAnswers);
    EXPECT_TRUE(offers.texts[1].contains(QStringLiteral("refused"))) << qPrintable(offers.texts[1]);
    // Discarded there: the switch went on, and nothing was written.
    EXPECT_EQ(home->state().services().projectSession().selectedNode()->title, QStringLiteral("Two"));
    EXPECT_EQ(chapterText(path, QStringLiteral("One")), stored);
    EXPECT_TRUE(recoveryCopies(libraryFolder.libraryPath()).isEmpty());
}

// A book whose file went with nothing unsaved in the window and cannot be
// written back (its folder gone, its name taken) lives only in the window's
// connection: another book opening would close it and drop the book. It is
// kept in a recovery copy first, as at the end, and the copy is named.
TEST_F(UnsaveableBookLeaveTest, ABookWhoseFileCannotBeWrittenBackIsKeptInACopyWhenAnotherOpens)
{
    const QString other = makeBook(QStringLiteral("Other"));
    for (const Unsaveable &c : {kUnsaveable[0], kUnsaveable[1]}) {
        SCOPED_TRACE(c.name);
        offers = OfferRecordingPrompts{};
        lastingMessages.clear();
        for (const QString &copy : recoveryCopies(libraryFolder.libraryPath()))
            QFile::remove(copy);
        const QString path = bookInItsOwnFolder(QStringLiteral("Lost %1").arg(c.name));
        auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
        WorkspaceWindowState &state = home->state();
        EditorController &editor = state.services().editorController();
        editor.contentController().setText(QStringLiteral("Saved before the file went"));
        awaitTask(state.controllers().navigation().saveCurrentNode(false));
        ASSERT_TRUE(editor.isSaved());
        c.make(path);

        awaitTask(state.controllers().navigation().openExternalProjectPath(other));
        settle();

        // Nothing unsaved: nothing asked.
        EXPECT_TRUE(offers.offered.isEmpty());
        EXPECT_EQ(state.services().projectSession().projectPath(), QFileInfo(other).canonicalFilePath());
        const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
        ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
        EXPECT_EQ(chapterText(copies.front(), QStringLiteral("One")), QStringLiteral("Saved before the file went"));
        EXPECT_EQ(lastingMessages.filter(copies.front()).size(), 1) << qPrintable(lastingMessages.join(u'\n'));
    }
}

// What another screen holds and the book refuses for good (not a reader's
// short wait) is not dropped with the book, nor does it keep the book open
// for ever: the book goes on in a recovery copy that takes it, named, and the
// other book opens.
TEST_F(UnsaveableBookLeaveTest, ChangesTheBookRefusesForGoodGoWithItIntoACopyWhenAnotherOpens)
{
    const QString path = bookInItsOwnFolder(QStringLiteral("Refusing"));
    const QString other = makeBook(QStringLiteral("Other"));
    auto home = showWindow({.initialProjectPath = path}, recordingEnvironment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    ProjectSessionController &session = state.services().projectSession();
    const QString original = session.projectPath().value_or(QString());
    QStringList writtenTo;
    QObject screen;
    state.saves().add(&screen, [&session, &writtenTo, original] {
        const QString at = session.projectPath().value_or(QString());
        if (at == original)
            throw StateError(QStringLiteral("refused"));
        writtenTo << at;
    });

    awaitTask(state.controllers().navigation().openExternalProjectPath(other));
    settle();

    EXPECT_EQ(session.projectPath(), QFileInfo(other).canonicalFilePath());
    const QStringList copies = recoveryCopies(libraryFolder.libraryPath());
    ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
    ASSERT_FALSE(writtenTo.isEmpty());
    EXPECT_EQ(QFileInfo(writtenTo.front()).canonicalFilePath(), QFileInfo(copies.front()).canonicalFilePath());
    EXPECT_EQ(lastingMessages.filter(copies.front()).size(), 1) << qPrintable(lastingMessages.join(u'\n'));
}

} // namespace zembra::test
