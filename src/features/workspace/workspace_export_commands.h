#pragma once

#include "data/exchange/manuscript_export_service.h"
#include "features/editor/manuscript_check_result.h"
#include "features/publishing/manuscript_export_commands.h"
#include "platform/file_panels.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class ZembraHomeState;

// The window's export and check road: it hands the export commands the
// review (the manuscript check dialog), the template dialog and the save
// panel, reports each outcome in the message bar, and turns the review's
// choice of an issue into a selection (or a correction) in the editor. It
// also opens the full-book preview.
class WorkspaceExportCommands
{
public:
    using SuccessMessage = std::function<QString(const QString &path)>;

    explicit WorkspaceExportCommands(ZembraHomeState &state);

    // The type group of the save panel for an export format or text kind.
    static FileType fileTypeFor(ManuscriptExportFormat format);
    static FileType textFileType(bool markdown);

    // Markdown or plain text of the book or of one item's subtree.
    QCoro::Task<> exportProject(bool markdown, std::optional<QString> exportTitle = std::nullopt,
                                std::optional<qint64> rootNodeId = std::nullopt);
    // DOCX, EPUB or PDF of the book or of one item's subtree.
    QCoro::Task<> exportPublication(ManuscriptExportFormat format, std::optional<QString> exportTitle = std::nullopt,
                                    std::optional<qint64> rootNodeId = std::nullopt);
    // The check of the book (or of one item) with its review; true when the
    // review ended with going on.
    QCoro::Task<bool> showManuscriptCheck(bool beforeExport = false, std::optional<qint64> rootNodeId = std::nullopt,
                                          bool saveFirst = true);
    // The preview of the book (no root) or of one item, once the editor's
    // text is stored.
    QCoro::Task<> showPreview(std::optional<qint64> rootNodeId = std::nullopt);
    QCoro::Task<> showFullBookPreview() { return showPreview(std::nullopt); }

    // The steps the export commands call back.
    QCoro::Task<std::optional<QString>> selectExportDestination(QString suggestedName, FileType type);
    QCoro::Task<ManuscriptReviewDecision> reviewManuscript(ManuscriptCheckReport report, bool beforeExport);
    void handleManuscriptExportResult(const ManuscriptExportResult &result, SuccessMessage successMessage = {});
    QCoro::Task<> handleManuscriptExportResultAsync(ManuscriptExportResult result, SuccessMessage successMessage);
    // Selects (or corrects) the issue the review chose, once its section is
    // the selected one and its text is still the text that was checked.
    void openPendingManuscriptIssue();

    const std::optional<ManuscriptIssue> &pendingManuscriptIssue() const { return _pendingManuscriptIssue; }

private:
    ManuscriptExportCommands::Review reviewStep(bool beforeExport);

    ZembraHomeState &_state;
    std::optional<ManuscriptIssue> _pendingManuscriptIssue;
    std::optional<QString> _pendingIssueSuggestion;
};

} // namespace zembra
