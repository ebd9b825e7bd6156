/*
 * Runs the three commands that add a new top-level branch to a project: copying the selected one,
 * translating it, or generating an article. Each captures the project first, asks its questions
 * through the window and the prompts, builds the branch, and ends in finishCreatedBranch(), which
 * shows and selects it. The commands are coroutines, so the window, the selection and the open
 * project can all change while they wait; the guard and sameProject() are therefore tested again
 * before results are used. An empty answer from a prompt ends a command without a message.
 */
#include "features/ai/ai_branch_commands.h"

#include "data/ai/ai_structure_service.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/util/error_text.h"
#include "features/ai/ai_prompts.h"
#include "features/structure/structure_branch_service.h"
#include "features/structure/structure_controller.h"
#include "jobs/await_guard.h"
#include "session/project_session_controller.h"

namespace zembra {

namespace {

// Both lookups are dereferenced at once, so the project has to yield both repositories. Callers
// pass the project captured when the command began, not whichever is open now.
StructureStore storeOf(const std::shared_ptr<ProjectFileRepository> &project)
{
    return StructureStore{*projectRepository<ProjectStructureRepository>(project),
                          *projectRepository<ProjectVersionRepository>(project)};
}

// The structure service's calls with the service in their own frames, so
// that it lives as long as the call.
QCoro::Task<StructureBranch> translate(AiSettings settings, StructureBranch source, QString language,
                                       AiCancellation cancellation)
{
    const AiStructureService service;
    StructureBranch translated = co_await service.translateBranch(std::move(settings), std::move(source),
                                                                  std::move(language), std::move(cancellation));
    co_return translated;
}

// The article is this frame's own copy, so its strings can be moved out one by one. Its model and
// effort are not passed on here; the settings come from the caller's applyTo() call.
QCoro::Task<StructureBranch> write(AiSettings settings, AiArticleGenerationRequest article,
                                   AiCancellation cancellation)
{
    const AiStructureService service;
    StructureBranch written =
        co_await service.generateArticle(std::move(settings), std::move(article.brief), std::move(article.language),
                                         article.targetWords, std::move(article.topic), std::move(cancellation));
    co_return written;
}

QString effortText(AiReasoningEffort effort)
{
    return storageValue(effort).value_or(QStringLiteral("default"));
}

} // namespace

// The services and the window are kept by reference, so they must outlive this object.
AiBranchCommands::AiBranchCommands(Services services, AiBranchWindow &window, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _window(window)
{
}

QString AiBranchCommands::translationNote(const QString &language, const QString &model, AiReasoningEffort effort)
{
    return QStringLiteral("AI translation to ") + language + QStringLiteral(" [") + model + QStringLiteral(", ")
           + effortText(effort) + QStringLiteral("]");
}

// With model "m1" and an effort that has no storage value the note reads "AI generated article
// [m1, default]".
QString AiBranchCommands::articleNote(const QString &model, AiReasoningEffort effort)
{
    return QStringLiteral("AI generated article [") + model + QStringLiteral(", ") + effortText(effort)
           + QStringLiteral("]");
}

// The node is returned as a copy, so a command keeps the id and title it started with even if the
// selection moves while it waits.
std::optional<BookNode> AiBranchCommands::selectedBranchRoot()
{
    std::optional<BookNode> node = _services.session.selectedNode();
    if (!_services.session.hasProject() || !node) {
        _window.showMessage(UiText("Select a structure item first"));
        return std::nullopt;
    }
    return node;
}

bool AiBranchCommands::sameProject(const std::shared_ptr<ProjectFileRepository> &project) const
{
    return _services.session.isCurrentProject(project);
}

QCoro::Task<> AiBranchCommands::run(RootNodeCreationAction action)
{
    switch (action) {
    case RootNodeCreationAction::duplicateSelected:
        co_await duplicateSelectedBranch();
        break;
    case RootNodeCreationAction::translateSelected:
        co_await translateSelectedBranch();
        break;
    case RootNodeCreationAction::generateArticle:
        co_await generateArticleBranch();
        break;
    case RootNodeCreationAction::empty:
        break;
    }
}

QCoro::Task<> AiBranchCommands::duplicateSelectedBranch()
{
    const std::shared_ptr<ProjectFileRepository> project = _services.session.project();
    const std::optional<BookNode> node = selectedBranchRoot();
    if (!node)
        co_return;
    // alive is tested before sameProject() in the conditions below, because sameProject() reads
    // this object's members and must not run once the guard has failed.
    const AwaitGuard<AiBranchCommands> alive(this, [this] { return _window.shown(); });
    const bool confirmed = co_await _window.confirmLeaveUnsaved();
    if (!confirmed || !alive)
        co_return;
    const std::optional<QString> title = co_await _services.prompts.askCopyTitle(node->title);
    if (!title || !alive || !sameProject(project))
        co_return;
    // Filled inside the try, and the catch returns, so root holds a value wherever it is
    // dereferenced below.
    std::optional<qint64> root;
    try {
        root = StructureBranchService::duplicate(storeOf(project), node->id, *title).rootNodeId;
    } catch (...) {
        // Nothing is awaited inside this try, so the guard checked just above still holds and the
        // window can be used.
        _window.showMessage(UiText("Branch could not be copied: ") + currentErrorText());
        co_return;
    }
    const UiText done("Branch copied");
    co_await finishCreatedBranch(project, *root, done);
}

// Shared opening of both AI commands. Unsaved text is settled before the settings are asked for,
// and an empty result ends the command. It makes its own guard, as it is a coroutine with waits of
// its own; callers still test theirs afterwards.
QCoro::Task<std::optional<AiBranchCommands::Prepared>>
AiBranchCommands::prepare(std::shared_ptr<ProjectFileRepository> project)
{
    const AwaitGuard<AiBranchCommands> alive(this, [this] { return _window.shown(); });
    const bool confirmed = co_await _window.confirmLeaveUnsaved();
    if (!confirmed || !alive)
        co_return std::nullopt;
    const std::optional<AiSettings> settings = co_await _window.resolveAiSettings();
    if (!settings || !alive || !sameProject(project))
        co_return std::nullopt;
    // Read only after the project check, so the language code belongs to the project the command
    // started with.
    const std::optional<ProjectMetadata> &metadata = _services.session.metadata();
    QString code = metadata ? metadata->languageCode : QString();
    // A missing code counts as "en": the translation dialog then starts at Russian and the article
    // dialog at English.
    if (code.isEmpty())
        code = QStringLiteral("en");
    co_return Prepared{*settings, code};
}

QCoro::Task<> AiBranchCommands::translateSelectedBranch()
{
    const std::shared_ptr<ProjectFileRepository> project = _services.session.project();
    const std::optional<BookNode> node = selectedBranchRoot();
    if (!node)
        co_return;
    const AwaitGuard<AiBranchCommands> alive(this, [this] { return _window.shown(); });
    const std::optional<Prepared> prepared = co_await prepare(project);
    if (!prepared || !alive)
        co_return;
    const std::optional<AiBranchTranslationRequest> request =
        co_await _services.prompts.askTranslation(prepared->settings, prepared->languageCode, node->title);
    if (!request || !alive || !sameProject(project))
        co_return;
    std::optional<qint64> root;
    try {
        // Captured after the dialog, so the request works on the branch as stored at this moment;
        // edits made during the request don't reach it.
        const StructureBranch source = StructureBranchService::capture(storeOf(project), node->id);
        const AiSettings settings = request->applyTo(prepared->settings);
        const QString language = request->targetLanguage;
        const QString title = QStringLiteral("Translating branch");
        // The lambda is no coroutine itself. translate() takes its parameters by value, so its
        // frame holds copies and doesn't depend on the lambda's captures living on.
        AiPrompts::Task<StructureBranch> task = [settings, source, language](AiCancellation cancellation) {
            return translate(settings, source, language, std::move(cancellation));
        };
        const std::optional<StructureBranch> translated = co_await _services.prompts.runBranchTask(title, task);
        if (!translated || !alive || !sameProject(project))
            co_return;
        root = StructureBranchService::create(storeOf(project), *translated,
                                              translationNote(language, request->model, request->reasoningEffort),
                                              VersionSource::ai)
                   .rootNodeId;
    } catch (...) {
        // The exception can come from the awaited request, by which time the window may be gone,
        // so the guard is tested before it is used.
        if (alive)
            _window.showMessage(UiText("Branch could not be translated: ") + currentErrorText());
        co_return;
    }
    const UiText done("Translated branch created");
    co_await finishCreatedBranch(project, *root, done);
}

// Unlike the other two commands this one needs only an open project, no selected item.
QCoro::Task<> AiBranchCommands::generateArticleBranch()
{
    const std::shared_ptr<ProjectFileRepository> project = _services.session.project();
    if (!project) {
        _window.showMessage(UiText("Create or open a project first"));
        co_return;
    }
    const AwaitGuard<AiBranchCommands> alive(this, [this] { return _window.shown(); });
    const std::optional<Prepared> prepared = co_await prepare(project);
    if (!prepared || !alive)
        co_return;
    const std::optional<AiArticleGenerationRequest> request =
        co_await _services.prompts.askArticle(prepared->settings, prepared->languageCode);
    if (!request || !alive || !sameProject(project))
        co_return;
    std::optional<qint64> root;
    try {
        const AiSettings settings = request->applyTo(prepared->settings);
        const AiArticleGenerationRequest article = *request;
        const QString title = QStringLiteral("Generating article");
        AiPrompts::Task<StructureBranch> task = [settings, article](AiCancellation cancellation) {
            return write(settings, article, std::move(cancellation));
        };
        const std::optional<StructureBranch> generated = co_await _services.prompts.runBranchTask(title, task);
        if (!generated || !alive || !sameProject(project))
            co_return;
        root = StructureBranchService::create(storeOf(project), *generated,
                                              articleNote(request->model, request->reasoningEffort), VersionSource::ai)
                   .rootNodeId;
    } catch (...) {
        if (alive)
            _window.showMessage(UiText("Article could not be generated: ") + currentErrorText());
        co_return;
    }
    const UiText done("AI article created");
    co_await finishCreatedBranch(project, *root, done);
}

QCoro::Task<> AiBranchCommands::finishCreatedBranch(std::shared_ptr<ProjectFileRepository> project,
                                                    qint64 rootNodeId, UiText successMessage)
{
    if (!sameProject(project))
        co_return;
    // The nodes are refreshed even if the window is no longer shown; the rest is display only.
    // Refreshing comes first because the collapse and the selection address the new root by its
    // id.
    _services.session.refreshNodes();
    if (!_window.shown())
        co_return;
    const AwaitGuard<AiBranchCommands> alive(this, [this] { return _window.shown(); });
    _services.structure.collapse(rootNodeId);
    co_await _window.selectNode(rootNodeId, true);
    if (!alive || !sameProject(project))
        co_return;
    // The branch's first section is there to write in: the keys leave the
    // tree, the menu's button or the dialog that made it.
    if (_services.session.selectedNodeId() == rootNodeId)
        _window.focusSectionText();
    _window.showMessage(successMessage);
}

} // namespace zembra
