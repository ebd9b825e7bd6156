/*
 * Runs the analysis of the open book as a background job and shows its report as tabbed pages
 * beside the AI tab. load() starts a numbered run, analyse() awaits the job and stores the report
 * or the error, and showState() picks the loading, error or report page from _loading and _error.
 * showReport() then fills the stack with empty placeholders, which startPage() and buildNextPart()
 * replace and fill piece by piece, driven by a zero-interval timer. Tab numbers index the tab bar,
 * the page stack and _pending alike, so the order has to agree in all three.
 */
#include "features/analytics/book_analytics_workspace.h"

#include "data/analytics/book_analytics_service.h"
#include "data/store/repositories/project_file_repository.h"
#include "features/analytics/ai_audience_workspace.h"
#include "features/analytics/analytics_report_pages.h"
#include "features/analytics/analytics_settings_dialog.h"
#include "jobs/job_progress_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "session/project_repositories.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int barPadding = 16;
constexpr int progressWidth = 200;
constexpr int errorGap = 12;

// The values double as stack indexes in _body, so the constructor has to insert the three pages in
// this order: loading is 0, error 1, report 2.
enum BodyPage { loadingPage, errorPage, reportPage };

struct TabLook
{
    const char *icon;
    const char *label;
};

// Indexed by tab number. The labels are kept as keys and translated in retranslateTabs(), so a
// change of language needs no other table. A new order here must also be made in the kinds table
// of startPage(): tab 4, for example, reads "Checks" here and gets the findings page there.
constexpr TabLook tabLooks[BookAnalyticsWorkspace::tabCount] = {
    {"dashboard", uiKey("Overview")},  {"text_fields", uiKey("Text")}, {"account_tree", uiKey("Structure")},
    {"menu_book", uiKey("Story")},     {"checklist", uiKey("Checks")}, {"people", uiKey("AI analysis")},
};

} // namespace

BookAnalyticsWorkspace::BookAnalyticsWorkspace(BookAnalyticsWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("BookAnalyticsWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(barPadding, barPadding / 2, barPadding / 2, 0);
    auto *title = new LocalizedText(UiText("Book analysis"));
    title->setObjectName(QStringLiteral("analyticsTitle"));
    applyTextStyle(title, AppTextStyle::titleLarge);
    bar->addWidget(title, 1);
    _settingsButton =
        new IconButton(QStringLiteral("tune"), QStringLiteral("Calculation settings"), [this]() { editSettings(); });
    _settingsButton->setObjectName(QStringLiteral("analyticsSettings"));
    bar->addWidget(_settingsButton);
    _refreshButton = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh analysis"), [this]() { load(); });
    _refreshButton->setObjectName(QStringLiteral("analyticsRefresh"));
    bar->addWidget(_refreshButton);
    column->addLayout(bar);

    _tabs = new QTabBar;
    _tabs->setObjectName(QStringLiteral("analyticsTabs"));
    _tabs->setExpanding(false);
    _tabs->setUsesScrollButtons(true);
    _tabs->setDrawBase(false);
    // The tabs start without text or icon; the two calls below fill them in, and the same calls
    // run again when the theme or the language changes.
    for (int tab = 0; tab < tabCount; ++tab)
        _tabs->addTab(QString());
    paintTabIcons();
    // _report is still empty here, so this sets the labels and does not go on to showReport(),
    // which would need the _pages stack created further down.
    retranslateTabs();
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &BookAnalyticsWorkspace::retranslateTabs);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(barPadding / 2, 0, barPadding, 0);
    tabRow->addWidget(_tabs);
    tabRow->addStretch(1);
    column->addLayout(tabRow);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    column->addWidget(line);

    _body = new QStackedWidget;
    _body->setObjectName(QStringLiteral("analyticsBody"));
    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("analyticsProgress"));
    _progress->setTextVisible(false);
    _progress->setFixedWidth(progressWidth);
    followJobProgress(_progress, _jobs);
    waitingLayout->addWidget(_progress, 0, Qt::AlignCenter);
    _body->insertWidget(loadingPage, waiting);

    auto *failed = new QWidget;
    failed->setObjectName(QStringLiteral("analyticsErrorState"));
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setSpacing(errorGap);
    failedLayout->addStretch(1);
    // The error is shown as it comes.
    auto *errorText = new QLabel;
    // showState() finds the label by this name to set the error text, so the name has to change in
    // both places together.
    errorText->setObjectName(QStringLiteral("analyticsError"));
    errorText->setWordWrap(true);
    errorText->setAlignment(Qt::AlignCenter);
    setThemeForeground(errorText, ColorRole::error);
    failedLayout->addWidget(errorText);
    auto *retry = new LocalizedButton(UiText("Try again"), ButtonKind::filled);
    retry->setObjectName(QStringLiteral("analyticsTryAgain"));
    retry->setIconName(QStringLiteral("refresh"));
    connect(retry, &QPushButton::clicked, this, [this]() { load(); });
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    _body->insertWidget(errorPage, failed);

    // A timer of no interval times out once per turn of the event loop, after
    // the events waiting: one part of a page per turn.
    _partTimer = new QTimer(this);
    _partTimer->setInterval(0);
    connect(_partTimer, &QTimer::timeout, this, &BookAnalyticsWorkspace::buildNextPendingPart);

    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("analyticsPages"));
    _body->insertWidget(reportPage, _pages);
    column->addWidget(_body, 1);
    // Connected after the tabs were added, as adding the first one already emits currentChanged.
    // Until the first report the stack is empty and the range check ignores the choice;
    // showReport() later reads the chosen tab from the bar.
    connect(_tabs, &QTabBar::currentChanged, _pages, [this](int tab) {
        if (tab >= 0 && tab < _pages->count()) {
            // A chosen page shows its first part at once; its other parts
            // come before those of any other page.
            if (tab < aiTab) {
                startPage(tab);
                buildPendingPages();
            }
            _pages->setCurrentIndex(tab);
        }
    });

    // The report pages take the theme's colours when they are built: a new
    // theme builds the shown one again from the report, and each other one
    // when its tab is chosen.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() {
        paintTabIcons();
        if (_report && !_loading)
            showReport(false);
    });
    // Comes last because load() calls showState() at once, which uses the buttons and the body
    // built above.
    load();
}

