#pragma once

#include "data/analytics/book_analytics_records.h"
#include "features/analytics/ai_audience_workspace.h"
#include "jobs/background_jobs.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace zembra {

class IconButton;
class LocalizedText;
class ProjectFileRepository;

struct BookAnalyticsWorkspaceInputs
{
    // The open book; the analysis reads its file on a connection of its own.
    std::shared_ptr<ProjectFileRepository> project;
    std::function<void(qint64 nodeId)> openNode;
    std::optional<qint64> selectedNodeId;
    std::function<void()> refreshNodes;
    // Handed on to the AI tab.
    AiAudienceServices audience;
};

// The screen of the analytics mode: the book's counts, text analysis,
// sections, story links and findings on report tabs, beside the AI analysis
// tab. The analysis runs as a background job on the book's file when the
// screen is made, on refresh and after the calculation settings change; only
// the newest analysis of the book still shown may change the screen.
class BookAnalyticsWorkspace : public QWidget
{
    Q_OBJECT

public:
    enum Tab { overviewTab, textTab, structureTab, storyTab, checksTab, aiTab, tabCount };

    explicit BookAnalyticsWorkspace(BookAnalyticsWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~BookAnalyticsWorkspace() override;

    const BookAnalyticsWorkspaceInputs &inputs() const { return _inputs; }
    // Another book starts a new analysis; other inputs are passed on.
    void setInputs(BookAnalyticsWorkspaceInputs inputs);

    // Runs the analysis with the current settings.
    void load();
    // Shows the calculation settings dialog; new settings analyse again.
    void editSettings();
    // Stores the settings and analyses again.
    void applySettings(const BookAnalyticsSettings &settings);

    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    // The last report, none before the first.
    const BookAnalyticsReport *report() const { return _report.get(); }
    const BookAnalyticsSettings &settings() const { return _settings; }
    int currentTab() const;
    void selectTab(int tab);
    // The page of a tab, built whole now if it was still waiting for its
    // turns; none before the first report.
    QWidget *page(int tab);
    // Every report page is built whole.
    bool pagesBuilt() const;

signals:
    // An analysis ended and its outcome is shown (report or error).
    void loadSettled();

private:
    QCoro::Task<> analyse(int generation);
    void showState();
    // Starts the shown page at once and builds the rest of it a part per
    // turn; then the other pages when buildOthers, else each when its tab is
    // chosen.
    void showReport(bool buildOthers = true);
    // Makes the page of a tab in place of its placeholder, with its first
    // part, when it is still waiting.
    void startPage(int tab);
    // Adds the next part to the page of a tab; false when it has none left.
    bool buildNextPart(int tab);
    // Builds the parts still waiting, one per turn of the event loop.
    void buildPendingPages();
    void buildNextPendingPart();
    void paintTabIcons();
    void retranslateTabs();
    AiAudienceWorkspaceInputs audienceInputs() const;

    BookAnalyticsWorkspaceInputs _inputs;
    BookAnalyticsSettings _settings;
    // Shared with the pages, which read it as they are built and shown.
    std::shared_ptr<const BookAnalyticsReport> _report;
    std::optional<QString> _error;
    bool _loading = true;
    int _generation = 0;
    bool _buildOthers = true;
    QTimer *_partTimer = nullptr;
    // The parts of each report page still to be added (the page is none
    // while the tab shows its placeholder).
    struct PendingParts
    {
        QPointer<QWidget> page;
        std::vector<std::function<void()>> parts;
        std::size_t next = 0;
    };
    std::array<PendingParts, aiTab> _pending;

    IconButton *_settingsButton = nullptr;
    IconButton *_refreshButton = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_body = nullptr;
    QProgressBar *_progress = nullptr;
    LocalizedText *_errorText = nullptr;
    QStackedWidget *_pages = nullptr;
    // Last, so it goes first: an analysis still running when the screen
    // closes is dropped.
    BackgroundJobs _jobs;
};

} // namespace zembra
