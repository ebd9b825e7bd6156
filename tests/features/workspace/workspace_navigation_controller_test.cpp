// Moving between sections against a fake window: selecting with unsaved
// text, the next section in reading order, saving, the pinned section and
// opening project files.
#include "controller_fixture.h"

#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/workspace/lifecycle_fixture.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "l10n/app_localizations.h"
#include "session/workspace_navigation_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <unistd.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// Records what the controller asks of its window instead of drawing it. The list calls keeps the
// editor, screens and applied events in the order they came, so a test can check not only that a
// step was taken but also when. Texts are kept apart from it, in messages, shown and lasting.
class FakeNavigationWindow : public NavigationWindow, public RecordedMessages
{
public:
    // The command runs detached, so the caller gets no result from it. Tests that depend on the
    // end of a command await the controller's method directly.
    void runCommand(QCoro::Task<> task) override { runDetached(std::move(task), {}); }
    void showMessage(const UiText &text) override
    {
        RecordedMessages::showMessage(text);
        // Translated at the moment of the call, so a later change of language does not alter what
        // was recorded.
        shown << text.translated();
    }
    // Recorded among the messages too; `lasting` holds those not cleared.
    void showLastingMessage(const UiText &text) override
    {
        showMessage(text);
        // Kept by the English text, so that clearLastingMessage finds the entry even if the
        // language changed between the two calls.
        lasting << text.english();
    }
    // Removes each entry with this text and does nothing when there is none. One entry left after
    // two equal refusals therefore shows that the first was cleared before the second was shown.
    void clearLastingMessage(const UiText &text) override { lasting.removeAll(text.english()); }
    void showEditor() override { calls << QStringLiteral("editor"); }
    void applyLibraryResult(const WorkspaceLibraryResult &result) override
    {
        // A result without navigation, or with navigation but no node, gives "applied:" and an
        // empty title. A result that lands on chapter One gives "applied:One".
        calls << QStringLiteral("applied:%1").arg(result.navigation && result.navigation->node ? result.navigation->node->title : QString());
    }
    int saveOpenScreens() override
    {
        // The call is recorded because several tests check whether, and when, the other screens
        // were asked to save. The zero returned with it means that no screen holds a change back.
        calls << QStringLiteral("screens");
        return 0;
    }

    QStringList calls;
    QStringList lasting;
    // As the user reads them, in the interface language of the moment.
    QStringList shown;
};

class WorkspaceNavigationControllerTest : public ControllerTest
{
protected:
    // The controller works on the session, editor and services of the base fixture. A test can
    // therefore type text or change the session directly, and the controller meets the same state.
    WorkspaceNavigationControllerTest()
        : controller({session(), editor(), services.editorSaveService(), services.navigationCommands(),
                      services.projectLibrary()},
                     &prompts, window)
    {
    }

    // Reads the text from the project file through a database opened anew, not from the editor or
    // the session, so a match proves what was really stored. The first node with the title counts,
    // and it must have a current version. An unknown title gives a null string, which also
    // compares equal to empty text.
    QString storedText(const QString &book, const QString &title)
    {
        auto db = reopen(book);
        for (const BookNode &node : db->listNodes()) {
            if (node.title == title)
                return db->getCurrentVersion(node.id)->content;
        }
        return {};
    }

    // The prompts and the window come before the controller because it is built with both. Members
    // are created in this order and destroyed in reverse, so the two outlive it.
    ScriptedPrompts prompts;
    FakeNavigationWindow window;
    WorkspaceNavigationController controller;
};

} // namespace