BookAnalyticsWorkspace::~BookAnalyticsWorkspace() = default;

void BookAnalyticsWorkspace::setInputs(BookAnalyticsWorkspaceInputs inputs)
{
    // Has to be worked out before the move below empties inputs. A missing project on either side
    // counts as another book, so closing the project also reloads and ends in the error page.
    const bool otherBook = !_inputs.project || !inputs.project || _inputs.project->path() != inputs.project->path();
    _inputs = std::move(inputs);
    // The AI page exists only once a first report was shown; before that page() returns null, the
    // cast gives null too, and the page gets its inputs when showReport() creates it.
    if (auto *audience = qobject_cast<AiAudienceWorkspace *>(page(aiTab)))
        audience->setInputs(audienceInputs());
    if (otherBook)
        load();
}

void BookAnalyticsWorkspace::load()
{
    // The newest number wins: if run 1 is still going when this makes the number 2, run 1 finds 1
    // == 2 false when it resumes and leaves the screen to run 2. Disabling the refresh button is
    // not enough for that, as setInputs() can start a run during another one.
    const int generation = ++_generation;
    _loading = true;
    _error.reset();
    showState();
    // Nobody awaits the analysis; only while it is the newest of a screen
    // that still shows its book does it change anything.
    QCoro::Task<> running = analyse(generation);
}

QCoro::Task<> BookAnalyticsWorkspace::analyse(int generation)
{
    // A copy of the pointer keeps the repository alive across the await and remembers which book
    // this run belongs to, even after setInputs() has replaced _inputs.
    const std::shared_ptr<ProjectFileRepository> project = _inputs.project;
    std::function<bool()> current = [this, generation, project]() {
        return generation == _generation && sameProject(project, _inputs.project);
    };
    const AwaitGuard stillCurrent(this, current);
    if (!project) {
        _loading = false;
        _error = QStringLiteral("No project is open");
        showState();
        emit loadSettled();
        co_return;
    }
    // Copied so that the job works with the settings of its start, whatever applySettings() stores
    // meanwhile.
    const BookAnalyticsSettings settings = _settings;
    // The work reads the book on the job's own read-only connection. It
    // tells how far it got, so the bar fills instead of running to and fro:
    // the interface thread paints it when the share changes, not on every
    // frame of an animation.
    auto work = [settings](auto &database, const WorkProgress &progress) {
        return BookAnalyticsService::analyze(database, settings, progress);
    };
    const QString projectPath = project->path();
    BackgroundJobResult<BookAnalyticsReport> result = co_await _jobs.run(projectPath, std::move(work), current);
    // An overtaken run returns without touching _loading or emitting loadSettled, since the newer
    // run still owns both. The guard has to be asked before any member is read, as the screen may
    // be gone after the await.
    if (!stillCurrent || result.status == BackgroundJobStatus::dropped)
        co_return;
    _loading = false;
    if (result.status == BackgroundJobStatus::failed) {
        _error = result.error;
    } else {
        _report = std::make_shared<const BookAnalyticsReport>(std::move(*result.value));
        showReport();
    }
    showState();
    emit loadSettled();
}

