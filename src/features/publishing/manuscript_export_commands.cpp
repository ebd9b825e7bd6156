#include "features/publishing/manuscript_export_commands.h"

#include "data/checks/manuscript_validator.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "data/util/error_text.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "l10n/error_words.h"
#include "session/project_session_controller.h"
#include "jobs/modal_dialogs.h"
#include "jobs/background_jobs.h"

#include <memory>

namespace zembra {

namespace {

ManuscriptExportResult resultOf(ManuscriptExportStatus status)
{
    ManuscriptExportResult result;
    result.status = status;
    return result;
}

ManuscriptExportResult failure(const QString &error)
{
    ManuscriptExportResult result;
    result.status = ManuscriptExportStatus::failed;
    result.error = error;
    return result;
}

} // namespace

// The database that was open when the export began (kept alive so that the
// identity test cannot be fooled by a new database at the same address), its
// check and the file name without extension.
struct ManuscriptExportCommands::Preparation
{
    std::shared_ptr<ProjectManuscriptRepository> database;
    // The item exported, none for the whole book.
    std::optional<qint64> rootNodeId;
    ManuscriptCheckReport report;
    QString fileName;
};

// Exactly one of the two is set.
struct ManuscriptExportCommands::PreparationOutcome
{
    std::optional<Preparation> preparation;
    std::optional<ManuscriptExportResult> result;
};

ManuscriptExportCommands::ManuscriptExportCommands(ProjectSessionController &session, EditorSaveService &saveService,
                                                   EditorController &editor,
                                                   const ManuscriptExportService &exportService,
                                                   BackgroundJobs &jobs, AutomaticBackup automaticBackup)
    : _session(session)
    , _saveService(saveService)
    , _editor(editor)
    , _exportService(exportService)
    , _jobs(jobs)
    , _automaticBackup(std::move(automaticBackup))
{
}

bool ManuscriptExportCommands::isCurrent(const Preparation &preparation) const
{
    return stillShown(preparation.database, preparation.rootNodeId)();
}

std::function<bool()> ManuscriptExportCommands::stillShown(const std::shared_ptr<ProjectManuscriptRepository> &database,
                                                         std::optional<qint64> rootNodeId) const
{
    // The same project, and the exported item still in its book: an export
    // of an item removed meanwhile is dropped like one of a closed project.
    // The test outlives no session (the jobs go first) and keeps no project
    // open.
    const ProjectSessionController *session = &_session;
    const std::weak_ptr<ProjectManuscriptRepository> started = database;
    return [session, started, rootNodeId]() {
        return session->isCurrentProject(started.lock())
               && (!rootNodeId || session->findNode(*rootNodeId) != nullptr);
    };
}

QCoro::Task<ManuscriptExportResult>
ManuscriptExportCommands::write(std::shared_ptr<ProjectManuscriptRepository> database,
                                std::optional<qint64> rootNodeId,
                                std::function<QString(ProjectManuscriptRepository &, const WorkProgress &)> writeFile)
{
    // Reading the book and writing the file take long for a long book: they
    // run off the interface thread on a connection of their own, and a
    // result for a project no longer shown is dropped, before the file is
    // written when the change is seen in time.
    const QString projectPath = database->path();
    std::function<bool()> current = stillShown(database, rootNodeId);
    const BackgroundJobResult<QString> written =
        co_await _jobs.run<ProjectManuscriptRepository>(projectPath, std::move(writeFile), std::move(current));
    switch (written.status) {
    case BackgroundJobStatus::finished: break;
    case BackgroundJobStatus::failed: co_return failure(written.error);
    case BackgroundJobStatus::dropped: co_return resultOf(ManuscriptExportStatus::stale);
    }
    ManuscriptExportResult result = resultOf(ManuscriptExportStatus::completed);
    result.path = written.value;
    co_return result;
}

QCoro::Task<ManuscriptExportCommands::PreparationOutcome>
ManuscriptExportCommands::prepare(std::optional<QString> exportTitle, bool saveFirst,
                                  std::optional<qint64> rootNodeId)
{
    std::shared_ptr<ProjectManuscriptRepository> database = _session.repository<ProjectManuscriptRepository>();
    if (!database)
        co_return PreparationOutcome{std::nullopt, resultOf(ManuscriptExportStatus::unavailable)};

    if (saveFirst && !_editor.isSaved()) {
        EditorSaveResult saved;
        try {
            saved = _saveService.save();
        } catch (...) {
            saved.status = EditorSaveStatus::failed;
            saved.error = currentErrorWords();
        }
        if (saved.status == EditorSaveStatus::saved && _automaticBackup)
            _automaticBackup();
        if (!_editor.isSaved()) {
            ManuscriptExportResult result = resultOf(ManuscriptExportStatus::saveFailed);
            if (saved.error)
                result.error = saved.error->translated();
            co_return PreparationOutcome{std::nullopt, result};
        }
    }
    if (!_session.isCurrentProject(database))
        co_return PreparationOutcome{std::nullopt, resultOf(ManuscriptExportStatus::stale)};

    // The check reads the whole book: it runs on a connection of its own off
    // the interface thread, and its report counts only while the same
    // project is open.
    auto work = [rootNodeId](ProjectManuscriptRepository &readOnly) { return ManuscriptValidator::check(readOnly, rootNodeId); };
    std::function<bool()> current = stillShown(database, std::nullopt);
    const QString path = database->path();
    BackgroundJobResult<ManuscriptCheckReport> checkResult =
        co_await _jobs.run<ProjectManuscriptRepository>(path, std::move(work), std::move(current));
    switch (checkResult.status) {
    case BackgroundJobStatus::finished: break;
    case BackgroundJobStatus::failed: co_return PreparationOutcome{std::nullopt, failure(checkResult.error)};
    case BackgroundJobStatus::dropped:
        co_return PreparationOutcome{std::nullopt, resultOf(ManuscriptExportStatus::stale)};
    }

    try {
        Preparation preparation;
        preparation.report = std::move(*checkResult.value);
        QString name = fallbackExportName;
        if (exportTitle)
            name = *exportTitle;
        else if (_session.metadata())
            name = _session.metadata()->title;
        preparation.fileName = ManuscriptExportService::safeFileName(name);
        preparation.database = std::move(database);
        preparation.rootNodeId = rootNodeId;
        co_return PreparationOutcome{std::move(preparation), std::nullopt};
    } catch (...) {
        co_return PreparationOutcome{std::nullopt, failure(currentErrorText())};
    }
}

QCoro::Task<std::optional<ManuscriptExportResult>>
ManuscriptExportCommands::review(ManuscriptCheckReport report, std::function<bool()> current, Review reviewStep)
{
    // The report comes from a job, which may end while the user is in a
    // dialog the export did not open: the review and the dialogs after it
    // wait until that one is closed, and only for the book still shown.
    const bool alive = co_await noModalLoop(&_jobs);
    if (!alive || !current())
        co_return resultOf(ManuscriptExportStatus::stale);
    const ManuscriptReviewDecision decision = co_await reviewStep(std::move(report));
    if (decision.nodeId) {
        ManuscriptExportResult result = resultOf(ManuscriptExportStatus::openIssue);
        result.nodeId = decision.nodeId;
        co_return result;
    }
    if (!decision.proceed)
        co_return resultOf(ManuscriptExportStatus::cancelled);
    if (!current())
        co_return resultOf(ManuscriptExportStatus::stale);
    co_return std::nullopt;
}

QCoro::Task<ManuscriptExportResult>
ManuscriptExportCommands::exportPublication(ManuscriptExportFormat format, std::optional<QString> exportTitle,
                                            std::optional<qint64> rootNodeId, Review reviewStep,
                                            ChooseTemplate chooseTemplate, ChooseDestination chooseDestination)
{
    PreparationOutcome outcome = co_await prepare(exportTitle, true, rootNodeId);
    if (outcome.result)
        co_return *outcome.result;
    Preparation preparation = std::move(*outcome.preparation);

    // The review takes the report over: a long book's report is large, and
    // nothing reads it afterwards.
    std::function<bool()> current = stillShown(preparation.database, preparation.rootNodeId);
    const std::optional<ManuscriptExportResult> early =
        co_await review(std::move(preparation.report), std::move(current), std::move(reviewStep));
    if (early)
        co_return *early;

    const std::optional<ManuscriptTemplate> chosenTemplate = co_await chooseTemplate(format);
    if (!chosenTemplate)
        co_return resultOf(ManuscriptExportStatus::cancelled);

    const QString suggested = preparation.fileName + QLatin1Char('.') + enumName(format);
    const std::optional<QString> destination = co_await chooseDestination(suggested);
    if (!destination)
        co_return resultOf(ManuscriptExportStatus::cancelled);
    if (!isCurrent(preparation))
        co_return resultOf(ManuscriptExportStatus::stale);

    // The PDF is laid out off the interface thread, where its faces cannot
    // be registered with the font database: they are here, before it starts.
    // A face that cannot be loaded fails the job itself with that error.
    if (format == ManuscriptExportFormat::pdf) {
        try {
            ManuscriptExportService::registerBuiltInPdfFaces();
        } catch (...) {
        }
    }

    // The job has a copy of the service: it must not reach back into the
    // window, which may close while the file is written.
    auto writeFile = [service = _exportService, path = *destination, format, rootNodeId,
                      manuscriptTemplate = *chosenTemplate](ProjectManuscriptRepository &database, const WorkProgress &progress) {
        return service.exportPublication(path, format, database, rootNodeId, manuscriptTemplate, progress);
    };
    ManuscriptExportResult written = co_await write(preparation.database, preparation.rootNodeId, std::move(writeFile));
    co_return written;
}

QCoro::Task<ManuscriptExportResult> ManuscriptExportCommands::exportText(bool markdown,
                                                                         std::optional<QString> exportTitle,
                                                                         std::optional<qint64> rootNodeId,
                                                                         Review reviewStep,
                                                                         ChooseDestination chooseDestination)
{
    PreparationOutcome outcome = co_await prepare(exportTitle, true, rootNodeId);
    if (outcome.result)
        co_return *outcome.result;
    Preparation preparation = std::move(*outcome.preparation);

    // The review takes the report over: a long book's report is large, and
    // nothing reads it afterwards.
    std::function<bool()> current = stillShown(preparation.database, preparation.rootNodeId);
    const std::optional<ManuscriptExportResult> early =
        co_await review(std::move(preparation.report), std::move(current), std::move(reviewStep));
    if (early)
        co_return *early;

    const QString suggested = preparation.fileName + (markdown ? QStringLiteral(".md") : QStringLiteral(".txt"));
    const std::optional<QString> destination = co_await chooseDestination(suggested);
    if (!destination)
        co_return resultOf(ManuscriptExportStatus::cancelled);
    if (!isCurrent(preparation))
        co_return resultOf(ManuscriptExportStatus::stale);

    auto writeFile = [service = _exportService, path = *destination, markdown,
                      rootNodeId](ProjectManuscriptRepository &database, const WorkProgress &progress) {
        return service.exportText(path, markdown, database, rootNodeId, progress);
    };
    ManuscriptExportResult written = co_await write(preparation.database, preparation.rootNodeId, std::move(writeFile));
    co_return written;
}

QCoro::Task<ManuscriptExportResult> ManuscriptExportCommands::check(Review reviewStep,
                                                                    std::optional<qint64> rootNodeId, bool saveFirst)
{
    PreparationOutcome outcome = co_await prepare(std::nullopt, saveFirst, rootNodeId);
    if (outcome.result)
        co_return *outcome.result;
    Preparation preparation = std::move(*outcome.preparation);
    // The review takes the report over: a long book's report is large, and
    // nothing reads it afterwards.
    std::function<bool()> current = stillShown(preparation.database, preparation.rootNodeId);
    const std::optional<ManuscriptExportResult> early =
        co_await review(std::move(preparation.report), std::move(current), std::move(reviewStep));
    if (early)
        co_return *early;
    co_return resultOf(ManuscriptExportStatus::checked);
}

} // namespace zembra
