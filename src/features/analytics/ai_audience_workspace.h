#pragma once

#include "data/analytics/ai_audience_report_export_service.h"
#include "data/analytics/ai_audience_report_repository.h"
#include "jobs/background_jobs.h"
#include "l10n/ui_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QStackedWidget;
class QVBoxLayout;

namespace zembra {

class AiSettingsStore;
class AudiencePrompts;
class AudienceReportPreview;
class FilePanels;
class IconButton;
class LocalizedButton;
class LocalizedText;
class ProjectFileRepository;
class UrlOpener;

// What the AI tab needs of the window besides the book.
struct AiAudienceServices
{
    // The AI settings; without them no analysis runs.
    AiSettingsStore *settings = nullptr;
    // The save panels of the exports; Qt's file dialogs when none.
    FilePanels *filePanels = nullptr;
    // Opens an exported PDF; the desktop's default application when none.
    UrlOpener *opener = nullptr;
    // The analysis, settings, progress and delete dialogs; real ones when none.
    AudiencePrompts *prompts = nullptr;
    // Shows a text (already in the interface language) in the message bar.
    std::function<void(const QString &)> showMessage;
};

struct AiAudienceWorkspaceInputs
{
    std::shared_ptr<ProjectFileRepository> project;
    std::function<void(qint64 nodeId)> openNode;
    std::optional<qint64> selectedNodeId;
    std::function<void()> refreshNodes;
    AiAudienceServices services;
};

// The AI analysis tab: the audience reports stored in the book, newest first,
// a new analysis of the book or of one section, and the opened report with
// its notes, exports and deletion. The list, the manuscript of a run and the
// staleness of a report are read by background jobs on the book's file; the
// requests go out one kind after another; the reports are written on the
// window's own connection. After every wait the tab checks that it still
// shows the book it began with; a result for another book is dropped.
class AiAudienceWorkspace : public QWidget
{
    Q_OBJECT

public:
    // From this width on the run button shows its label.
    static constexpr int wideToolbarWidth = 560;

    explicit AiAudienceWorkspace(AiAudienceWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~AiAudienceWorkspace() override;

    // Another book reads its reports again.
    void setInputs(AiAudienceWorkspaceInputs inputs);
    void loadReports();
    // Ends when the list is read again (or the read was replaced).
    QCoro::Task<> reloadReports();

    // The whole run: settings, the analysis dialog, the requests in the
    // progress dialog, then one saved report per kind.
    QCoro::Task<> runAnalysis();
    // Checks whether the report is still current and shows it.
    QCoro::Task<> openReport(AiAudienceReport report);
    // After the confirmation; true when the report was deleted.
    QCoro::Task<bool> deleteReport(AiAudienceReport report);

    // The actions on an opened report.
    void createReportNote(const AiAudienceReport &report);
    void createInsightNote(const AiAudienceReport &report, const AudienceInsight &insight);
    void exportMarkdown(const AiAudienceReport &report, bool stale);
    void exportPdf(const AiAudienceReport &report, bool stale);

    bool loading() const { return _loading; }
    bool running() const { return _running; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const std::vector<AiAudienceReport> &reports() const { return _reports; }
    // The report shown over the window, if any.
    AudienceReportPreview *preview() const;

signals:
    void reportsSettled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> load(int generation);
    QCoro::Task<std::optional<AiSettings>> loadValidSettings();
    QCoro::Task<std::optional<AiSettings>> readSettings();
    void showState();
    void showReports();
    void setRunning(bool running);
    void showMessage(const UiText &text);
    AudiencePrompts &prompts();
    AiAudienceReportExportService exporter();
    // The tab still shows the book.
    bool showing(const std::shared_ptr<ProjectFileRepository> &project) const;

    AiAudienceWorkspaceInputs _inputs;
    std::vector<AiAudienceReport> _reports;
    std::optional<QString> _loadError;
    bool _loading = true;
    bool _running = false;
    int _generation = 0;

    QStackedWidget *_body = nullptr;
    LocalizedText *_count = nullptr;
    QVBoxLayout *_list = nullptr;
    LocalizedButton *_runWide = nullptr;
    IconButton *_runNarrow = nullptr;
    LocalizedButton *_analyzeEmpty = nullptr;
    QPointer<QDialog> _preview;
    std::unique_ptr<AudiencePrompts> _ownPrompts;
    std::unique_ptr<FilePanels> _ownPanels;
    std::unique_ptr<UrlOpener> _ownOpener;
    // Set when the system found no application to open an exported PDF.
    bool _exportedFileNotOpened = false;
    BackgroundJobs _jobs;
};

} // namespace zembra
