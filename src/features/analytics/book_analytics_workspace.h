#pragma once

#include "data/analytics/book_analytics_records.h"
#include "features/analytics/ai_audience_workspace.h"
#include "jobs/background_jobs.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QStackedWidget;
class QTabBar;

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
    const std::optional<BookAnalyticsReport> &report() const { return _report; }
    const BookAnalyticsSettings &settings() const { return _settings; }
    int currentTab() const;
    void selectTab(int tab);
    // The page of a tab, none before the first report.
    QWidget *page(int tab) const;

signals:
    // An analysis ended and its outcome is shown (report or error).
    void loadSettled();

private:
    QCoro::Task<> analyse(int generation);
    void showState();
    // Builds the shown page at once; the others on later turns when
    // buildOthers, else when their tab is chosen.
    void showReport(bool buildOthers = true);
    // The page of a tab, built now if it was still waiting for its turn.
    QWidget *buildPage(int tab) const;
    void buildPendingPages(int round);
    void paintTabIcons();
    void retranslateTabs();
    AiAudienceWorkspaceInputs audienceInputs() const;

    BookAnalyticsWorkspaceInputs _inputs;
    BookAnalyticsSettings _settings;
    std::optional<BookAnalyticsReport> _report;
    std::optional<QString> _error;
    bool _loading = true;
    int _generation = 0;
    // The report whose pages are being built; a newer one stops the turns.
    int _pageRound = 0;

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