// Answers of the unsaved question: Discard, Cancel, Save (or dismissed).
TEST_F(WorkspaceNavigationControllerTest, SelectingAnotherSectionWithUnsavedTextFollowsTheAnswer)
{
    makeBook(QStringLiteral("Select"));
    openBook(QStringLiteral("Select"));
    const qint64 one = nodeId(QStringLiteral("One"));
    const qint64 two = nodeId(QStringLiteral("Two"));

    // Clean text: nobody is asked.
    awaitTask(controller.selectNode(two));
    EXPECT_EQ(session().selectedNodeId(), two);
    EXPECT_EQ(body().text(), QStringLiteral("Text of Two"));
    EXPECT_TRUE(prompts.asked.isEmpty());
    // Back to One, where each case below starts.
    awaitTask(controller.selectNode(one));

    // The answer is the index of the chosen button, and no value means the question was dismissed.
    // Both moves and stored are needed to tell the answers apart: Discard moves without storing,
    // Save does both, and the other two do neither.
    const struct {
        const char *name;
        std::optional<int> answer;
        bool moves;
        bool stored;
    } cases[] = {
        {"cancel", 1, false, false},
        {"dismissed", std::nullopt, false, false},
        {"discard", 0, true, false},
        {"save", 2, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case types a text of its own, so the comparison with the file cannot be met by what
        // another case left there.
        const QString text = QStringLiteral("Typed for ") + QString::fromLatin1(c.name);
        body().setText(text);
        prompts.answers = {c.answer};
        awaitTask(controller.selectNode(two));
        EXPECT_EQ(session().selectedNodeId(), c.moves ? two : one);
        // A move must load the stored text of Two. Staying must leave the typed text in the
        // editor, not reload One from the file.
        EXPECT_EQ(body().text(), c.moves ? QStringLiteral("Text of Two") : text);
        // Compares two truth values. For "discard" the file must not hold "Typed for discard",
        // while for "save" it must hold "Typed for save".
        EXPECT_EQ(storedText(QStringLiteral("Select"), QStringLiteral("One")) == text, c.stored);
        // Only a case that moved has to go back to One. Its text is stored or discarded by then,
        // so the way back asks nothing, which the count of four below confirms.
        if (c.moves)
            awaitTask(controller.selectNode(one));
        // After Cancel or a dismissal the typed text is still unsaved. It is dropped here so that
        // the next case starts with a clean editor.
        editor().discardChanges();
    }
    EXPECT_EQ(prompts.asked.count(QStringLiteral("Unsaved changes")), 4);
    EXPECT_EQ(prompts.questions.constLast(), QStringLiteral("Save the current chapter before continuing?"));
}

TEST_F(WorkspaceNavigationControllerTest, TheLeaveCheckAnswersByTheChoice)
{
    makeBook(QStringLiteral("Leave"));
    openBook(QStringLiteral("Leave"));
    // Here expected is what the check returns: true lets the caller go on leaving, false keeps it
    // in place. Discard and Save both return true, so storedAfter is what tells them apart.
    const struct {
        const char *name;
        std::optional<int> answer; // Discard, Cancel, Save
        bool expected;
        bool storedAfter;
    } cases[] = {
        {"discard", 0, true, false},
        {"cancel", 1, false, false},
        {"dismissed", std::nullopt, false, false},
        {"save", 2, true, true},
    };
    EXPECT_TRUE(awaitTask(controller.confirmLeaveUnsaved())); // clean: nobody asked
    EXPECT_TRUE(prompts.asked.isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("Draft for ") + QString::fromLatin1(c.name);
        body().setText(text);
        prompts.answers = {c.answer};
        // Cleared for each case, since the "screens" entry left by the first one would otherwise
        // be found again in the cases that must not have it.
        window.calls.clear();
        EXPECT_EQ(awaitTask(controller.confirmLeaveUnsaved()), c.expected);
        EXPECT_EQ(storedText(QStringLiteral("Leave"), QStringLiteral("One")) == text, c.storedAfter);
        // What the other screens hold goes into the book only when it is left.
        EXPECT_EQ(window.calls.contains(QStringLiteral("screens")), c.expected);
        // The check itself moves nowhere, so One stays selected for the whole loop. Text kept by
        // Cancel or a dismissal has to go before the next case types its own.
        editor().discardChanges();
    }
    EXPECT_EQ(prompts.asked.count(QStringLiteral("Unsaved changes")), 4);
    // Of the four answers only Save reports "Saved".
    EXPECT_EQ(window.messages.count(QStringLiteral("Saved")), 1);
}

TEST_F(WorkspaceNavigationControllerTest, StepsToTheNextSectionSaveSilentlyAndReportWhenTheyCannot)
{
    makeBook(QStringLiteral("Steps"));
    openBook(QStringLiteral("Steps"));
    body().setText(QStringLiteral("saved on the way"));
    // The argument is a direction in reading order, 1 for the next section and -1 for the one
    // before. Unlike selectNode, a step stores changed text without asking, so no answer is
    // scripted here.
    awaitTask(controller.goToAdjacentNode(1));
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("Two"));
    EXPECT_EQ(body().text(), QStringLiteral("Text of Two"));
    EXPECT_EQ(storedText(QStringLiteral("Steps"), QStringLiteral("One")), QStringLiteral("saved on the way"));
    EXPECT_TRUE(prompts.asked.isEmpty());
    // A step that succeeds says nothing, not even "Saved".
    EXPECT_TRUE(window.messages.isEmpty());

    awaitTask(controller.goToAdjacentNode(-1));
    awaitTask(controller.goToAdjacentNode(-1)); // nothing before the first: unchanged
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("One"));
    // The editor shows the words typed before the first step, so the silent save is also what a
    // later visit loads.
    EXPECT_EQ(body().text(), QStringLiteral("saved on the way"));

    // Text that cannot be stored now (another save is still running) keeps
    // the section.
    body().setText(QStringLiteral("cannot be saved"));
    // Takes the editor's save, so the one the controller needs cannot start. This makes saving
    // fail without touching the project file, and the rest of the test means nothing if it does
    // not succeed.
    ASSERT_TRUE(editor().beginSave());
    awaitTask(controller.goToAdjacentNode(1));
    EXPECT_FALSE(editor().isSaved());
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("One"));
    // The whole list is compared: the earlier steps were silent, so this refusal is the first
    // message of the test.
    EXPECT_EQ(window.messages, QStringList{QStringLiteral("Save the current section before navigating")});
    // Ends the save begun above, so it is not still open when the fixture goes away.
    editor().abortSave();
}

