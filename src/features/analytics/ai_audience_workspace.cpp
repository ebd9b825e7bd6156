#include "features/analytics/ai_audience_workspace.h"

#include "data/analytics/ai_audience_report_labels.h"
#include "data/store/repositories/project_file_repository.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "session/project_repositories.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int padding = 16;
constexpr int cardGap = 8;
constexpr int progressWidth = 160;
constexpr int emptyIconSize = 56;

enum BodyPage { loadingPage, errorPage, emptyPage, listPage };

QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

QLabel *iconLabel(const QString &name, int size, ColorRole role)
{
    auto *label = new QLabel;
    label->setPixmap(app_icons::pixmap(name, size, themeColor(role), label->devicePixelRatioF()));
    label->setFixedSize(size, size);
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

QWidget *reportCard(const AiAudienceReport &report)
{
    auto *card = new QFrame;
    const QString name = QStringLiteral("ai-report-") + QString::number(report.id);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(name, themeColor(ColorRole::surfaceContainerLow).name(),
                                 themeColor(ColorRole::outlineVariant).name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    row->addWidget(iconLabel(iconName(report.analysisKind), 28, ColorRole::primary));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new LocalizedText(UiText(label(report.analysisKind)));
    title->setElided(true);
    applyTextStyle(title, AppTextStyle::titleMedium);
    texts->addWidget(title);
    auto *scope = new QLabel(report.scopeTitle);
    applyTextStyle(scope, AppTextStyle::bodyMedium);
    texts->addWidget(scope);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(4);
    addFact(facts, QStringLiteral("schedule"), UiText::verbatim(formatReportDate(report.createdAt)));
    addFact(facts, QStringLiteral("description"),
            UiText(QString::number(report.sourceWordCount) + QStringLiteral(" words")));
    if (report.totalTokens)
        addFact(facts, QStringLiteral("data_usage"),
                UiText(QString::number(*report.totalTokens) + QStringLiteral(" tokens")));
    facts->addStretch(1);
    texts->addLayout(facts);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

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
    emptyLayout->addStretch(1);
    _body->insertWidget(emptyPage, empty);

    auto *listPageWidget = new QWidget;
    auto *listColumn = new QVBoxLayout(listPageWidget);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(padding, padding / 2, padding, padding / 2);
    auto *title = new LocalizedText(UiText("Saved reports"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    toolbar->setSpacing(8);
    toolbar->addWidget(title);
    _count = new LocalizedText;
    _count->setObjectName(QStringLiteral("aiReportCount"));
    setThemeForeground(_count, ColorRole::onSurfaceVariant);
    toolbar->addWidget(_count);
    toolbar->addStretch(1);
    listColumn->addLayout(toolbar);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    listColumn->addWidget(line);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ai-report-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget;
    _list = new QVBoxLayout(cards);
    _list->setContentsMargins(padding, padding, padding, padding);
    _list->setSpacing(cardGap);
    scroll->setWidget(cards);
    listColumn->addWidget(scroll, 1);
    _body->insertWidget(listPage, listPageWidget);
    column->addWidget(_body);

    loadReports();
}

AiAudienceWorkspace::~AiAudienceWorkspace() = default;

void AiAudienceWorkspace::setInputs(AiAudienceWorkspaceInputs inputs)
{
    const bool otherBook = !sameProject(_inputs.project, inputs.project);
    _inputs = std::move(inputs);
    if (otherBook)
        loadReports();
}

void AiAudienceWorkspace::loadReports()
{
    const int generation = ++_generation;
    _loading = true;
    _loadError.reset();
    showState();
    QCoro::Task<> running = load(generation);
}

QCoro::Task<> AiAudienceWorkspace::load(int generation)
{
    const std::shared_ptr<ProjectFileRepository> project = _inputs.project;
    std::function<bool()> current = [this, generation, project]() {
        return generation == _generation && sameProject(project, _inputs.project);
    };
    const AwaitGuard stillCurrent(this, current);
    if (!project)
        co_return;
    auto work = [](auto &database) { return AiAudienceReportRepository(database).list(); };
    BackgroundJobResult<std::vector<AiAudienceReport>> result =
        co_await _jobs.run(project->path(), std::move(work), current);
    if (!stillCurrent || result.status == BackgroundJobStatus::dropped)
        co_return;
    _loading = false;
    if (result.status == BackgroundJobStatus::failed) {
        _loadError = result.error;
    } else {
        _reports = std::move(*result.value);
        showReports();
    }
    showState();
    emit reportsSettled();
}

void AiAudienceWorkspace::showState()
{
    if (_loading) {
        _body->setCurrentIndex(loadingPage);
    } else if (_loadError) {
        findChild<QLabel *>(QStringLiteral("aiReportsError"))->setText(*_loadError);
        _body->setCurrentIndex(errorPage);
    } else {
        _body->setCurrentIndex(_reports.empty() ? emptyPage : listPage);
    }
}

void AiAudienceWorkspace::showReports()
{
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const AiAudienceReport &report : _reports)
        _list->addWidget(reportCard(report));
    _list->addStretch(1);
    _count->setEnglishText(UiText::verbatim(QString::number(_reports.size())));
}

} // namespace zembra
