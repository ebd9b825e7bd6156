#pragma once

#include "data/records/goal_records.h"
#include "l10n/ui_text.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabWidget;

namespace zembra {

class ChapterGoals;
class GoalMetric;
class IconButton;
class MessageBar;
class ProjectGoalsRepository;
class WritingChart;
class WritingGoalsPrompts;
class WritingSessions;

// "Writing goals": how far the book and today's writing have come against
// the author's goals. Three tabs: the overview with its tiles and the chart
// of the last fourteen days, the chapters with their own targets, and the
// recent writing sessions. It edits the goal and the chapters' targets
// straight in the book; a failed write shows in its message bar and the
// dashboard reloads what is stored.
class WritingGoalsDashboard : public QDialog
{
    Q_OBJECT
public:
    enum Tab { overviewTab, chaptersTab, sessionsTab };

    WritingGoalsDashboard(std::shared_ptr<ProjectGoalsRepository> goals, WritingGoalsPrompts &prompts,
                          QWidget *parent = nullptr);
    ~WritingGoalsDashboard() override;

    // The clock of "now" (the deadline's days); the system's by default.
    void setClock(std::function<qint64()> now);

    // ---- state, as shown ----
    const WritingGoal &goal() const { return _goal; }
    qint64 projectWords() const { return _projectWords; }
    qint64 todayWords() const;
    const std::vector<WritingDayStat> &dayStats() const { return _dayStats; }
    const std::vector<WritingSessionStat> &sessions() const { return _sessions; }
    const std::vector<NodeWritingProgress> &progress() const { return _progress; }
    const std::optional<QString> &error() const { return _error; }
    bool isLoading() const { return _loading; }
    GoalMetric *tile(Tab, int index) const;
    QString messageText() const;

    // ---- commands ----
    void load();
    void editGoal();
    void editNodeGoal(const NodeWritingProgress &row);

private:
    void _redraw();
    void _failedWrite(const char *what, const QString &error);

    std::shared_ptr<ProjectGoalsRepository> _store;
    WritingGoalsPrompts &_prompts;
    std::function<qint64()> _now;

    WritingGoal _goal;
    qint64 _projectWords = 0;
    std::vector<WritingDayStat> _dayStats;
    std::vector<WritingSessionStat> _sessions;
    std::vector<NodeWritingProgress> _progress;
    bool _loading = true;
    std::optional<QString> _error;

    IconButton *_edit = nullptr;
    QStackedWidget *_pages = nullptr;
    QLabel *_errorText = nullptr;
    QTabWidget *_tabs = nullptr;
    GoalMetric *_manuscript = nullptr;
    GoalMetric *_today = nullptr;
    GoalMetric *_deadline = nullptr;
    WritingChart *_chart = nullptr;
    QStackedWidget *_chapterPages = nullptr;
    ChapterGoals *_chapters = nullptr;
    WritingSessions *_sessionList = nullptr;
    MessageBar *_messages = nullptr;
};

} // namespace zembra