TEST_F(WorkspaceNavigationControllerTest, OpeningANodeShowsTheEditorOnlyOnceItIsSelected)
{
    makeBook(QStringLiteral("Open"));
    openBook(QStringLiteral("Open"));
    const qint64 one = nodeId(QStringLiteral("One"));
    const qint64 two = nodeId(QStringLiteral("Two"));

    // The selected node: the editor shows and keeps its text.
    body().setText(QStringLiteral("kept as typed"));
    awaitTask(controller.openNode(one));
    // Opening the section already selected does not count as leaving it. No "screens" entry
    // appears, although the text is unsaved.
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("editor")});
    EXPECT_EQ(body().text(), QStringLiteral("kept as typed"));

    prompts.answers = {1};
    awaitTask(controller.openNode(two));
    // Cancel keeps One selected and does not bring the editor forward, so the only entry is still
    // the one from the first opening.
    EXPECT_EQ(window.calls.size(), 1);
    EXPECT_EQ(session().selectedNodeId(), one);

    prompts.answers = {2};
    awaitTask(controller.openNode(two));
    // The first "editor" is left from the opening of One. The two entries after it fix an order:
    // the other screens put their changes into the book before the editor is shown for Two.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("editor"), QStringLiteral("screens"), QStringLiteral("editor")}));
    EXPECT_EQ(session().selectedNodeId(), two);
    EXPECT_EQ(storedText(QStringLiteral("Open"), QStringLiteral("One")), QStringLiteral("kept as typed"));
}

TEST_F(WorkspaceNavigationControllerTest, SavingNamesTheOutcome)
{
    // Without a book there is nothing to save.
    awaitTask(controller.saveCurrentNode());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Open or create a project first"));

    makeBook(QStringLiteral("Save"));
    openBook(QStringLiteral("Save"));
    body().setText(QStringLiteral("New words"));
    awaitTask(controller.saveCurrentNode(false));
    // Still the one refusal from above: with false the text is stored but "Saved" is not shown.
    EXPECT_EQ(window.messages.size(), 1);
    EXPECT_EQ(storedText(QStringLiteral("Save"), QStringLiteral("One")), QStringLiteral("New words"));
    body().setText(QStringLiteral("More words"));
    awaitTask(controller.saveCurrentNode());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Saved"));

    // Needs a selected section with a current version, because the id is read from the session
    // without a check. Nothing is typed after the lock, so the refusal comes from the lock and not
    // from a difference in the text.
    session().setVersionLocked(true, *session().currentVersionId());
    awaitTask(controller.saveCurrentNode());
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("This version is locked"));
}

