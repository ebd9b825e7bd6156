/*
 * Builds the goals dialog and keeps what it shows equal to what the repository holds. The
 * constructor lays out all widgets once; after that load() reads the store into the members and
 * _redraw() pushes those members into the widgets. Edits take one path: ask through the prompts,
 * write to the store, then load() again, so no edit changes the shown numbers directly. _loading
 * and _error decide which page of the stack is visible, and a failed write passes through
 * _failedWrite(), which also ends in load().
 */
#include "features/goals/writing_goals_dashboard.h"

#include "data/store/repositories/project_goals_repository.h"
#include "data/util/error_text.h"
#include "features/goals/writing_goals_prompts.h"
#include "features/goals/writing_goals_rules.h"
#include "features/goals/writing_goals_views.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"
#include "ui_kit/message_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The values double as indexes into _pages. QStackedWidget appends when an index lies past its
// end, so the pages must be inserted in this order for setCurrentIndex() to find the right one.
enum Page { loadingPage, errorPage, tabsPage };
constexpr int pageMargin = 24;
constexpr int tileGap = 12;
constexpr int chartGap = 28;

QString wordsText(qint64 words)
{
    return countedText(words, QStringLiteral("{count} word"), QStringLiteral("{count} words"));
}

// The dashboard's tabs, in order.
const char *const tabTitles[] = {uiKey("Overview"), uiKey("Chapters"), uiKey("Sessions")};

} // namespace

// Widgets come first, data last: _redraw() writes to nearly every child widget, so it may run only
// once they all exist. The prompts are held by reference and must outlive the dialog.
WritingGoalsDashboard::WritingGoalsDashboard(std::shared_ptr<ProjectGoalsRepository> goals, WritingGoalsPrompts &prompts,
                                             QWidget *parent)
    : QDialog(parent)
    , _store(std::move(goals))
    , _prompts(prompts)
    , _now([]() { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("WritingGoalsDashboard"));
    setWindowTitle(uiText(QStringLiteral("Writing goals")));
    setThemeBackground(this, ColorRole::surface);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QHBoxLayout *appBar =
        workspaceAppBar(QStringLiteral("Writing goals"), QStringLiteral("writingGoalsTitle"), pageMargin);
    _edit = new IconButton(QStringLiteral("tune"), QStringLiteral("Edit goal"), [this]() { editGoal(); });
    _edit->setObjectName(QStringLiteral("writingGoalsEdit"));
    appBar->addWidget(_edit);
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { accept(); });
    close->setObjectName(QStringLiteral("writingGoalsClose"));
    appBar->addWidget(close);
    column->addLayout(appBar);

    _pages = new QStackedWidget;
    _pages->insertWidget(loadingPage, workspaceLoadingPage());
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("writingGoalsError"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    setThemeForeground(_errorText, ColorRole::error);
    _pages->insertWidget(errorPage, _errorText);

    // The tab labels are shown as written.
    _tabs = new QTabWidget;
    _tabs->setObjectName(QStringLiteral("writingGoalsTabs"));
    _tabs->setDocumentMode(true);

    auto *overviewScroll = new QScrollArea;
    overviewScroll->setFrameShape(QFrame::NoFrame);
    overviewScroll->setWidgetResizable(true);
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("writingOverview"));
    auto *overviewColumn = new QVBoxLayout(overview);
    overviewColumn->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    overviewColumn->setSpacing(0);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(tileGap);
    _manuscript = new GoalMetric(QStringLiteral("goalManuscript"), QStringLiteral("menu_book"), uiKey("Manuscript"));
    _today = new GoalMetric(QStringLiteral("goalToday"), QStringLiteral("today"), uiKey("Today"));
    _deadline = new GoalMetric(QStringLiteral("goalDeadline"), QStringLiteral("event"), uiKey("Deadline"));
    // Left to right, the same order tile() uses for its indexes.
    for (GoalMetric *metric : {_manuscript, _today, _deadline})
        tiles->addWidget(metric);
    tiles->addStretch(1);
    overviewColumn->addLayout(tiles);
    overviewColumn->addSpacing(chartGap);
    auto *heading = new LocalizedText(QStringLiteral("Last 14 days"));
    applyTextStyle(heading, AppTextStyle::titleLarge);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    overviewColumn->addWidget(heading);
    overviewColumn->addSpacing(tileGap);
    _chart = new WritingChart;
    overviewColumn->addWidget(_chart);
    overviewColumn->addStretch(1);
    overviewScroll->setWidget(overview);
    // Tabs are added without a label; retranslateTabs() fills the labels in below, by position.
    // The order of the addTab() calls must therefore match tabTitles, the icon list and the Tab
    // enum.
    _tabs->addTab(overviewScroll, QString());

    _chapterPages = new QStackedWidget;
    auto *noChapters = new LocalizedText(QStringLiteral("No chapters or scenes yet"));
    noChapters->setObjectName(QStringLiteral("chapterGoalsEmpty"));
    noChapters->setAlignment(Qt::AlignCenter);
    setThemeForeground(noChapters, ColorRole::onSurfaceVariant);
    // The empty notice becomes page 0 and the chapter list page 1; _redraw() selects between them
    // by those numbers.
    _chapterPages->addWidget(noChapters);
    _chapters = new ChapterGoals;
    // The row brings the node's id, title and present target with it, so editNodeGoal() needs no
    // lookup of its own.
    connect(_chapters, &ChapterGoals::setTargetRequested, this,
            [this](const NodeWritingProgress &row) { editNodeGoal(row); });
    _chapterPages->addWidget(_chapters);
    _tabs->addTab(_chapterPages, QString());

    auto *sessionScroll = new QScrollArea;
    sessionScroll->setFrameShape(QFrame::NoFrame);
    sessionScroll->setWidgetResizable(true);
    _sessionList = new WritingSessions;
    sessionScroll->setWidget(_sessionList);
    _tabs->addTab(sessionScroll, QString());
    // The icons are tinted with a theme colour, so they have to be made again when the theme
    // changes. Icons go by tab index, which is why this comes after the three tabs are added.
    followTheme(_tabs, [this]() {
        const QColor tint = ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
        const QString icons[] = {QStringLiteral("insights"), QStringLiteral("account_tree"), QStringLiteral("history")};
        for (int i = 0; i < int(std::size(icons)); ++i)
            _tabs->setTabIcon(i, app_icons::icon(icons[i], tint));
    });
    const auto retranslateTabs = [this] {
        for (int i = 0; i < int(std::size(tabTitles)); ++i)
            _tabs->setTabText(i, uiText(QString::fromUtf8(tabTitles[i])));
    };
    retranslateTabs();
    // The tiles hold finished strings with numbers and dates filled in, so new tab labels alone
    // are not enough: _redraw() composes the tile texts again in the new language.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, [this, retranslateTabs] {
        retranslateTabs();
        _redraw();
    });
    _pages->insertWidget(tabsPage, _tabs);
    column->addWidget(_pages, 1);

    _messages = new MessageBar(this);
    _messages->setObjectName(QStringLiteral("writingGoalsMessages"));
    // _loading is still true here, so this selects the loading page and disables the edit button.
    // load() then reads the store before the constructor returns.
    _redraw();
    load();
}

