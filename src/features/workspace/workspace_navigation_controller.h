#pragma once

#include "data/store/project_file_probe.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/unsaved_changes_check.h"
#include "features/workspace/workspace_project_library.h"
#include "l10n/ui_text.h"
#include "session/workspace_navigation_commands.h"
#include "session/workspace_save_handle.h"
#include "ui_kit/workspace_prompts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class ChangingText;
class CommandRegistry;
class EditorController;
class EditorSaveService;
class ProjectSessionController;
class WorkspacePrompts;

// What moving between sections needs of the window around it.
class NavigationWindow
{
public:
    virtual ~NavigationWindow() = default;

    virtual void showMessage(const UiText &text) = 0;
    // A message that stays until read (the user closes it) or cleared; the
    // clearing takes it away only while it is the one shown.
    virtual void showLastingMessage(const UiText &text) { showMessage(text); }
    virtual void clearLastingMessage(const UiText &text) { (void)text; }
    // Shows the editor without the steps of leaving the current mode.
    virtual void showEditor() = 0;
    // Puts a project the library put into the session into the window.
    virtual void applyLibraryResult(const WorkspaceLibraryResult &result) = 0;
    // Saves what the other screens hold unsaved (the publishing package, an
    // open dialog, idea map changes a reader held back) into the book that
    // is still open. Answers how many of them could not be saved.
    virtual int saveOpenScreens() { return 0; }
    // The last resort for words the book cannot take: writes the book, with
    // every word typed and not yet saved, into a new recovery copy in the
    // program's own folder and goes on in that copy; says where it is. False,
    // the failure said, when no copy took the words.
    virtual bool keepWordsInRecoveryCopy() { return false; }
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// Which section the window edits and when its text is written: selecting a
// section or the next one in reading order, saving the editor's text, asking
// about unsaved text before it is left, the pinned section beside the editor
// and opening a project file. Every road that leaves the section saves the
// pinned section first.
class WorkspaceNavigationController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        EditorController &editor;
        EditorSaveService &saves;
        WorkspaceNavigationCommands &navigation;
        WorkspaceProjectLibrary &library;
    };

    WorkspaceNavigationController(Services services, WorkspacePrompts *prompts, NavigationWindow &window,
                                  QObject *parent = nullptr);

    // Registers the save and the previous and next item commands; their
    // enabled states follow the session and the editor from then on.
    void registerCommands(CommandRegistry &commands);
    // The selection is a section whose current version can be written now:
    // not a folder, not locked, not in the middle of a save.
    bool canSave() const;

    // ---- the selected section ----
    QCoro::Task<> selectNode(qint64 nodeId, bool markSaved = false);
    // Selects the section and shows the editor.
    QCoro::Task<> openNode(qint64 nodeId);
    // The previous (-1) or the next (1) section in reading order; the text
    // is saved first.
    QCoro::Task<> goToAdjacentNode(int step);
    // Selects the first section with text in reading order, as stored.
    QCoro::Task<> selectFirstTextNode();
    // Loads the section a navigation selected into the editor.
    void applyNavigationResult(const WorkspaceNavigationResult &result);
    // Reloads the tree after a screen changed it, and the editor's text when
    // it holds nothing unsaved.
    void refreshNodes();

    // ---- saving ----
    QCoro::Task<> saveCurrentNode(bool showFeedback = true);
    // True when the section may be left: the pinned section saved and the
    // editor's unsaved text saved or discarded as the user chose. The
    // question says what is about to happen, when the caller tells it.
    QCoro::Task<bool> confirmLeaveUnsaved(std::optional<UiText> question = std::nullopt);
    // The same with a question whose text may change while it is up.
    QCoro::Task<bool> confirmLeaveUnsavedChanging(std::shared_ptr<ChangingText> question,
                                                  std::shared_ptr<ChangingText> destination = nullptr,
                                                  bool leavingBook = false);
    // The same before the open book is left for another: what the other
    // screens hold must reach it too. While another program reading the
    // book keeps it out, the book stays open (said); a book whose file is
    // gone and cannot be written back, or that refuses it for good, goes on
    // in a recovery copy first that takes it, as at the end, or stays open.
    QCoro::Task<bool> confirmLeaveBook();
    // Said when a book is not left because changes made in it are not in
    // its file yet.
    static UiText changesNotSavedText();
    // Before another mode shows: the pinned section and the editor's text
    // are written without a question. True when both are stored.
    QCoro::Task<bool> saveBeforeLeavingEditor();
    // The pinned pane's save; true without a pinned pane. A failure is told.
    QCoro::Task<bool> savePinnedSection();
    // What the window says while another program reading the book holds
    // the editor's saves back.
    static UiText heldBackText();
    // The answers of the "Unsaved changes" question: Discard, Cancel, and
    // Save, or, for words the book cannot take, Keep in a recovery copy.
    static std::vector<PromptAction> unsavedChangesActions(bool unsaveable);
    // That question's text for words the book cannot take (`why` says
    // why), naming where the window goes next, when it goes anywhere.
    static UiText unsaveableWordsText(const UiText &why, const std::optional<UiText> &where);
    // Why the words typed into a read-only book cannot be saved.
    static UiText readOnlyWordsText();
    // The book's file was taken away while no save ran and could not be
    // written back (`words` says so and why): said in the message a save's
    // failure stays in, unless a save's failure shows there already, and
    // gone as it goes, at the next save or write-back that succeeds.
    void tellBookFileLost(const UiText &words);
    // The open book can only be read by this user: the window says so for
    // as long as it is open.
    bool bookOpenReadOnly() const { return _readOnlyNotice.has_value(); }

    // ---- the pinned section ----
    std::optional<qint64> pinnedNodeId() const { return _pinnedNodeId; }
    WorkspaceSaveHandle &pinnedPaneKey() { return _pinnedPaneKey; }
    void setPinnedNode(std::optional<qint64> nodeId);
    // Unpins a section that is gone from the book, or one of another book.
    void dropStalePin();

    // ---- project files ----
    // Opens a project handed over from outside or chosen from the list of
    // books, after the unsaved question, which names it. A path that cannot
    // be a book is told as such first, and nothing is asked; the files of
    // the same start that were not opened are named. A book that comes while
    // the question of another is up takes its place: the question names the
    // new book from then on, and the book it named before is not opened.
    QCoro::Task<> openExternalProjectPath(QString path, QStringList notOpened = {},
                                          ProjectFileName name = ProjectFileName::withExtension);
    // Why the path cannot be opened as a book (missing, a folder, a device,
    // a file of another kind, another program's database, a book of a later
    // version), naming it; none when it may be tried.
    static std::optional<UiText> refusalOf(const QString &path,
                                           ProjectFileName name = ProjectFileName::withExtension);
    // Names the files of a start that were not opened, when there are any,
    // after what else there is to say, in a message that stays until closed.
    void tellNotOpened(QStringList paths, std::optional<UiText> before = std::nullopt);
    QCoro::Task<> openProjectPath(QString path);
    // True while a book from outside waits for the unsaved question: another
    // book handed over now takes its place instead of waiting for it.
    bool asksBeforeOpening() const { return _externalOpen != nullptr; }
    // Puts the outcome of a project library road into the window and tells
    // the user, with the given messages.
    // A failure to open a book said to open (lasting) stays until closed or
    // until a book opens; other roads say it for a few seconds.
    void showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                           const QString &successMessage, bool lasting = false);
    // Shows a failure to open a book until it is closed or a book opens.
    void showOpenFailure(const UiText &text);