TEST_F(WorkspaceNavigationControllerTest, APinnedSectionIsSavedFirstAndDroppedOnceStale)
{
    makeBook(QStringLiteral("Pins"));
    makeBook(QStringLiteral("Other"));
    openBook(QStringLiteral("Pins"));
    const qint64 two = nodeId(QStringLiteral("Two"));
    // Attached before the pin is set, so that setting it can be seen to announce itself exactly
    // once.
    SignalCounter changes(&controller, &WorkspaceNavigationController::changed);

    // A pin needs a book.
    controller.setPinnedNode(two);
    EXPECT_EQ(controller.pinnedNodeId(), two);
    EXPECT_EQ(changes.count(), 1);

    // A pinned pane that cannot be saved stops every road out of the section.
    QObject pane;
    // Captured by reference below, so flipping it later changes the answer of the saver already
    // attached.
    bool paneSaves = false;
    // Stands for the editor of the pinned section. A false from this saver means that its text
    // could not be stored.
    controller.pinnedPaneKey().attach(&pane, [&paneSaves]() -> QCoro::Task<bool> {
        const bool saves = paneSaves;
        co_return saves;
    });
    body().setText(QStringLiteral("typed"));
    // Four ways out are tried while the pane refuses: selecting, stepping, the leave check and
    // leaving the editor. Each shows the refusal once, hence the count of 4. None gets as far as
    // the unsaved question, although "typed" is not stored, so the pane is dealt with before the
    // main text.
    awaitTask(controller.selectNode(two));
    awaitTask(controller.goToAdjacentNode(1));
    EXPECT_FALSE(awaitTask(controller.confirmLeaveUnsaved()));
    EXPECT_FALSE(awaitTask(controller.saveBeforeLeavingEditor()));
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("One"));
    EXPECT_EQ(window.messages.count(QStringLiteral("Pinned section could not be saved")), 4);
    EXPECT_TRUE(prompts.asked.isEmpty());
    paneSaves = true;
    // With the pane willing, the same call succeeds and stores the text of the main editor as
    // well.
    EXPECT_TRUE(awaitTask(controller.saveBeforeLeavingEditor()));
    EXPECT_TRUE(editor().isSaved());

    // The same book reopened keeps the pin; its node gone drops it.
    controller.dropStalePin();
    EXPECT_EQ(controller.pinnedNodeId(), two);
    // The node goes to the trash directly in the database. The refreshNodes call after it is what
    // makes the controller notice that the pinned node is gone.
    session().database()->trashNode(two);
    controller.refreshNodes();
    EXPECT_EQ(controller.pinnedNodeId(), std::nullopt);

    // Another book drops it too.
    controller.setPinnedNode(nodeId(QStringLiteral("Three")));
    // Both books come from the same helper, so an id from one may exist in the other. A pin must
    // therefore belong to its book and not just to a node id.
    openBook(QStringLiteral("Other"));
    controller.dropStalePin();
    EXPECT_EQ(controller.pinnedNodeId(), std::nullopt);

    // Without a book nothing is pinned.
    session().close();
    // The id is a real one from Pins, but with the session closed there is no book to hold it.
    controller.setPinnedNode(two);
    EXPECT_EQ(controller.pinnedNodeId(), std::nullopt);
}