WritingGoalsDashboard::~WritingGoalsDashboard() = default;

// Redraws at once because the deadline tile's words per day depend on the clock; the stored data
// is not read again.
void WritingGoalsDashboard::setClock(std::function<qint64()> now)
{
    _now = std::move(now);
    _redraw();
}

// Takes the last entry of the day list as today, so the list has to run from oldest to newest.
// With 300, 0 and 450 words in that order, the answer is 450; an empty list gives 0.
qint64 WritingGoalsDashboard::todayWords() const
{
    return _dayStats.empty() ? 0 : _dayStats.back().wordsAdded;
}

GoalMetric *WritingGoalsDashboard::tile(Tab, int index) const
{
    const GoalMetric *tiles[] = {_manuscript, _today, _deadline};
    return index >= 0 && index < 3 ? const_cast<GoalMetric *>(tiles[index]) : nullptr;
}

QString WritingGoalsDashboard::messageText() const
{
    return _messages->text();
}

// Reads everything again and redraws. It runs at construction, after each successful edit and
// after a failed one, and it does not throw on a failed read: the error text is kept and shown
// instead.
void WritingGoalsDashboard::load()
{
    try {
        WritingGoal goal = _store->getWritingGoal();
        const qint64 words = _store->getProjectWordCount();
        std::vector<WritingDayStat> days = _store->listWritingDayStats();
        std::vector<WritingSessionStat> sessions = _store->listRecentWritingSessions();
        std::vector<NodeWritingProgress> progress = _store->listNodeWritingProgress();
        // The members change only after all five reads have succeeded. If the third one throws,
        // the goal, words and days of the last good load stay together rather than mixing with new
        // values.
        _goal = goal;
        _projectWords = words;
        _dayStats = std::move(days);
        _sessions = std::move(sessions);
        _progress = std::move(progress);
        _error.reset();
    } catch (...) {
        _error = currentErrorText();
    }
    // Cleared after a failure as well, since _redraw() tests _loading before _error and would
    // otherwise stay on the loading page.
    _loading = false;
    _redraw();
}

