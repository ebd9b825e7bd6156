#pragma once

#include "data/checks/manuscript_check_report.h"
#include "data/exchange/manuscript_document.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/util/enum_names.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class BackgroundJobs;
class EditorSaveService;
class ProjectManuscriptRepository;
class EditorController;
class ProjectSessionController;

enum class ManuscriptExportStatus { completed, cancelled, checked, openIssue, unavailable, saveFailed, stale, failed };

template<> struct EnumNames<ManuscriptExportStatus> {
    static constexpr const char *typeName = "ManuscriptExportStatus";
    static constexpr std::array<const char *, 8> names{"completed",   "cancelled",  "checked", "openIssue",
                                                       "unavailable", "saveFailed", "stale",   "failed"};
};

// How one export or check ended.
struct ManuscriptExportResult
{
    ManuscriptExportStatus status = ManuscriptExportStatus::cancelled;
    std::optional<QString> path;   // completed: the file written
    std::optional<qint64> nodeId;  // openIssue: the item whose issue is to be opened
    std::optional<QString> error;  // failed, and saveFailed when the save reported one
};

// The answer of the review of a manuscript check.
struct ManuscriptReviewDecision
{
    bool proceed = false;
    std::optional<qint64> nodeId; // open this item's issue instead of going on

    static ManuscriptReviewDecision stop() { return {false, std::nullopt}; }
    static ManuscriptReviewDecision goOn() { return {true, std::nullopt}; }
};

// The export road of the workspace window: save the open section, check the
// manuscript, let the user review the check, ask for a template and a
// destination, make sure the same project is still open, and write the file.
// The user-facing steps are callbacks of the window. Nothing here shows
// anything, and no error of the store, the check or the writers escapes: they
// become the status failed. Errors thrown by the callbacks do reach the
// caller.
class ManuscriptExportCommands
{
public:
    using Review = std::function<QCoro::Task<ManuscriptReviewDecision>(ManuscriptCheckReport)>;
    using ChooseTemplate = std::function<QCoro::Task<std::optional<ManuscriptTemplate>>(ManuscriptExportFormat)>;
    // Takes the suggested file name ("My_Book.docx"); answers the chosen path.
    using ChooseDestination = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    using AutomaticBackup = std::function<void()>;

    static inline const QString fallbackExportName = QStringLiteral("book_export");

    // The check runs through jobs, off the interface thread.
    ManuscriptExportCommands(ProjectSessionController &session, EditorSaveService &saveService,
                             EditorController &editor, const ManuscriptExportService &exportService,
                             BackgroundJobs &jobs, AutomaticBackup automaticBackup);

    QCoro::Task<ManuscriptExportResult> exportPublication(ManuscriptExportFormat format,
                                                          std::optional<QString> exportTitle,
                                                          std::optional<qint64> rootNodeId, Review review,
                                                          ChooseTemplate chooseTemplate,
                                                          ChooseDestination chooseDestination);
    // Markdown (".md") or plain text (".txt").
    QCoro::Task<ManuscriptExportResult> exportText(bool markdown, std::optional<QString> exportTitle,
                                                   std::optional<qint64> rootNodeId, Review review,
                                                   ChooseDestination chooseDestination);
    // The preparation and the review without writing anything; checked when
    // the review says go on.
    QCoro::Task<ManuscriptExportResult> check(Review review, std::optional<qint64> rootNodeId = std::nullopt,
                                              bool saveFirst = true);

private:
    struct Preparation;
    struct PreparationOutcome;

    QCoro::Task<PreparationOutcome> prepare(std::optional<QString> exportTitle, bool saveFirst,
                                            std::optional<qint64> rootNodeId);
    // Hands the report to the review; none when the export goes on.
    QCoro::Task<std::optional<ManuscriptExportResult>> review(ManuscriptCheckReport report,
                                                              std::function<bool()> current, Review review);
    bool isCurrent(const Preparation &preparation) const;
    // Whether the project (and the item, if any) is still the one shown; the
    // test keeps neither the project nor these commands alive.
    std::function<bool()> stillShown(const std::shared_ptr<ProjectManuscriptRepository> &database,
                                     std::optional<qint64> rootNodeId) const;
    // Runs writeFile as a background job; completed with the path it wrote.
    QCoro::Task<ManuscriptExportResult>
    write(std::shared_ptr<ProjectManuscriptRepository> database, std::optional<qint64> rootNodeId,
          std::function<QString(ProjectManuscriptRepository &, const WorkProgress &)> writeFile);

    ProjectSessionController &_session;
    EditorSaveService &_saveService;
    EditorController &_editor;
    const ManuscriptExportService &_exportService;
    BackgroundJobs &_jobs;
    AutomaticBackup _automaticBackup;
};

} // namespace zembra