signals:
    // The pinned section changed.
    void changed();

private:
    // The "Unsaved changes" question. For a book whose words cannot be
    // saved (unsaveable says why) it offers to keep them in a recovery copy
    // instead of a Save; that answer comes back as save.
    QCoro::Task<std::optional<UnsavedChangesChoice>> askUnsavedChanges(std::shared_ptr<ChangingText> question,
                                                                       std::shared_ptr<ChangingText> destination,
                                                                       std::optional<UiText> unsaveable);
    // The answer that stores the words: a save, or a recovery copy when the
    // book cannot take them; a save that fails asks once more, offering the
    // recovery copy.
    QCoro::Task<> storeUnsavedWords(std::optional<UiText> unsaveable);
    // Saves the editor's text and tells the user as the save command does.
    EditorSaveResult saveAndTell(bool showFeedback);
    // Why the words typed into the open book cannot be saved into it now,
    // as a save finds out (read-only, its folder gone, a file beside it that
    // is not the program's); none when a save may store them, or another
    // program reading the book only holds the save back for a while.
    std::optional<UiText> whyWordsCannotBeSaved() const;
    bool keepInRecoveryCopy();
    // After the question before the book is left: see confirmLeaveBook.
    bool keepBookBeforeLeaving();
    // Whether to open a book whose claim cannot be proven live.
    QCoro::Task<bool> askOpenClaimedBook(ProjectClaimDetails claim);
    void updateCommands();
    // True when the book open now can only be read by this user.
    bool bookIsReadOnly() const;
    // Says, from the moment a book this user may only read is open until
    // another book replaces it, that nothing in it can be saved.
    void followReadOnlyBook();
    void dropHeldBackMessage();
    // Shows why the words are in no file yet, in place of what was said of
    // it before; a save that succeeds takes it away.
    void showSaveProblem(const UiText &text);

    Services _services;
    WorkspacePrompts *_prompts;
    NavigationWindow &_window;
    CommandRegistry *_commands = nullptr;
    WorkspaceSaveHandle _pinnedPaneKey;
    std::optional<qint64> _pinnedNodeId;
    std::optional<QString> _pinnedProjectPath;
    // The save failure the window shows until a save succeeds.
    std::optional<UiText> _saveFailure;
    // Why the last book said to open did not open, while it is shown.
    std::optional<UiText> _openFailure;
    // What the window says of the read-only book open now.
    std::optional<UiText> _readOnlyNotice;
    // The book from outside whose opening waits for the unsaved question.
    struct ExternalOpen
    {
        QString path;
        QStringList notOpened;
        std::shared_ptr<ChangingText> question;
        // Where the window goes, said on its own: a book whose words
        // cannot be saved is asked another question, which still names it.
        std::shared_ptr<ChangingText> destination;
    };
    std::shared_ptr<ExternalOpen> _externalOpen;
};

} // namespace zembra
