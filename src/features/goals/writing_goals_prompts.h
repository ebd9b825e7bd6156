#pragma once

#include "features/goals/writing_goals_rules.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace zembra {

class ProjectGoalsRepository;
class WorkspaceSaveRegistry;

// The goals dashboard and its two dialogs. The window and the dashboard ask
// through this interface, so tests answer from a script;
// DialogWritingGoalsPrompts shows the real ones. A dialog answers nothing
// when the author cancels.
class WritingGoalsPrompts
{
public:
    virtual ~WritingGoalsPrompts() = default;

    // The dashboard of the book, full screen, until the author closes it.
    virtual QCoro::Task<> showDashboard(std::shared_ptr<ProjectGoalsRepository> goals) = 0;
    virtual std::optional<WritingGoalDraft> editGoal(QWidget *parent, const WritingGoal &goal) = 0;
    // A node's target: 0 clears it, any other answer is at least 1.
    virtual std::optional<qint64> editNodeGoal(QWidget *parent, const QString &title,
                                               std::optional<qint64> target) = 0;
};

class DialogWritingGoalsPrompts : public WritingGoalsPrompts
{
public:
    explicit DialogWritingGoalsPrompts(QWidget *window = nullptr, WorkspaceSaveRegistry *saves = nullptr);

    // The goal dialogs register with `saves`, so that what they hold is kept
    // when the program ends while one is open.
    void setSaves(WorkspaceSaveRegistry *saves) { _saves = saves; }

    QCoro::Task<> showDashboard(std::shared_ptr<ProjectGoalsRepository> goals) override;
    std::optional<WritingGoalDraft> editGoal(QWidget *parent, const WritingGoal &goal) override;
    std::optional<qint64> editNodeGoal(QWidget *parent, const QString &title, std::optional<qint64> target) override;

private:
    QPointer<QWidget> _window;
    WorkspaceSaveRegistry *_saves;
};

} // namespace zembra
