/*
 * Shows a book's stored audience reports as cards and takes a new analysis from the settings to
 * the saved result. Loading, running and opening are coroutines that remember the book they began
 * with and, after a wait, ask whether the tab still lives and shows it before going on. A run
 * fills a shared AudienceRun in analyseKinds, possibly over several attempts; runAnalysis then
 * saves from it and reads the list again. An opened report is a dialog parented to the window, not
 * to the tab, and its buttons call back into the tab for notes, exports and deletion.
 */
#include "features/analytics/ai_audience_workspace.h"

#include "jobs/modal_dialogs.h"

#include "data/ai/ai_settings_store.h"
#include "data/analytics/ai_audience_analysis_service.h"
#include "data/analytics/ai_audience_report_labels.h"
#include "data/records/publishing_records.h"
#include "data/store/repositories/project_audience_report_repository.h"
#include "data/store/repositories/project_file_repository.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "data/store/repositories/project_publishing_repository.h"
#include "data/util/errors.h"
#include "features/analytics/audience_prompts.h"
#include "features/analytics/audience_report_actions.h"
#include "features/analytics/audience_report_view.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "platform/file_panels.h"
#include "platform/url_opener.h"
#include "session/project_repositories.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <map>

namespace zembra {

namespace {

constexpr int padding = 16;
constexpr int cardGap = 8;
constexpr int progressWidth = 160;
constexpr int emptyIconSize = 56;

// The values are the page indexes of _body. insertWidget appends when the index lies past the end,
// so the constructor has to insert the pages in this order for setCurrentIndex to meet the right
// one.
enum BodyPage { loadingPage, errorPage, contentPage };
enum ContentPage { emptyPage, listPage };

const AiAudienceAnalysisService analysisService;

// Reads the color at the moment of the call, so a caller that is to follow a theme change has to
// ask again, as ReportCard does inside its followTheme callback.
QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

// The label is created without a parent; the layout it is added to hands it to the widget that
// owns the layout.
QLabel *iconLabel(const QString &name, int size, ColorRole role)
{
    auto *label = new QLabel;
    setThemeIcon(label, name, size, role);
    return label;
}

// One small fact of a report card: an icon and a text.
void addFact(QHBoxLayout *row, const QString &icon, const UiText &text)
{
    row->addWidget(iconLabel(icon, 14, ColorRole::onSurfaceVariant));
    auto *label = new LocalizedText(text);
    applyTextStyle(label, AppTextStyle::bodySmall);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    row->addWidget(label);
    row->addSpacing(10);
}

// A report in the list; a click opens it.
class ReportCard : public QFrame
{
public:
    // The report is only read while the card is built. What stays behind is the object name and
    // the open callback, so the list may replace its reports while a card still waits for
    // deletion.
    ReportCard(const AiAudienceReport &report, std::function<void()> open)
        : _open(std::move(open))
    {
        // The id makes the name unique to the report: report 7 becomes "ai-report-7". The style
        // sheet below selects by that name, because QLabel is itself a QFrame and a bare QFrame
        // rule would draw the border around the labels in the card too.
        const QString name = QStringLiteral("ai-report-") + QString::number(report.id);
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        followTheme(this, [this, name]() {
            setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                              .arg(name, themeColor(ColorRole::surfaceContainerLow).name(),
                                   themeColor(ColorRole::outlineVariant).name()));
        });
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(16);
        row->addWidget(iconLabel(iconName(report.analysisKind), 28, ColorRole::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *title = new LocalizedText(UiText(label(report.analysisKind)));
        title->setElided(true);
        applyTextStyle(title, AppTextStyle::titleMedium);
        texts->addWidget(title);
        auto *scope = new LocalizedText(UiText::verbatim(report.scopeTitle));
        scope->setElided(true);
        applyTextStyle(scope, AppTextStyle::bodyMedium);
        texts->addWidget(scope);
        auto *facts = new QHBoxLayout;
        facts->setSpacing(4);
        addFact(facts, QStringLiteral("schedule"), UiText::verbatim(formatReportDate(report.createdAt)));
        addFact(facts, QStringLiteral("description"),
                UiText::counted(report.sourceWordCount, QStringLiteral("{count} word"), QStringLiteral("{count} words")));
        // A report without a token count shows two facts instead of three.
        if (report.totalTokens)
            addFact(facts, QStringLiteral("data_usage"),
                    UiText::counted(*report.totalTokens, QStringLiteral("{count} token"),
                                    QStringLiteral("{count} tokens")));
        facts->addStretch(1);
        texts->addLayout(facts);
        // The stretch gives the texts the spare width, which keeps the chevron at the right edge
        // however short the titles are.
        row->addLayout(texts, 1);
        row->addWidget(iconLabel(QStringLiteral("chevron_right"), 24, ColorRole::onSurfaceVariant));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The card opens on release, not on press: moving the pointer off the card before letting
        // go takes the click back.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _open)
            _open();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _open;
};

// What a run keeps across the retries of its progress dialog: the manuscript
// read once, and the result of every kind that has one.
struct AudienceRun
{
    std::shared_ptr<ProjectFileRepository> project;
    AudienceRunRequest request;
    // The stored settings with the changes of the request already applied; the same values go into
    // the requests and into the saved reports.
    AiSettings settings;
    // Translated names of the kinds for the progress line, filled before the first attempt.
    std::map<AiAnalysisKind, QString> labels;
    // Empty until a read of the manuscript succeeds, which is how an attempt knows whether it
    // still has to read.
    std::optional<AiAudienceSource> source;
    // An entry means the kind is done; a later attempt passes over it.
    std::map<AiAnalysisKind, AiAudienceAnalysisResult> results;
    // Where the manuscript is read (the tab's jobs), while the tab exists.
    QPointer<BackgroundJobs> jobs;
    // True while the tab exists and still shows the book of this run.
    std::function<bool()> showing;
};

// One attempt of a run: reads the manuscript unless an earlier attempt did,
// then asks for every kind still without a result, one after another. A
// failure keeps what was gathered for the next attempt.
QCoro::Task<> analyseKinds(std::shared_ptr<AudienceRun> run, AudiencePrompts::Progress progress,
                           AiCancellation cancellation)
{
    if (!run->source) {
        // jobs belongs to the tab and turns null with it, so it is tested before use. An attempt
        // that already has the source skips this whole block and needs neither the jobs nor the
        // open book.
        if (!run->jobs || !run->showing())
            throw StateError(QStringLiteral("The book is no longer open."));
        // Copied out so that the job's work carries just the section id and does not reach into
        // the run from the background.
        const std::optional<qint64> scope = run->request.scopeNodeId;
        auto work = [scope](ProjectManuscriptRepository &database) {
            return AiAudienceAnalysisService::prepareSource(database, scope);
        };
        const QString projectPath = run->project->path();
        BackgroundJobResult<AiAudienceSource> prepared =
            co_await run->jobs->run<ProjectManuscriptRepository>(projectPath, std::move(work), run->showing);
        // Both bad outcomes leave by an exception before source is set, so the next attempt reads
        // the manuscript again.
        if (prepared.status == BackgroundJobStatus::failed)
            throw StateError(prepared.error);
        if (prepared.status == BackgroundJobStatus::dropped)
            throw StateError(QStringLiteral("The book is no longer open."));
        // Failed and dropped are ruled out above, which is what allows value to be taken without a
        // test.
        run->source = std::move(*prepared.value);
    }
    // With three kinds and a failure at the second, the first result stays in the map. The next
    // attempt skips i = 0 and reports "2 / 3" with the second label, since the number is the place
    // in the request and not a count of what is left.
    const std::size_t count = run->request.kinds.size();
    for (std::size_t i = 0; i < count; ++i) {
        const AiAnalysisKind kind = run->request.kinds[i];
        // This also passes over a kind that stands twice in the request, as the first answer
        // already fills its entry.
        if (run->results.contains(kind))
            continue;
        if (progress)
            progress(QStringLiteral("%1 / %2 - %3").arg(i + 1).arg(count).arg(run->labels[kind]));
        // Named, not temporaries: an exception out of the await must not
        // meet temporaries of the await's own expression.
        QCoro::Task<AiAudienceAnalysisResult> request =
            analysisService.analyze(run->settings, kind, run->request.documentKind, run->request.intendedAudience,
                                    run->request.market, *run->source, cancellation);
        AiAudienceAnalysisResult result = co_await request;
        // Stored only after the answer has arrived whole; an exception or a cancellation thrown by
        // the await leaves the kind open for the next attempt.
        run->results.emplace(kind, std::move(result));
    }
}

} // namespace

// Builds the loading, error and content pages once; later changes only switch pages and refill the
// card list. showState finds the error label and the inner stack by object name, so those names
// have to stay in step with it.
AiAudienceWorkspace::AiAudienceWorkspace(AiAudienceWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("AiAudienceWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _body = new QStackedWidget;

    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("aiReportsLoading"));
    // An empty range turns the bar into a busy indicator, as the length of the read is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(progressWidth);
    waitingLayout->addWidget(progress, 0, Qt::AlignCenter);
    _body->insertWidget(loadingPage, waiting);

    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setSpacing(12);
    failedLayout->addStretch(1);
    auto *errorText = new QLabel;
    errorText->setObjectName(QStringLiteral("aiReportsError"));
    errorText->setWordWrap(true);
    errorText->setAlignment(Qt::AlignCenter);
    setThemeForeground(errorText, ColorRole::error);
    failedLayout->addWidget(errorText);
    auto *retry = new LocalizedButton(UiText("Try again"), ButtonKind::filled);
    retry->setIconName(QStringLiteral("refresh"));
    connect(retry, &QPushButton::clicked, this, [this]() { loadReports(); });
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    _body->insertWidget(errorPage, failed);

    // The toolbar and a divider over the empty state or the list.
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(padding, padding / 2, padding, padding / 2);
    toolbar->setSpacing(8);
    auto *title = new LocalizedText(UiText("Saved reports"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    toolbar->addWidget(title);
    _count = new LocalizedText;
    _count->setObjectName(QStringLiteral("aiReportCount"));
    setThemeForeground(_count, ColorRole::onSurfaceVariant);
    toolbar->addWidget(_count);
    toolbar->addStretch(1);
    // Shared by the three buttons that start an analysis. A QCoro task begins to run when it is
    // called and goes on after its handle is destroyed, so the local may end with the click.
    const auto run = [this]() { QCoro::Task<> started = runAnalysis(); };
    _runWide = new LocalizedButton(UiText("New analysis"), ButtonKind::filled);
    _runWide->setObjectName(QStringLiteral("run-audience-analysis"));
    _runWide->setIconName(QStringLiteral("auto_awesome"));
    connect(_runWide, &QPushButton::clicked, this, run);
    toolbar->addWidget(_runWide);
    // The icon-only twin of the button above, with the same action and object name. It starts
    // hidden, and resizeEvent decides which of the two is visible.
    _runNarrow = new IconButton(QStringLiteral("auto_awesome"), QStringLiteral("New analysis"), run);
    _runNarrow->setObjectName(QStringLiteral("run-audience-analysis"));
    _runNarrow->setVariant(IconButtonVariant::filledTonal);
    _runNarrow->hide();
    toolbar->addWidget(_runNarrow);
    contentColumn->addLayout(toolbar);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    contentColumn->addWidget(line);
    auto *contentPages = new QStackedWidget;
    contentPages->setObjectName(QStringLiteral("aiReportsContent"));

    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("aiReportsEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(iconLabel(QStringLiteral("auto_awesome"), emptyIconSize, ColorRole::primary), 0,
                           Qt::AlignHCenter);
    auto *emptyText = new LocalizedText(UiText("No AI analysis yet"));
    emptyText->setAlignment(Qt::AlignCenter);
    applyTextStyle(emptyText, AppTextStyle::titleMedium);
    emptyLayout->addWidget(emptyText);
    _analyzeEmpty = new LocalizedButton(UiText("Analyze manuscript"), ButtonKind::filled);
    _analyzeEmpty->setObjectName(QStringLiteral("analyze-manuscript"));
    connect(_analyzeEmpty, &QPushButton::clicked, this, run);
    emptyLayout->addWidget(_analyzeEmpty, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    contentPages->insertWidget(emptyPage, empty);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ai-report-list"));
    // The inner widget follows the width of the viewport, so the cards fill the row and their
    // elided texts shorten instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget;
    _list = new QVBoxLayout(cards);
    _list->setContentsMargins(padding, padding, padding, padding);
    _list->setSpacing(cardGap);
    scroll->setWidget(cards);
    contentPages->insertWidget(listPage, scroll);
    contentColumn->addWidget(contentPages, 1);
    _body->insertWidget(contentPage, content);
    column->addWidget(_body);

    // Has to come last: the call runs as far as showState before it first waits, and that needs
    // _body and its pages.
    loadReports();
}

// The preview's parent is the window, so it would outlive the tab, while several of its actions
// hold a plain pointer to the tab. Deleting it here ends those actions in time.
AiAudienceWorkspace::~AiAudienceWorkspace()
{
    if (_preview)
        delete _preview.data();
}

void AiAudienceWorkspace::setInputs(AiAudienceWorkspaceInputs inputs)
{
    // Compared before _inputs is overwritten, since afterwards the old book is gone. For the same
    // book only the callbacks, selection and services change, and the list on screen stays.
    const bool otherBook = !sameProject(_inputs.project, inputs.project);
    _inputs = std::move(inputs);
    if (otherBook) {
        // A report of the previous book is not left open over the new one.
        if (_preview)
            _preview->close();
        // Raises the generation too, so a read still under way for the previous book no longer
        // counts.
        loadReports();
    }
}

// The cast holds because openReport, the one place that sets _preview, stores an
// AudienceReportPreview. The result is null when no report is open.
AudienceReportPreview *AiAudienceWorkspace::preview() const
{
    return static_cast<AudienceReportPreview *>(_preview.data());
}

bool AiAudienceWorkspace::showing(const std::shared_ptr<ProjectFileRepository> &project) const
{
    return sameProject(project, _inputs.project);
}

void AiAudienceWorkspace::loadReports()
{
    QCoro::Task<> running = reloadReports();
}

QCoro::Task<> AiAudienceWorkspace::reloadReports()
{
    // Numbers the reads so that the latest wins. If read 4 is still under way when read 5 starts,
    // the answer of 4 no longer matches _generation and is left aside, and only 5 ends the loading
    // state.
    const int generation = ++_generation;
    _loading = true;
    _loadError.reset();
    // Runs before the first wait, so the loading page is up by the time the caller gets control
    // back.
    showState();
    co_await load(generation);
}

QCoro::Task<> AiAudienceWorkspace::load(int generation)
{
    // The book is held in a local so that the check after the wait compares against the one the
    // read began with, not the one in _inputs by then.
    const std::shared_ptr<ProjectFileRepository> project = _inputs.project;
    std::function<bool()> current = [this, generation, project]() {
        return generation == _generation && showing(project);
    };
    const AwaitGuard stillCurrent(this, current);
    if (!project)
        co_return;
    auto work = [](auto &database) { return AiAudienceReportRepository(database).list(); };
    const QString projectPath = project->path();
    BackgroundJobResult<std::vector<AiAudienceReport>> result =
        co_await _jobs.run(projectPath, std::move(work), current);
    // Nothing is changed on this path, neither _loading nor the page: they belong to the read that
    // took over.
    if (!stillCurrent || result.status == BackgroundJobStatus::dropped)
        co_return;
    _loading = false;
    // After a failure _reports keeps the former list; the error page merely covers it until a read
    // succeeds.
    if (result.status == BackgroundJobStatus::failed) {
        _loadError = result.error;
    } else {
        _reports = std::move(*result.value);
        showReports();
    }
    showState();
    emit reportsSettled();
}

// Loading goes before an error, and an error before the content. The caller sets _loading,
// _loadError and _reports first, as the page is derived from these alone.
void AiAudienceWorkspace::showState()
{
    if (_loading) {
        _body->setCurrentIndex(loadingPage);
    } else if (_loadError) {
        findChild<QLabel *>(QStringLiteral("aiReportsError"))->setText(*_loadError);
        _body->setCurrentIndex(errorPage);
    } else {
        findChild<QStackedWidget *>(QStringLiteral("aiReportsContent"))
            ->setCurrentIndex(_reports.empty() ? emptyPage : listPage);
        _body->setCurrentIndex(contentPage);
    }
}

void AiAudienceWorkspace::showReports()
{
    // Empties the layout down to the closing stretch, which has no widget. Deleting an item does
    // not delete its widget, hence the separate deleteLater; that one waits for the event loop, so
    // a card is not destroyed inside its own mouse handler.
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The callback keeps its own copy of the report, because _reports may be replaced while the
    // card or the opened report is still in use.
    for (const AiAudienceReport &report : _reports)
        _list->addWidget(new ReportCard(report, [this, report]() { QCoro::Task<> opening = openReport(report); }));
    // Takes up the height left over, so that a few cards gather at the top instead of spreading
    // out.
    _list->addStretch(1);
    _count->setEnglishText(_reports.empty() ? UiText() : UiText::verbatim(formatGroupedInteger(qint64(_reports.size()))));
}

void AiAudienceWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: at 560 the labelled button shows, at 559 the icon.
    const bool wide = event->size().width() >= wideToolbarWidth;
    _runWide->setVisible(wide);
    _runNarrow->setVisible(!wide);
}

// While the flag is set, runAnalysis returns at its first check, whichever button asked for it.
void AiAudienceWorkspace::setRunning(bool running)
{
    _running = running;
    _runWide->setEnabled(!running);
    _runNarrow->setEnabled(!running);
}

// The text is translated here because the callback takes a finished string. Without a callback the
// message is dropped.
void AiAudienceWorkspace::showMessage(const UiText &text)
{
    if (_inputs.services.showMessage)
        _inputs.services.showMessage(text.translated());
}

AudiencePrompts &AiAudienceWorkspace::prompts()
{
    if (_inputs.services.prompts)
        return *_inputs.services.prompts;
    // Made at the first need and kept for later calls. window() is asked at that point rather than
    // in the constructor, where the tab may not yet sit in its window.
    if (!_ownPrompts)
        _ownPrompts = std::make_unique<AudienceDialogPrompts>(window());
    return *_ownPrompts;
}

// ---- the run ----

QCoro::Task<std::optional<AiSettings>> AiAudienceWorkspace::readSettings()
{
    // An empty answer stands for three cases: no store, a failed load, which has been reported to
    // the user by then, and a tab that went away during a wait.
    QPointer<AiAudienceWorkspace> self(this);
    AiSettingsStore *store = _inputs.services.settings;
    if (!store)
        co_return std::nullopt;
    std::optional<AiSettings> settings;
    QString failure;
    try {
        settings = co_await store->load();
    } catch (...) {
        // Only the text is noted here; the tab may have gone while the store was loading, so self
        // is tested before the message is shown.
        failure = currentErrorText();
    }
    if (!settings && self)
        showMessage(UiText("Settings could not be loaded") + QStringLiteral(": ") + failure);
    // The store answers on a later turn: the dialogs that follow wait until
    // no dialog the user opened meanwhile runs.
    if (!self)
        co_return std::nullopt;
    const bool alive = co_await noModalLoop(this);
    if (!alive)
        co_return std::nullopt;
    co_return settings;
}

// Gives back settings that pass validate(), or nothing. Settings that do not pass send the user to
// the settings dialog once; they are then loaded a second time, and if they still fail, a message
// ends the attempt.
QCoro::Task<std::optional<AiSettings>> AiAudienceWorkspace::loadValidSettings()
{
    QPointer<AiAudienceWorkspace> self(this);
    AiSettingsStore *store = _inputs.services.settings;
    if (!store) {
        showMessage(UiText("Configure GPT before running AI analysis"));
        co_return std::nullopt;
    }
    std::optional<AiSettings> settings = co_await readSettings();
    // validate() answers with something only when there is a problem. The one return thus serves
    // both outcomes: nothing when the load failed, and the settings when they can be used as they
    // are.
    if (!settings || !settings->validate())
        co_return settings;
    if (!self)
        co_return std::nullopt;
    co_await prompts().editSettings(*store);
    if (!self)
        co_return std::nullopt;
    // The dialog's own result is not consulted. What counts is what the store holds afterwards, so
    // closing the dialog without a change leads to the message below.
    settings = co_await readSettings();
    if (!settings)
        co_return std::nullopt;
    if (!settings->validate())
        co_return settings;
    if (self)
        showMessage(UiText("Configure GPT before running AI analysis"));
    co_return std::nullopt;
}

QCoro::Task<> AiAudienceWorkspace::runAnalysis()
{
    if (_running)
        co_return;
    QPointer<AiAudienceWorkspace> self(this);
    const std::shared_ptr<ProjectFileRepository> project = _inputs.project;
    if (!project)
        co_return;
    // self is tested first, because showing() reads members of the tab. The lambda holds the book
    // by value, so it can be handed to jobs and to the run and outlive this call's locals.
    const auto stillHere = [self, project]() { return self && self->showing(project); };
    const std::optional<AiSettings> settings = co_await loadValidSettings();
    if (!settings || !stillHere())
        co_return;

    // What the dialog starts from, read on the job's connection.
    struct Basis
    {
        std::vector<BookNode> nodes;
        std::optional<ProjectMetadata> metadata;
    };
    auto read = [](ProjectManuscriptRepository &database) {
        return Basis{database.listNodes(), database.getMetadata()};
    };
    const QString projectPath = project->path();
    BackgroundJobResult<Basis> basis =
        co_await _jobs.run<ProjectManuscriptRepository>(projectPath, std::move(read), stillHere);
    if (!stillHere() || basis.status == BackgroundJobStatus::dropped)
        co_return;
    if (basis.status == BackgroundJobStatus::failed) {
        showMessage(UiText("AI analysis failed") + QStringLiteral(": ") + basis.error);
        co_return;
    }
    // The job ends whenever it ends: its dialog waits until no dialog the
    // user opened meanwhile runs.
    const bool waited = co_await noModalLoop(this);
    if (!waited || !stillHere())
        co_return;
    // Stays fiction when the book gives no publishing repository; a read that throws ends the run
    // before the dialog opens.
    SubmissionKind submissionKind = SubmissionKind::fiction;
    try {
        if (const auto publishing = projectRepository<ProjectPublishingRepository>(project))
            submissionKind = publishing->getPublishingPackage().submissionKind;
    } catch (...) {
        showMessage(UiText("AI analysis failed") + QStringLiteral(": ") + currentErrorText());
        co_return;
    }
    AudienceAnalysisDialogInputs dialogInputs;
    dialogInputs.nodes = std::move(basis.value->nodes);
    dialogInputs.selectedNodeId = _inputs.selectedNodeId;
    dialogInputs.documentKind = submissionKind == SubmissionKind::nonfiction
                                    ? AudienceDocumentKind::nonfiction
                                    : AudienceDocumentKind::fiction;
    const std::optional<ProjectMetadata> &metadata = basis.value->metadata;
    // An exact match: "ru" gives Russian, while "ru-RU", another language or missing metadata
    // gives English.
    dialogInputs.market = metadata && metadata->languageCode == QLatin1String("ru") ? QStringLiteral("Russian")
                                                                                    : QStringLiteral("English");
    dialogInputs.settings = *settings;
    const std::optional<AudienceRunRequest> request = co_await prompts().askRequest(std::move(dialogInputs));
    // A dialog closed without a request, or a request without kinds, ends quietly with no message.
    if (!request || request->kinds.empty() || !stillHere())
        co_return;

    // Set only once the request is known, so the buttons stay enabled while the dialogs before it
    // are open. No co_return stands between here and setRunning(false); an early exit added in
    // between would have to release the flag itself.
    setRunning(true);
    // Shared between this coroutine and the task below: the attempts of the progress dialog write
    // into the same run, and the saving further down reads from it.
    auto run = std::make_shared<AudienceRun>();
    run->project = project;
    run->request = *request;
    run->settings = request->applyTo(*settings);
    for (AiAnalysisKind kind : request->kinds)
        run->labels[kind] = uiText(label(kind));
    // Held through a QPointer, which turns null if the tab is destroyed while the progress dialog
    // is still at work.
    run->jobs = &_jobs;
    run->showing = stillHere;
    const AudiencePrompts::RunTask task = [run](AudiencePrompts::Progress progress, AiCancellation cancellation) {
        return analyseKinds(run, std::move(progress), std::move(cancellation));
    };
    // Named before the await, as in analyseKinds, so that no temporary of the call lives across
    // it.
    QCoro::Task<bool> running = prompts().runAnalysis(task);
    const bool completed = co_await running;

    int saved = 0;
    std::optional<QString> failure;
    // A run that did not complete saves nothing, not even the kinds already answered. The same
    // holds when the window has moved to another book.
    if (completed && stillHere() && run->source) {
        try {
            AiAudienceReportRepository store(*projectRepository<ProjectAudienceReportRepository>(project),
                                             *projectRepository<ProjectManuscriptRepository>(project));
            // Saves in the order of the request. at() throws for a kind without a result, which
            // lands in the catch like a failed write.
            for (AiAnalysisKind kind : request->kinds) {
                store.save(kind, request->documentKind, request->intendedAudience, request->market,
                           run->results.at(kind), run->settings, *run->source);
                // Counts only finished writes. If the second of three kinds throws, saved is 1:
                // the list is read again to show that report, and the message tells of the failure
                // instead of the success.
                ++saved;
            }
        } catch (...) {
            failure = currentErrorText();
        }
        // The reports saved before a failure stay; the list shows them.
        if (saved > 0 && stillHere())
            co_await reloadReports();
        // A failure is told even if the tab has moved to another book meanwhile, the success only
        // while the book is still shown.
        if (failure && self)
            showMessage(UiText("AI analysis failed") + QStringLiteral(": ") + *failure);
        else if (stillHere())
            showMessage(saved == 1 ? UiText("AI report saved")
                                   : UiText("AI reports saved") + QStringLiteral(": ") + formatGroupedInteger(saved));
    }
    // Depends on the tab alone, not on the book: after a change of book the buttons have to come
    // back as well.
    if (self)
        self->setRunning(false);
}

// ---- an opened report ----

QCoro::Task<> AiAudienceWorkspace::openReport(AiAudienceReport report)
{
    QPointer<AiAudienceWorkspace> self(this);
    const std::shared_ptr<ProjectFileRepository> project = _inputs.project;
    // One report is open at a time. Two quick clicks can both pass this test while their checks
    // are under way, which is why _preview is tested again after the waits.
    if (!project || _preview)
        co_return;
    const auto stillHere = [self, project]() { return self && self->showing(project); };
    // Current until shown otherwise.
    bool stale = false;
    auto check = [report](auto &database) { return AiAudienceReportRepository(database).isStale(report); };
    const QString projectPath = project->path();
    BackgroundJobResult<bool> checked = co_await _jobs.run(projectPath, std::move(check), stillHere);
    if (!stillHere() || checked.status == BackgroundJobStatus::dropped)
        co_return;
    // A check that fails does not keep the report closed: the user is told, and it opens with
    // stale still false.
    if (checked.status == BackgroundJobStatus::failed)
        showMessage(UiText("Report status could not be checked") + QStringLiteral(": ") + checked.error);
    else
        stale = *checked.value;
    const bool waited = co_await noModalLoop(this);
    if (!waited || !stillHere() || _preview)
        co_return;

    AudienceReportPreviewActions actions;
    actions.exportPdf = [this, report, stale]() { exportPdf(report, stale); };
    actions.exportMarkdown = [this, report, stale]() { exportMarkdown(report, stale); };
    // Not a coroutine itself; it passes on the task of deleteReport, or one that is already
    // finished with false when the tab is gone.
    actions.deleteReport = [self, report]() -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return self->deleteReport(report);
    };
    actions.openSection = [self](qint64 nodeId) {
        if (!self)
            return;
        // A copy: opening the section redraws the window, which gives this
        // screen new inputs while the callback runs.
        if (const auto openNode = self->_inputs.openNode)
            openNode(nodeId);
    };
    actions.addReportNote = [this, report]() { createReportNote(report); };
    actions.createInsightNote = [this, report](const AudienceInsight &insight) { createInsightNote(report, insight); };
    auto *preview = new AudienceReportPreview(report, stale, std::move(actions), window());
    // Closing destroys the dialog, which turns _preview null and lets the next report open.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    _preview = preview;
    // open() returns at once and makes the dialog modal to its window, so no nested event loop
    // runs inside this coroutine.
    preview->open();
}

QCoro::Task<bool> AiAudienceWorkspace::deleteReport(AiAudienceReport report)
{
    QPointer<AiAudienceWorkspace> self(this);
    const std::shared_ptr<ProjectFileRepository> project = _inputs.project;
    if (!project)
        co_return false;
    const bool confirmed = co_await prompts().confirmDelete(report.scopeTitle);
    // The order matters: self has to be known alive before showing() reads the tab.
    if (!confirmed || !self || !showing(project))
        co_return false;
    try {
        AiAudienceReportRepository(*projectRepository<ProjectAudienceReportRepository>(project),
                                   *projectRepository<ProjectManuscriptRepository>(project))
            .deleteReport(report.id);
    } catch (...) {
        showMessage(UiText::verbatim(currentErrorText()));
        co_return false;
    }
    // The caller gets its answer after the list has been read again. It is true even if the book
    // changed during that read, since the report is deleted by then.
    co_await reloadReports();
    co_return true;
}

void AiAudienceWorkspace::createReportNote(const AiAudienceReport &report)
{
    const auto store = projectRepository<ProjectAudienceReportRepository>(_inputs.project);
    if (!store)
        return;
    // The nodes are refreshed before the message, so the new note is already in the window's tree
    // when the user is told. An exception from the write skips both and ends in the failure
    // message.
    try {
        audience_report_actions::createReportNote(*store, report);
        // A copy: the window answers with new inputs, this callback among them.
        if (const auto refreshNodes = _inputs.refreshNodes)
            refreshNodes();
        showMessage(UiText("Report note created"));
    } catch (...) {
        showMessage(UiText("Note could not be created") + QStringLiteral(": ") + currentErrorText());
    }
}

void AiAudienceWorkspace::createInsightNote(const AiAudienceReport &report, const AudienceInsight &insight)
{
    const auto store = projectRepository<ProjectAudienceReportRepository>(_inputs.project);
    // An insight that names no section gets no note, and the call ends without a message.
    if (!store || !insight.nodeId)
        return;
    try {
        audience_report_actions::createInsightNote(*store, report, insight);
        if (const auto refreshNodes = _inputs.refreshNodes)
            refreshNodes();
        showMessage(UiText("Working note created"));
    } catch (...) {
        showMessage(UiText("Note could not be created") + QStringLiteral(": ") + currentErrorText());
    }
}

// Builds a service for one export out of two callbacks, one to save and one to open. They hold
// plain pointers to the panels and the opener, which is why the fallbacks are kept in members and
// not made as locals here.
AiAudienceReportExportService AiAudienceWorkspace::exporter()
{
    FilePanels *panels = _inputs.services.filePanels;
    if (!panels) {
        if (!_ownPanels)
            _ownPanels = std::make_unique<QtFilePanels>();
        panels = _ownPanels.get();
    }
    UrlOpener *opener = _inputs.services.opener;
    if (!opener) {
        if (!_ownOpener)
            _ownOpener = std::make_unique<DesktopUrlOpener>();
        opener = _ownOpener.get();
    }
    auto save = [panels](const QByteArray &bytes, const QString &suggestedName) -> std::optional<QString> {
        // The file type and the dialog title follow the ending of the suggested name, compared
        // with case: "report.pdf" is saved as PDF, and a name with another ending as Markdown.
        const bool pdf = suggestedName.endsWith(QStringLiteral(".pdf"));
        const FileType type = pdf ? FileType{QStringLiteral("PDF"), {QStringLiteral("pdf")}}
                                  : FileType{QStringLiteral("Markdown"), {QStringLiteral("md")}};
        const std::optional<QString> path = panels->chooseFileToSave(
            uiText(pdf ? QStringLiteral("Save PDF and open") : QStringLiteral("Download report")), suggestedName,
            type);
        // When the user cancels, nothing is written and the empty path goes back to the service.
        if (path)
            panels->writeFile(*path, bytes);
        return path;
    };
    QPointer<AiAudienceWorkspace> self(this);
    auto open = [opener, self](const QString &path) {
        // The file is already written at this point, so a failed opening is noted for the message
        // and not raised as an error.
        if (!opener->openFile(path) && self)
            self->_exportedFileNotOpened = true;
    };
    return AiAudienceReportExportService(save, &AiAudienceReportExportService::loadResource, open);
}

void AiAudienceWorkspace::exportMarkdown(const AiAudienceReport &report, bool stale)
{
    try {
        // A false result brings up neither message; only an exception counts as a failed download.
        if (audience_report_actions::exportMarkdown(exporter(), report, stale))
            showMessage(UiText("AI report downloaded"));
    } catch (...) {
        showMessage(UiText("Report download failed") + QStringLiteral(": ") + currentErrorText());
    }
}

void AiAudienceWorkspace::exportPdf(const AiAudienceReport &report, bool stale)
{
    try {
        // Cleared first, or a failure to open an earlier file would color the message of this one.
        // The flag is read as soon as exportPdf returns, so the open callback has to have run by
        // then.
        _exportedFileNotOpened = false;
        if (audience_report_actions::exportPdf(exporter(), report, stale))
            showMessage(_exportedFileNotOpened ? UiText("PDF report saved, but no application could open it")
                                               : UiText("PDF report exported"));
    } catch (...) {
        showMessage(UiText("PDF export failed") + QStringLiteral(": ") + currentErrorText());
    }
}

} // namespace zembra
