#include "features/workspace/workspace_navigation_controller.h"

#include "data/store/project_context.h"
#include "data/store/repositories/project_file_repository.h"
#include "data/store/project_file_probe.h"
#include "data/util/error_text.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "features/workspace/book_claim_texts.h"
#include "jobs/await_guard.h"
#include "l10n/error_words.h"
#include "l10n/app_localizations.h"
#include "l10n/error_words.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "ui_kit/workspace_prompts.h"

#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace zembra {

WorkspaceNavigationController::WorkspaceNavigationController(Services services, WorkspacePrompts *prompts,
                                                             NavigationWindow &window, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _prompts(prompts)
    , _window(window)
{
    // The pinned section stays with the book when its file is renamed.
    connect(&_services.session, &ProjectSessionController::projectFileChanged, this,
            [this](const ProjectFileChange &change) {
                if (_pinnedProjectPath == change.previousPath)
                    _pinnedProjectPath = change.path;
                // The book is at a place it can be saved again: a failure
                // said before is over (words still unsaved are tried again
                // by the autosave). Heard inside a store operation: the
                // message goes on a later turn.
                QTimer::singleShot(0, this, [this]() {
                    if (_saveFailure && *_saveFailure != heldBackText())
                        _window.clearLastingMessage(*std::exchange(_saveFailure, std::nullopt));
                });
            });
    connect(&_services.session, &ProjectSessionController::projectReplaced, this,
            &WorkspaceNavigationController::followReadOnlyBook);
    connect(&_services.editor, &EditorController::changed, this, &WorkspaceNavigationController::dropHeldBackMessage);
}

void WorkspaceNavigationController::registerCommands(CommandRegistry &commands)
{
    _commands = &commands;
    const auto task = [this](auto make) { return [this, make]() { _window.runCommand(make()); }; };
    commands.add(QString::fromLatin1(command_ids::save), QString::fromUtf8(uiKey("Save")),
                 task([this] { return saveCurrentNode(true); }), QKeySequence(Qt::CTRL | Qt::Key_S));
    commands.add(QString::fromLatin1(command_ids::previousNode), QString::fromUtf8(uiKey("Previous structure item")),
                 task([this] { return goToAdjacentNode(-1); }));
    commands.add(QString::fromLatin1(command_ids::nextNode), QString::fromUtf8(uiKey("Next structure item")),
                 task([this] { return goToAdjacentNode(1); }));
    connect(&_services.session, &ProjectSessionController::changed, this,
            &WorkspaceNavigationController::updateCommands);
    connect(&_services.editor, &EditorController::changed, this, &WorkspaceNavigationController::updateCommands);
    updateCommands();
}

void WorkspaceNavigationController::dropHeldBackMessage()
{
    // The words it spoke of were saved another way or dropped.
    if (_saveFailure == heldBackText() && _services.editor.isSaved())
        _window.clearLastingMessage(*std::exchange(_saveFailure, std::nullopt));
}

bool WorkspaceNavigationController::canSave() const
{
    if (!_services.session.hasProject())
        return false;
    const std::optional<BookNode> node = _services.session.selectedNode();
    const std::optional<NodeVersion> version = _services.session.currentVersion();
    return node && node->nodeType != BookNodeType::folder && version && !version->locked
        && !_services.editor.isSaving();
}

void WorkspaceNavigationController::updateCommands()
{
    if (!_commands)
        return;
    _commands->setEnabled(QString::fromLatin1(command_ids::save), canSave());
    _commands->setEnabled(QString::fromLatin1(command_ids::previousNode), _services.navigation.canGoPrevious());
    _commands->setEnabled(QString::fromLatin1(command_ids::nextNode), _services.navigation.canGoNext());
}

// ---- the selected section ----------------------------------------------------

QCoro::Task<> WorkspaceNavigationController::selectNode(qint64 nodeId, bool markSaved)
{
    const AwaitGuard alive(this);
    const bool saved = co_await savePinnedSection();
    if (!saved || !alive)
        co_return;
    try {
        // Named, not a temporary: a temporary argument of an awaited call is
        // not destroyed reliably by every compiler.
        AsyncDecision confirm = [alive]() {
            return [](AwaitGuard<WorkspaceNavigationController> owner) -> QCoro::Task<bool> {
                if (!owner)
                    co_return false;
                const bool confirmed = co_await owner->confirmLeaveUnsaved();
                co_return confirmed;
            }(alive);
        };
        const WorkspaceNavigationResult result =
            co_await _services.navigation.selectNode(nodeId, std::move(confirm), markSaved);
        if (!alive)
            co_return;
        if (result.status == WorkspaceNavigationStatus::unavailable) {
            // Why, where it is known: a file beside the book is named, as
            // the save names it.
            _window.showMessage(result.failure ? UiText("Chapter version could not be loaded: ")
                                                     + errorWords(result.failure)
                                               : UiText("Chapter version could not be loaded"));
            co_return;
        }
        applyNavigationResult(result);
    } catch (...) {
        qWarning("Selecting a node failed: %s", qPrintable(currentErrorText()));
        if (alive)
            _window.showMessage(UiText("Chapter version could not be loaded: ") + currentErrorWords());
    }
}

QCoro::Task<> WorkspaceNavigationController::openNode(qint64 nodeId)
{
    const AwaitGuard alive(this);
    if (_services.session.selectedNodeId() != nodeId)
        co_await selectNode(nodeId);
    if (alive && _services.session.selectedNodeId() == nodeId)
        _window.showEditor();
}

QCoro::Task<> WorkspaceNavigationController::goToAdjacentNode(int step)
{
    const AwaitGuard alive(this);
    const bool saved = co_await savePinnedSection();
    if (!saved || !alive)
        co_return;
    AsyncDecision save = [alive]() {
        return [](AwaitGuard<WorkspaceNavigationController> owner) -> QCoro::Task<bool> {
            if (!owner)
                co_return false;
            co_await owner->saveCurrentNode(false);
            co_return owner && owner->_services.editor.isSaved();
        }(alive);
    };
    const WorkspaceNavigationResult result =
        co_await _services.navigation.selectAdjacent(step, _services.editor.isSaved(), std::move(save));
    if (!alive)
        co_return;
    if (result.status == WorkspaceNavigationStatus::saveFailed) {
        _window.showMessage(QStringLiteral("Save the current section before navigating"));
        co_return;
    }
    applyNavigationResult(result);
}

QCoro::Task<> WorkspaceNavigationController::selectFirstTextNode()
{
    const std::optional<qint64> first = _services.navigation.firstNodeWithTextId();
    if (first && first != _services.session.selectedNodeId())
        co_await selectNode(*first, true);
}

void WorkspaceNavigationController::applyNavigationResult(const WorkspaceNavigationResult &result)
{
    if (result.status != WorkspaceNavigationStatus::completed)
        return;
    _services.editor.load(result.node ? result.node->title : QString(),
                          result.version ? result.version->content : QString());
}

void WorkspaceNavigationController::refreshNodes()
{
    ProjectSessionController &session = _services.session;
    if (!session.hasProject())
        return;
    session.refreshNodes();
    dropStalePin();
    if (session.selectedNodeId() && _services.editor.isSaved()) {
        session.refreshProject();
        const std::optional<BookNode> node = session.selectedNode();
        const std::optional<NodeVersion> version = session.currentVersion();
        if (node && version)
            _services.editor.load(node->title, version->content);
    }
    emit changed();
}

// ---- saving --------------------------------------------------------------------

QCoro::Task<> WorkspaceNavigationController::saveCurrentNode(bool showFeedback)
{
    saveAndTell(showFeedback);
    co_return;
}

EditorSaveResult WorkspaceNavigationController::saveAndTell(bool showFeedback)
{
    const EditorSaveResult result = _services.saves.save();
    switch (result.status) {
    case EditorSaveStatus::saved:
        if (_saveFailure)
            _window.clearLastingMessage(*std::exchange(_saveFailure, std::nullopt));
        if (showFeedback)
            _window.showMessage(QStringLiteral("Saved"));
        _services.library.createAutomaticBackup();
        break;
    case EditorSaveStatus::unavailable:
        if (showFeedback)
            _window.showMessage(QStringLiteral("Open or create a project first"));
        break;
    case EditorSaveStatus::locked:
        if (showFeedback)
            _window.showMessage(QStringLiteral("This version is locked"));
        break;
    case EditorSaveStatus::failed:
        // A book this user may only read: that is why, and it is said again
        // in its own words (the user may have closed it).
        if (_readOnlyNotice) {
            _window.showLastingMessage(*_readOnlyNotice);
            break;
        }
        // The autosave's failure too: the words are in no file until a
        // save succeeds, and the message stays until then.
        showSaveProblem(UiText("Save failed: ") + result.error.value_or(UiText()));
        break;
    case EditorSaveStatus::heldBack:
        // Another program reads the book: the editor keeps the words and
        // saves them again shortly, without a word to the user until the
        // wait lasts; a save the user asked for is answered at once.
        if (_services.editor.isHeldBackLong()) {
            if (_saveFailure != heldBackText())
                showSaveProblem(heldBackText());
        } else if (showFeedback) {
            // Nothing was waiting to be saved: every word is in the book.
            _window.showMessage(_services.editor.isSaved() ? UiText("Saved") : heldBackText());
        }
        break;
    case EditorSaveStatus::alreadySaving:
    case EditorSaveStatus::superseded:
        break;
    }
    return result;
}

void WorkspaceNavigationController::showSaveProblem(const UiText &text)
{
    // The bar keeps lasting messages of different kinds: the one said
    // before would stay after the save that ends both.
    if (_saveFailure && *_saveFailure != text)
        _window.clearLastingMessage(*_saveFailure);
    _saveFailure = text;
    _window.showLastingMessage(text);
}

void WorkspaceNavigationController::tellBookFileLost(const UiText &words)
{
    // A save that failed has said so already, in its own words; a save that
    // fails later says so in place of this.
    if (!_saveFailure || *_saveFailure == heldBackText())
        showSaveProblem(words);
}

UiText WorkspaceNavigationController::heldBackText()
{
    return UiText("Another program is reading the book; your latest words will be saved as soon as it lets go");
}

std::vector<PromptAction> WorkspaceNavigationController::unsavedChangesActions(bool unsaveable)
{
    std::vector<PromptAction> actions;
    actions.push_back({QStringLiteral("Discard"), PromptActionKind::text, QString(), true});
    actions.push_back({QStringLiteral("Cancel"), PromptActionKind::text, QString()});
    // Never a Save that cannot save: the words the book cannot take may go
    // into a recovery copy, the main answer, which keeps them.
    if (unsaveable)
        actions.push_back(
            {QStringLiteral("Keep in a recovery copy"), PromptActionKind::filled, QStringLiteral("save")});
    else
        actions.push_back({QStringLiteral("Save"), PromptActionKind::filled, QStringLiteral("save")});
    return actions;
}

UiText WorkspaceNavigationController::unsaveableWordsText(const UiText &why, const std::optional<UiText> &where)
{
    const UiText keep =
        why + QStringLiteral("\n\n")
        + UiText("Zembra can keep them in a recovery copy of the book; if you discard them, they are lost.");
    return where ? keep + QStringLiteral("\n\n") + *where : keep;
}

UiText WorkspaceNavigationController::readOnlyWordsText()
{
    return UiText("This book is read-only: the words you typed cannot be saved into it.");
}

QCoro::Task<std::optional<UnsavedChangesChoice>>
WorkspaceNavigationController::askUnsavedChanges(std::shared_ptr<ChangingText> question,
                                                 std::shared_ptr<ChangingText> destination,
                                                 std::optional<UiText> unsaveable)
{
    if (!_prompts)
        co_return std::nullopt;
    std::vector<PromptAction> actions = unsavedChangesActions(unsaveable.has_value());
    const UiText title = QStringLiteral("Unsaved changes");
    // The words the book cannot take are explained, and the book the window
    // goes to is still named; otherwise the question names where the window
    // goes. Either follows the destination when it changes while the
    // question is up.
    if (unsaveable) {
        const UiText why = *unsaveable;
        question = std::make_shared<ChangingText>(
            unsaveableWordsText(why, destination ? std::optional<UiText>(destination->text()) : std::nullopt));
        if (destination)
            destination->setShown([shown = question, why](const UiText &where) {
                shown->setText(unsaveableWordsText(why, where));
            });
    } else if (!question)
        question = std::make_shared<ChangingText>(UiText(QStringLiteral("Save the current chapter before continuing?")));
    const std::optional<int> choice = co_await _prompts->chooseWithChangingText(title, question, std::move(actions));
    if (destination)
        destination->setShown({});
    if (!choice)
        co_return std::nullopt;
    switch (*choice) {
    case 0: co_return UnsavedChangesChoice::discard;
    case 2: co_return UnsavedChangesChoice::save;
    default: co_return UnsavedChangesChoice::cancel;
    }
}

std::optional<UiText> WorkspaceNavigationController::whyWordsCannotBeSaved() const
{
    const std::shared_ptr<ProjectFileRepository> book = _services.session.project();
    if (!book)
        return std::nullopt;
    try {
        // The checks of every use of the book, as a save makes them: its
        // file looked at (and written back where it was deleted), the files
        // beside it, whether it may be written at all.
        if (book->isReadOnly())
            return readOnlyWordsText();
        return std::nullopt;
    } catch (...) {
        if (isCurrentErrorDatabaseBusy())
            return std::nullopt;
        return UiText("The words you typed cannot be saved into this book: ") + currentErrorWords();
    }
}

bool WorkspaceNavigationController::keepInRecoveryCopy()
{
    if (!_window.keepWordsInRecoveryCopy())
        return false;
    // The window goes on in the copy, which this user may write: what was
    // said of the book's saves no longer holds.
    if (_saveFailure && _services.editor.isSaved())
        _window.clearLastingMessage(*std::exchange(_saveFailure, std::nullopt));
    followReadOnlyBook();
    updateCommands();
    emit changed();
    return true;
}

QCoro::Task<> WorkspaceNavigationController::storeUnsavedWords(std::optional<UiText> unsaveable)
{
    const AwaitGuard alive(this);
    if (unsaveable) {
        keepInRecoveryCopy();
        co_return;
    }
    const EditorSaveResult result = saveAndTell(true);
    if (result.status != EditorSaveStatus::failed || !_prompts)
        co_return;
    // The save found that the book cannot take the words: they are not left
    // with a Save that did nothing, the same question offers the copy.
    std::optional<UiText> why = whyWordsCannotBeSaved();
    if (!why)
        why = UiText("The words you typed cannot be saved into this book: ") + result.error.value_or(UiText());
    const std::optional<UnsavedChangesChoice> choice = co_await askUnsavedChanges(nullptr, nullptr, why);
    if (!alive || !choice)
        co_return;
    if (*choice == UnsavedChangesChoice::save)
        keepInRecoveryCopy();
    else if (*choice == UnsavedChangesChoice::discard)
        _services.editor.discardChanges();
}

QCoro::Task<bool> WorkspaceNavigationController::confirmLeaveUnsaved(std::optional<UiText> question)
{
    return confirmLeaveUnsavedChanging(question ? std::make_shared<ChangingText>(*question) : nullptr);
}

QCoro::Task<bool> WorkspaceNavigationController::confirmLeaveBook()
{
    return confirmLeaveUnsavedChanging(nullptr, nullptr, true);
}

QCoro::Task<bool> WorkspaceNavigationController::confirmLeaveUnsavedChanging(std::shared_ptr<ChangingText> question,
                                                                         std::shared_ptr<ChangingText> destination,
                                                                         bool leavingBook)
{
    const AwaitGuard alive(this);
    const bool saved = co_await savePinnedSection();
    if (!saved || !alive)
        co_return false;
    // Looked at before the question, so that it offers what can be done.
    const std::optional<UiText> unsaveable = _services.editor.isSaved() ? std::nullopt : whyWordsCannotBeSaved();
    UnsavedChangesPrompt ask = [alive, question, destination, unsaveable]() {
        return [](AwaitGuard<WorkspaceNavigationController> owner, std::shared_ptr<ChangingText> text,
                  std::shared_ptr<ChangingText> where,
                  std::optional<UiText> why) -> QCoro::Task<std::optional<UnsavedChangesChoice>> {
            if (!owner)
                co_return std::nullopt;
            const std::optional<UnsavedChangesChoice> choice =
                co_await owner->askUnsavedChanges(std::move(text), std::move(where), std::move(why));
            co_return choice;
        }(alive, question, destination, unsaveable);
    };
    std::function<QCoro::Task<>()> save = [alive, unsaveable]() {
        return [](AwaitGuard<WorkspaceNavigationController> owner, std::optional<UiText> why) -> QCoro::Task<> {
            if (owner)
                co_await owner->storeUnsavedWords(std::move(why));
        }(alive, unsaveable);
    };
    const QPointer<EditorController> editor(&_services.editor);
    const bool mayLeave = co_await zembra::confirmLeaveUnsaved(editor, std::move(ask), std::move(save));
    if (!mayLeave || !alive)
        co_return false;
    if (leavingBook)
        co_return keepBookBeforeLeaving();
    // Whatever else is typed and unsaved goes with the section into the
    // book that is still open: another one may replace it next.
    _window.saveOpenScreens();
    co_return true;
}

bool WorkspaceNavigationController::keepBookBeforeLeaving()
{
    // No book is left: the screens save what they can, as on any leave.
    if (!_services.session.hasProject()) {
        _window.saveOpenScreens();
        return true;
    }
    // The book's file looked at as the end looks at it: one deleted while
    // nothing used it is written back, but one that cannot be (its folder
    // gone, its name taken) lives only in the connection about to close.
    bool lost = false;
    try {
        _services.session.checkProjectFile();
    } catch (const ProjectFileLostException &error) {
        qWarning("The book's file could not be written back before the book was left: %s", error.what());
        lost = true;
    } catch (...) {
        // Nothing was written: the file, if it is there, is as the last save
        // left it, and the saves below find out what holds.
    }
    // The book goes on in a recovery copy, which takes what the screens hold
    // too; where no copy can be made, the book stays open (the failure said).
    if (lost)
        return keepInRecoveryCopy();
    // Whatever else is typed and unsaved, or was held back by another
    // program reading the book, goes into the book before another replaces
    // it.
    if (_window.saveOpenScreens() == 0) {
        // A refusal said before is over.
        _window.clearLastingMessage(changesNotSavedText());
        return true;
    }
    // A reader lets go soon: the book stays open until then, and says so.
    // What the book refuses for good goes with it into a recovery copy, as
    // at the end, so that no book is left that cannot be left.
    if (!_services.session.bookLockedByAnotherConnection())
        return keepInRecoveryCopy();
    _window.showLastingMessage(changesNotSavedText());
    return false;
}

UiText WorkspaceNavigationController::changesNotSavedText()
{
    return UiText("Some of your changes could not be saved into the book yet; if another program is reading it, "
                  "try again once it lets go");
}

QCoro::Task<bool> WorkspaceNavigationController::saveBeforeLeavingEditor()
{
    const AwaitGuard alive(this);
    const bool saved = co_await savePinnedSection();
    if (!saved || !alive)
        co_return false;
    if (!_services.editor.isSaved()) {
        co_await saveCurrentNode(false);
        if (!alive || !_services.editor.isSaved())
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> WorkspaceNavigationController::savePinnedSection()
{
    const AwaitGuard alive(this);
    const std::optional<bool> saved = co_await _pinnedPaneKey.saveIfNeeded();
    if (saved.value_or(true))
        co_return true;
    if (alive)
        _window.showMessage(QStringLiteral("Pinned section could not be saved"));
    co_return false;
}

// ---- the pinned section --------------------------------------------------------

void WorkspaceNavigationController::setPinnedNode(std::optional<qint64> nodeId)
{
    _pinnedNodeId = nodeId;
    _pinnedProjectPath = nodeId ? _services.session.projectPath() : std::nullopt;
    if (!_pinnedProjectPath)
        _pinnedNodeId.reset();
    emit changed();
}

void WorkspaceNavigationController::dropStalePin()
{
    const bool gone = _pinnedNodeId && !_services.session.findNode(*_pinnedNodeId);
    if (gone || _pinnedProjectPath != _services.session.projectPath()) {
        _pinnedNodeId.reset();
        _pinnedProjectPath.reset();
    }
}

// ---- project files -------------------------------------------------------------

QCoro::Task<> WorkspaceNavigationController::openExternalProjectPath(QString path, QStringList notOpened,
                                                                     ProjectFileName name)
{
    const AwaitGuard alive(this);
    const auto questionFor = [](const QString &book) {
        return UiText::withValues(QStringLiteral("Save the current chapter before opening {path}?"),
                                  {{QStringLiteral("path"), book}});
    };
    const auto destinationOf = [](const QString &book) {
        return UiText::withValues(QStringLiteral("Then Zembra opens {path}."), {{QStringLiteral("path"), book}});
    };
    // Before the question: its "Discard" would drop the words for a path
    // that was never going to open.
    const std::optional<UiText> refusal = refusalOf(path, name);
    if (!refusal && _externalOpen) {
        // The question of another book is up: it now names this one, which
        // opens in its place; the book it named is not opened.
        ExternalOpen &waiting = *_externalOpen;
        if (bookIdentity(waiting.path) != bookIdentity(path))
            waiting.notOpened.append(waiting.path);
        waiting.notOpened += notOpened;
        waiting.path = path;
        waiting.question->setText(questionFor(path));
        waiting.destination->setText(destinationOf(path));
        co_return;
    }
    if (!refusal) {
        // The question names the book that is to replace the open one.
        const auto open = std::make_shared<ExternalOpen>(
            ExternalOpen{path, notOpened, std::make_shared<ChangingText>(questionFor(path)),
                         std::make_shared<ChangingText>(destinationOf(path))});
        _externalOpen = open;
        // However the wait ends, a later book no longer joins it.
        const auto done = qScopeGuard([this, alive, open] {
            if (alive && _externalOpen == open)
                _externalOpen.reset();
        });
        const bool leave = co_await confirmLeaveUnsavedChanging(open->question, open->destination, true);
        if (!alive)
            co_return;
        if (_externalOpen == open)
            _externalOpen.reset();
        path = open->path;
        notOpened = open->notOpened;
        if (leave)
            co_await openProjectPath(path);
    }
    // The book that opens is not named again among those that did not, by
    // whatever name.
    const QString opening = bookIdentity(path);
    notOpened.removeIf([&opening](const QString &file) { return bookIdentity(file) == opening; });
    if (alive)
        tellNotOpened(notOpened, refusal);
}

std::optional<UiText> WorkspaceNavigationController::refusalOf(const QString &path, ProjectFileName name)
{
    const auto naming = [&path](const char *text) {
        return UiText::withValues(QString::fromUtf8(text), {{QStringLiteral("path"), path}});
    };
    switch (probeProjectFile(path, name)) {
    case ProjectFileKind::book:
        return std::nullopt;
    case ProjectFileKind::missing:
        return naming(uiKey("Book file was not found: {path}"));
    case ProjectFileKind::newerVersion:
        return naming(uiKey("This book was made by a newer version of Zembra: {path}"));
    case ProjectFileKind::notABook:
        break;
    }
    return naming(uiKey("This is not a Zembra book: {path}"));
}

void WorkspaceNavigationController::tellNotOpened(QStringList paths, std::optional<UiText> before)
{
    paths.removeDuplicates();
    std::optional<UiText> notice = std::move(before);
    // One bar shows one message: everything is said at once.
    const auto add = [&notice](const UiText &text) { notice = notice ? *notice + QStringLiteral(" ") + text : text; };
    // Each file by why it was not opened: one that is missing or cannot be
    // a book as such, the books as those of which only one opens.
    QStringList books;
    for (const QString &path : std::as_const(paths)) {
        if (const std::optional<UiText> refusal = refusalOf(path))
            add(*refusal);
        else
            books << path;
    }
    if (!books.isEmpty()) {
        add(books.size() == 1
                ? UiText::withValues(QStringLiteral("Only one book opens at a time; not opened: {path}"),
                                     {{QStringLiteral("path"), books.constFirst()}})
                : UiText::withValues(QStringLiteral("Only one book opens at a time; not opened: {paths}"),
                                     {{QStringLiteral("paths"), books.join(QStringLiteral(", "))}}));
    }
    // A file the user asked for and did not get is named until the user
    // has read it: it stays until closed.
    if (notice)
        _window.showLastingMessage(*notice);
}

QCoro::Task<> WorkspaceNavigationController::openProjectPath(QString path)
{
    const AwaitGuard alive(this);
    WorkspaceLibraryResult result = _services.library.openProject(path, UnprovenClaim::refuse);
    // A claim that cannot be proven live (left on a shared folder by another
    // computer): the user is told whose it is and may take it over. Cancel
    // keeps the book that is open now.
    if (_prompts && result.status == WorkspaceLibraryStatus::claimed && result.claim
        && result.claim->refusal == ProjectClaimRefusal::unproven) {
        const bool openAnyway = co_await askOpenClaimedBook(*result.claim);
        if (!alive)
            co_return;
        if (!openAnyway) {
            // The window, perhaps showing no book at all, says why.
            showOpenFailure(bookClaimNotOpenedText(*result.claim));
            co_return;
        }
        result = _services.library.openProject(path, UnprovenClaim::takeOver);
    }
    showLibraryResult(result, QStringLiteral("Project could not be opened"), QStringLiteral("Project opened"), true);
}

QCoro::Task<bool> WorkspaceNavigationController::askOpenClaimedBook(ProjectClaimDetails claim)
{
    std::vector<PromptAction> actions = bookClaimQuestionActions();
    const std::optional<int> choice =
        co_await _prompts->choose(bookClaimQuestionTitle(), bookClaimQuestionText(claim), std::move(actions));
    co_return choice == 1;
}

void WorkspaceNavigationController::showOpenFailure(const UiText &text)
{
    if (_openFailure)
        _window.clearLastingMessage(*_openFailure);
    _openFailure = text;
    _window.showLastingMessage(text);
}

void WorkspaceNavigationController::showLibraryResult(const WorkspaceLibraryResult &result,
                                                      const QString &failureMessage, const QString &successMessage,
                                                      bool lasting)
{
    // The book the user asked for did not open: the window says why until
    // the message is closed, so a user who looked away still reads it.
    const auto fail = [this, lasting](const UiText &text) {
        if (lasting)
            showOpenFailure(text);
        else
            _window.showMessage(text);
    };
    switch (result.status) {
    case WorkspaceLibraryStatus::completed:
        if (_openFailure)
            _window.clearLastingMessage(*std::exchange(_openFailure, std::nullopt));
        _window.applyLibraryResult(result);
        // A book this user may only read is told by its lasting message,
        // which shows at once instead.
        if (!_readOnlyNotice)
            _window.showMessage(successMessage);
        break;
    case WorkspaceLibraryStatus::unavailable:
    case WorkspaceLibraryStatus::saveFailed:
        fail(UiText(failureMessage));
        break;
    case WorkspaceLibraryStatus::fileNotFound:
        fail(UiText(QStringLiteral("Project file was not found")));
        break;
    case WorkspaceLibraryStatus::fileAlreadyExists:
        fail(UiText(QStringLiteral("Choose a new project file; this file already exists")));
        break;
    case WorkspaceLibraryStatus::claimed:
        fail(UiText(failureMessage) + QStringLiteral(": ")
             + bookClaimRefusalText(result.claim.value_or(ProjectClaimDetails{})));
        break;
    case WorkspaceLibraryStatus::failed:
        // The error may be one of the program's own fixed texts: it is
        // translated on its own.
        fail(UiText(failureMessage) + QStringLiteral(": ") + UiText(result.error.value_or(QString())));
        break;
    }
}

bool WorkspaceNavigationController::bookIsReadOnly() const
{
    const std::shared_ptr<ProjectFileRepository> book = _services.session.project();
    if (!book)
        return false;
    try {
        return book->isReadOnly();
    } catch (...) {
        // A book that cannot be reached now says so at its next use.
        return false;
    }
}

void WorkspaceNavigationController::followReadOnlyBook()
{
    if (_readOnlyNotice)
        _window.clearLastingMessage(*std::exchange(_readOnlyNotice, std::nullopt));
    if (!bookIsReadOnly())
        return;
    _readOnlyNotice = readOnlyBookText();
    _window.showLastingMessage(*_readOnlyNotice);
}

} // namespace zembra