void WritingGoalsDashboard::editGoal()
{
    // The prompt can run a nested event loop, in which this dialog may be deleted. The guarded
    // pointer is tested before any member is used again.
    const QPointer<WritingGoalsDashboard> self(this);
    const std::optional<WritingGoalDraft> draft = _prompts.editGoal(this, _goal);
    if (!self || !draft)
        return;
    try {
        _store->updateWritingGoal(draft->targetWordCount, draft->dailyWordTarget, draft->deadlineAt);
    } catch (...) {
        // _failedWrite() already reloads, so returning here avoids a second load().
        _failedWrite(uiKey("Writing goal could not be saved"), currentErrorText());
        return;
    }
    load();
}

void WritingGoalsDashboard::editNodeGoal(const NodeWritingProgress &row)
{
    const QPointer<WritingGoalsDashboard> self(this);
    const std::optional<qint64> answer = _prompts.editNodeGoal(this, row.title, row.targetWordCount);
    if (!self || !answer)
        return;
    try {
        // Two kinds of "nothing" meet here. An absent answer meant cancel and has returned above,
        // while an answer of 0 means "clear" and is stored as no target; 1500 is stored as 1500.
        _store->setNodeWordTarget(row.nodeId, *answer == 0 ? std::nullopt : std::optional<qint64>(*answer));
    } catch (...) {
        _failedWrite(uiKey("Target could not be saved"), currentErrorText());
        return;
    }
    load();
}

// Takes the message as an untranslated key: the log gets it as it is, the message bar gets it as a
// UiText followed by the error.
void WritingGoalsDashboard::_failedWrite(const char *what, const QString &error)
{
    qWarning("%s: %s", what, qPrintable(error));
    _messages->showMessage(UiText(what) + QStringLiteral(": ") + error);
    // What shows must be what is stored.
    load();
}

// Brings every widget in line with the members. Loading wins over an error, and an error over the
// tabs; in the first two cases it returns early and the tabs keep their former content.
void WritingGoalsDashboard::_redraw()
{
    _edit->setEnabled(!_loading);
    if (_loading) {
        _pages->setCurrentIndex(loadingPage);
        return;
    }
    if (_error) {
        _errorText->setText(*_error);
        _pages->setCurrentIndex(errorPage);
        return;
    }
    _pages->setCurrentIndex(tabsPage);
    const std::optional<qint64> target = _goal.targetWordCount;
    const std::optional<qint64> daily = _goal.dailyWordTarget;
    const auto ofTarget = [](qint64 value) {
        return uiTemplate(QStringLiteral("of {target}"), {{QStringLiteral("target"), formatGroupedInteger(qint64(value))}});
    };
    // Without a target the tile gets no fraction at all, which differs from a fraction of 0. With
    // 1,200 words and a target of 5,000 it gets 0.24.
    _manuscript->setValues(wordsText(_projectWords), target ? ofTarget(*target) : uiText(QStringLiteral("No target")),
                           target ? std::optional(writing_goals::progress(_projectWords, *target)) : std::nullopt);
    _today->setValues(wordsText(todayWords()),
                      daily ? ofTarget(*daily) : uiText(QStringLiteral("No daily goal")),
                      daily ? std::optional(writing_goals::progress(todayWords(), *daily)) : std::nullopt);
    // The deadline tile never has a fraction. Its second line is worked out from the clock on each
    // redraw, so it is as old as the last redraw.
    _deadline->setValues(
        _goal.deadlineAt ? writing_goals::formatDate(*_goal.deadlineAt) : uiText(QStringLiteral("Not set")),
        _goal.deadlineAt ? countedText(writing_goals::wordsPerDayToFinish(_goal, _projectWords, _now()),
                                       QStringLiteral("{count} word/day to finish"),
                                       QStringLiteral("{count} words/day to finish"))
                         : uiText(QStringLiteral("Set one in goal settings")),
        std::nullopt);
    _chart->setDays(_dayStats, daily);
    _chapters->goalsModel()->reset(_progress);
    _chapterPages->setCurrentIndex(_progress.empty() ? 0 : 1);
    _sessionList->setSessions(_sessions);
}

} // namespace zembra