TEST_F(WorkspaceNavigationControllerTest, AProjectFromOutsideOpensAfterTheUnsavedQuestion)
{
    const QString path = makeBook(QStringLiteral("First"));
    const QString other = makeBook(QStringLiteral("Second"));
    openBook(QStringLiteral("First"));

    body().setText(QStringLiteral("not yet saved"));
    prompts.answers = {1};
    awaitTask(controller.openExternalProjectPath(other));
    EXPECT_EQ(session().projectPath(), path);
    // After Cancel nothing at all was asked of the window: the screens were not saved and no
    // result was applied.
    EXPECT_TRUE(window.calls.isEmpty());

    prompts.answers = {2};
    awaitTask(controller.openExternalProjectPath(other));
    EXPECT_EQ(session().projectPath(), other);
    // The title is that of the chapter on which the newly opened book lands.
    EXPECT_EQ(window.calls.constLast(), QStringLiteral("applied:One"));
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Project opened"));
    // Read from First after the switch. Second has a chapter One too, so this shows that the words
    // went into the book they were typed in.
    EXPECT_EQ(storedText(QStringLiteral("First"), QStringLiteral("One")), QStringLiteral("not yet saved"));

    // A path that is not there is told as such.
    awaitTask(controller.openProjectPath(QFileInfo(path).dir().filePath(QStringLiteral("missing.zembra"))));
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Project file was not found"));
    EXPECT_EQ(session().projectPath(), other);

    // A file SQLite finds damaged is told in the interface language, not in
    // SQLite's words.
    const QString damaged = makeBook(QStringLiteral("Damaged"));
    {
        // The inner scope closes the file, so the damaged bytes are on disk before the controller
        // opens it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The first 100 bytes are the SQLite file header and stay as they are, so the file still
        // looks like a database and the damage lies behind the header. The formula is fixed, so
        // each run writes the same bytes: at i = 100 it gives 791900 % 251 = 246.
        for (qsizetype i = 100; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) % 251);
        // Reading left the position at the end of the file. Without going back, the bytes would be
        // added after the intact content instead of replacing it.
        file.seek(0);
        file.write(bytes);
    }
    // The localizations are shared by the whole program, so Russian is set only around the opening
    // and English is put back before the checks.
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    awaitTask(controller.openProjectPath(damaged));
    const QString shown = window.shown.constLast();
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));
    EXPECT_EQ(shown.toStdString(), "Не удалось открыть проект: файл повреждён или не является книгой Zembra");
    EXPECT_EQ(session().projectPath(), other);
}

TEST_F(WorkspaceNavigationControllerTest, ABookThatMayBeOpenOnAnotherComputerOpensOnlyWhenTheUserSaysSo)
{
    const QString first = makeBook(QStringLiteral("First"));
    const QString second = makeBook(QStringLiteral("Second"));
    openBook(QStringLiteral("First"));
    // Left on a shared folder by a computer whose program cannot be seen.
    const QString claimFile = ProjectFileClaim::lockFilePath(second);
    // The claim names a foreign host and machine and no process, so nothing on this computer can
    // tell whether its program still runs. That doubt is why the user is asked here, while the
    // book held by a running program further below is refused outright.
    const QByteArray claim = claimFileText(
        {{"host", "writers-laptop"}, {"machine", "0123456789abcdef0123456789abcdef"}, {"since", "2026-03-01T09:30:00Z"}});
    writeBytes(claimFile, claim);
    // Cancel, or the question dismissed: the book open now stays, and the
    // window says why the other did not open.
    for (const std::optional<int> answer : {std::optional<int>(0), std::optional<int>()}) {
        // Only messages is cleared and not lasting, so the second round would find two lasting
        // entries if the first refusal had not been taken away.
        window.messages.clear();
        // In this question 0 is Cancel and 1 opens the book, whereas in the unsaved question 0 is
        // Discard and 1 is Cancel.
        prompts.answers = {answer};
        awaitTask(controller.openProjectPath(second));
        EXPECT_EQ(session().projectPath(), first);
        // Declining must leave the other computer's claim byte for byte as it was.
        EXPECT_EQ(fileBytes(claimFile), claim);
        EXPECT_EQ(window.messages,
                  QStringList{QStringLiteral("The book was not opened: it may still be open in Zembra on writers-laptop.")});
        // It stays until closed, once: a second Cancel replaces the first.
        EXPECT_EQ(window.lasting, window.messages);
    }
    // Two refusals and two questions: a declined answer is not remembered for the next try.
    ASSERT_EQ(prompts.asked, QStringList(2, QStringLiteral("Open the book anyway?")));
    // Only the start and the end are checked. What follows "on" is left open, so the test does not
    // depend on how that moment is written.
    const QString question = prompts.questions.constLast();
    EXPECT_TRUE(question.startsWith(QStringLiteral("This book may still be open in Zembra on writers-laptop. "
                                                   "It was opened there on ")))
        << qPrintable(question);
    EXPECT_TRUE(question.endsWith(QStringLiteral("The claim is kept beside the book, in the file .Second.zembra.lock.")))
        << qPrintable(question);

    // Open anyway: the claim is taken over.
    prompts.answers = {1};
    awaitTask(controller.openProjectPath(second));
    EXPECT_EQ(session().projectPath(), second);
    EXPECT_EQ(window.messages.constLast(), QStringLiteral("Project opened"));
    // The book opened: why it did not before is no longer said.
    EXPECT_TRUE(window.lasting.isEmpty()) << qPrintable(window.lasting.join(u'\n'));
    const std::optional<ProjectClaimHolder> taken = ProjectFileClaim::readClaimFile(claimFile);
    ASSERT_TRUE(taken);
    // Read back from the disk, the claim now names the process of this test in place of the
    // laptop.
    EXPECT_EQ(taken->pid, QCoreApplication::applicationPid());

    // A book a program holds is refused with where it is open, and no
    // question is asked. The claim file is the holder's own, and names a
    // program that runs.
    const QString third = makeBook(QStringLiteral("Third"));
    const QString thirdClaim = ProjectFileClaim::lockFilePath(third);
    // The host name and machine id are those of this computer, so the process can be looked up
    // here, and the parent of the test is one that runs. A user id one above that of the test
    // makes the holder another user.
    writeBytes(thirdClaim, claimFileText({{"pid", QByteArray::number(::getppid())},
                                          {"uid", QByteArray::number(::getuid() + 1)},
                                          {"user", "mara"},
                                          {"host", QSysInfo::machineHostName().toUtf8()},
                                          {"machine", QSysInfo::machineUniqueId()}}));
    // Gives the file to the same user id that its text names, and leaves the group unchanged.
    // Handing a file to another user needs the privilege to do so, and without it the test ends
    // here.
    ASSERT_EQ(::chown(QFile::encodeName(thirdClaim).constData(), ::getuid() + 1, gid_t(-1)), 0);
    // Holds the book's lock until the test ends, as the program named in the claim would.
    const HeldClaimLock held(third);
    // The questions about Second are still in the list, and the check below is about Third alone.
    prompts.asked.clear();
    awaitTask(controller.openProjectPath(third));
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(window.messages.constLast(),
              QStringLiteral("Project could not be opened: This book is open in Zembra by another user of this "
                             "computer (mara)."));
    // The list was empty once Second had opened, so the refusal of Third is its only entry.
    EXPECT_EQ(window.lasting, QStringList{window.messages.constLast()});
    EXPECT_EQ(session().projectPath(), second);
}