void BookAnalyticsWorkspace::showState()
{
    // _loading is looked at before _error, so a reload hides an earlier failure. A failed run
    // leaves the previous _report in place, though the error page covers it.
    _settingsButton->setEnabled(!_loading);
    _refreshButton->setEnabled(!_loading);
    if (_loading) {
        _body->setCurrentIndex(loadingPage);
    } else if (_error) {
        findChild<QLabel *>(QStringLiteral("analyticsError"))->setText(*_error);
        _body->setCurrentIndex(errorPage);
    } else {
        _body->setCurrentIndex(reportPage);
    }
}

void BookAnalyticsWorkspace::showReport(bool buildOthers)
{
    // Read from the tab bar, not from the stack, whose current index changes while the pages are
    // taken out below.
    const int shownTab = currentTab();
    // The AI tab keeps its state across analyses of the same book.
    QWidget *audience = _pages->count() > aiTab ? _pages->widget(aiTab) : nullptr;
    while (_pages->count() > 0) {
        QWidget *old = _pages->widget(0);
        _pages->removeWidget(old);
        // Deleted from the event loop, so an old page whose own handler led here outlives that
        // handler.
        if (old != audience)
            old->deleteLater();
    }
    // Drops the part builders and page pointers of the old pages; otherwise the timer would go on
    // building into widgets about to be deleted.
    _pending = {};
    // Each page is built a part per turn of the interface thread, the shown
    // one first, so that no turn builds a whole page, let alone all of them.
    for (int tab = 0; tab < aiTab; ++tab) {
        auto *pending = new QWidget;
        pending->setProperty("pendingPage", true);
        _pages->insertWidget(tab, pending);
    }
    if (!audience)
        audience = new AiAudienceWorkspace(audienceInputs());
    _pages->insertWidget(aiTab, audience);
    if (shownTab < aiTab)
        startPage(shownTab);
    _pages->setCurrentIndex(shownTab);
    // When false, the pages not shown stay placeholders until their tab is chosen and
    // currentChanged starts them.
    _buildOthers = buildOthers;
    buildPendingPages();
}

void BookAnalyticsWorkspace::buildPendingPages()
{
    if (!_partTimer->isActive())
        _partTimer->start();
}

void BookAnalyticsWorkspace::buildNextPendingPart()
{
    // The shown page first, then the others in tab order.
    const int shown = currentTab();
    // buildNextPart() returns false once the shown page is complete, and the turn then goes to the
    // other pages.
    if (shown < aiTab && _pending[std::size_t(shown)].page && buildNextPart(shown))
        return;
    if (_buildOthers) {
        for (int tab = 0; tab < aiTab; ++tab) {
            // startPage() already builds the first part of the page, so the turn ends here to keep
            // to one part.
            if (!_pending[std::size_t(tab)].page) {
                startPage(tab);
                return;
            }
            if (buildNextPart(tab))
                return;
        }
    }
    _partTimer->stop();
}

