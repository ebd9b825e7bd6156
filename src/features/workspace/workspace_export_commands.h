#pragma once

#include "data/exchange/manuscript_export_service.h"
#include "features/editor/manuscript_check_result.h"
#include "features/publishing/manuscript_export_commands.h"
#include "l10n/ui_text.h"
#include "platform/file_panels.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class CommandRegistry;
class EditorController;
class ProjectSessionController;
class WorkspaceDialogs;

// What the export and check commands need of the window around them.
class ExportWindow
{
public:
    virtual ~ExportWindow() = default;

    virtual void showMessage(const UiText &text) = 0;
    // Shows the editor without the steps of leaving the current mode.
    virtual void showEditor() = 0;
    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    virtual QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// The window's export and check road: it hands the export commands the
// review (the manuscript check dialog), the template dialog and the save
// panel, reports each outcome in the message bar, and turns the review's
// choice of an issue into a selection (or a correction) in the editor. It
// also opens the full-book preview.
class WorkspaceExportCommands : public QObject
{
    Q_OBJECT

public:
    using SuccessMessage = std::function<QString(const QString &path)>;

    struct Services
    {
        ManuscriptExportCommands &exports;
        ProjectSessionController &session;
        EditorController &editor;
    };
    struct Prompts
    {
        // The review, template and preview pages; without them the check
        // stops, the template is none and the preview does not open.
        WorkspaceDialogs *dialogs = nullptr;
        // The save panel; without it no export has a destination.
        FilePanels *filePanels = nullptr;
    };

    WorkspaceExportCommands(Services services, Prompts prompts, ExportWindow &window, QObject *parent = nullptr);

    // Registers the five exports, the manuscript check and the full-book
    // preview, all enabled while a project is open.
    void registerCommands(CommandRegistry &commands);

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
    void updateCommands();

    Services _services;
    Prompts _prompts;
    ExportWindow &_window;
    CommandRegistry *_commands = nullptr;
    std::optional<ManuscriptIssue> _pendingManuscriptIssue;
    std::optional<QString> _pendingIssueSuggestion;
};

} // namespace zembra