TEST_F(WorkspaceNavigationControllerTest, ALibraryResultIsToldByItsStatus)
{
    // Three kinds of failure text are told apart. A missing or already existing file replaces the
    // caller's "Failed" with its own sentence, failed and claimed add a reason after a colon, and
    // unavailable and saveFailed show it bare. Only completed may change the window.
    const struct {
        WorkspaceLibraryStatus status;
        std::optional<QString> error;
        const char *message;
        bool applied;
    } cases[] = {
        {WorkspaceLibraryStatus::completed, std::nullopt, "Done", true},
        {WorkspaceLibraryStatus::unavailable, std::nullopt, "Failed", false},
        {WorkspaceLibraryStatus::saveFailed, std::nullopt, "Failed", false},
        {WorkspaceLibraryStatus::fileNotFound, std::nullopt, "Project file was not found", false},
        {WorkspaceLibraryStatus::fileAlreadyExists, std::nullopt,
         "Choose a new project file; this file already exists", false},
        {WorkspaceLibraryStatus::failed, QStringLiteral("disk full"), "Failed: disk full", false},
        {WorkspaceLibraryStatus::claimed, std::nullopt, "Failed: This book is open in another Zembra.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The first row leaves an entry behind, which would otherwise make the later rows look
        // applied too.
        window.calls.clear();
        // The navigation part stays unset, so the completed row records "applied:" with no title.
        // The check asks only whether anything was recorded.
        WorkspaceLibraryResult result;
        result.status = c.status;
        result.error = c.error;
        controller.showLibraryResult(result, QStringLiteral("Failed"), QStringLiteral("Done"));
        EXPECT_EQ(window.messages.constLast(), QString::fromLatin1(c.message));
        EXPECT_EQ(!window.calls.isEmpty(), c.applied);
    }
}