void BookAnalyticsWorkspace::startPage(int tab)
{
    PendingParts &pending = _pending[std::size_t(tab)];
    // Already started pages are left alone, so choosing a tab again costs nothing and does not
    // throw away its parts.
    if (pending.page || !_report || tab >= _pages->count())
        return;
    QWidget *placeholder = _pages->widget(tab);
    // Points at the member instead of copying it, so a page built before setInputs() still calls
    // the openNode of the latest inputs.
    const BookAnalyticsWorkspaceInputs *inputs = &_inputs;
    const analytics_pages::OpenNode openNode = [inputs](qint64 nodeId) {
        // A copy: opening the section redraws the window, which gives this
        // screen new inputs while the callback runs.
        if (const auto open = inputs->openNode)
            open(nodeId);
    };
    constexpr analytics_pages::Page kinds[aiTab] = {analytics_pages::Page::overview, analytics_pages::Page::text,
                                                    analytics_pages::Page::structure, analytics_pages::Page::story,
                                                    analytics_pages::Page::findings};
    analytics_pages::PageParts built = analytics_pages::pageParts(kinds[tab], _report, openNode);
    pending.page = built.page;
    pending.parts = std::move(built.parts);
    pending.next = 0;
    // Until its last part is in, the page still waits for its turns.
    built.page->setProperty("pendingPage", !pending.parts.empty());
    // Asked before the insertion, which moves the placeholder up and its current index with it.
    // For tab 1 the new page takes index 1 and the placeholder goes to 2; removing it brings the
    // later tabs back to their numbers, and the shown page has to be made current again.
    const bool shown = _pages->currentIndex() == tab;
    _pages->insertWidget(tab, built.page);
    _pages->removeWidget(placeholder);
    placeholder->deleteLater();
    if (shown)
        _pages->setCurrentIndex(tab);
    buildNextPart(tab);
}

// True means that a part was built in this call, not that more are left. With three parts the
// calls return true three times; the third clears the list and resets next, so the fourth finds 0
// >= 0 and returns false.
bool BookAnalyticsWorkspace::buildNextPart(int tab)
{
    PendingParts &pending = _pending[std::size_t(tab)];
    if (!pending.page || pending.next >= pending.parts.size())
        return false;
    pending.parts[pending.next++]();
    if (pending.next == pending.parts.size()) {
        pending.parts.clear();
        pending.next = 0;
        pending.page->setProperty("pendingPage", false);
    }
    return true;
}

AiAudienceWorkspaceInputs BookAnalyticsWorkspace::audienceInputs() const
{
    return {_inputs.project, _inputs.openNode, _inputs.selectedNodeId, _inputs.refreshNodes, _inputs.audience};
}

int BookAnalyticsWorkspace::currentTab() const
{
    return std::max(0, _tabs->currentIndex());
}

void BookAnalyticsWorkspace::selectTab(int tab)
{
    _tabs->setCurrentIndex(tab);
}

// Builds the rest of a report page in one go, unlike the timer, so the caller gets it complete.
// Null for a number out of range, and for any tab before the first report.
QWidget *BookAnalyticsWorkspace::page(int tab)
{
    if (tab < 0 || tab >= _pages->count())
        return nullptr;
    if (tab < aiTab) {
        startPage(tab);
        while (buildNextPart(tab)) {
        }
    }
    return _pages->widget(tab);
}

// Also true while the stack is empty, before the first report. A widget without the property
// counts as built, and pages waiting for their tab after a theme change count as pending.
bool BookAnalyticsWorkspace::pagesBuilt() const
{
    for (int tab = 0; tab < _pages->count(); ++tab)
        if (_pages->widget(tab)->property("pendingPage").toBool())
            return false;
    return true;
}

void BookAnalyticsWorkspace::editSettings()
{
    if (_loading)
        return;
    auto *dialog = new AnalyticsSettingsDialog(_settings, this);
    // open() returns at once, so the dialog has to delete itself; its choice is read in the
    // accepted handler, while it still exists.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog]() {
        if (dialog->chosenSettings())
            applySettings(*dialog->chosenSettings());
    });
    dialog->open();
}

void BookAnalyticsWorkspace::applySettings(const BookAnalyticsSettings &settings)
{
    _settings = settings;
    load();
}

void BookAnalyticsWorkspace::paintTabIcons()
{
    const QColor iconColor = ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
    for (int tab = 0; tab < tabCount; ++tab)
        _tabs->setTabIcon(tab, app_icons::icon(QString::fromLatin1(tabLooks[tab].icon), iconColor));
}

void BookAnalyticsWorkspace::retranslateTabs()
{
    for (int tab = 0; tab < tabCount; ++tab)
        _tabs->setTabText(tab, uiText(QString::fromUtf8(tabLooks[tab].label)));
    // The report pages hold their texts as built: build them again.
    if (_report && !_loading)
        showReport();
}

} // namespace zembra
