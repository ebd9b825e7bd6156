#pragma once

#include "ui_kit/collection_dialog_frame.h"
#include "features/goals/writing_goals_rules.h"

#include <QDate>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;

namespace zembra {

class IconButton;

// "Writing goal": the book's word target, the daily word target and the
// deadline. A field that does not hold a whole number of at least 1 means
// no target; nothing is refused.
class WritingGoalDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 480;

    // Chooses a day between the first and the last, starting at the initial
    // one; none when cancelled. The real one is DeadlinePickerDialog.
    using DatePicker = std::function<std::optional<QDate>(QWidget *parent, QDate first, QDate initial, QDate last)>;

    explicit WritingGoalDialog(const WritingGoal &goal, QWidget *parent = nullptr);

    void setDatePicker(DatePicker picker) { _picker = std::move(picker); }
    std::optional<qint64> deadline() const { return _deadline; }
    void chooseDeadline();
    void clearDeadline();
    const std::optional<WritingGoalDraft> &draft() const { return _draft; }
    // What "Save" does: takes the fields and closes the dialog.
    void save();

private:
    void _showDeadline();

    QLineEdit *_total = nullptr;
    QLineEdit *_daily = nullptr;
    QLabel *_deadlineText = nullptr;
    IconButton *_clearDeadline = nullptr;
    std::optional<qint64> _deadline;
    DatePicker _picker;
    std::optional<WritingGoalDraft> _draft;
};

// "<title> · target": one chapter's word target. Save answers the number,
// or 0 (no target) when the field holds none; Clear answers 0.
class NodeGoalDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    NodeGoalDialog(const QString &title, std::optional<qint64> target, QWidget *parent = nullptr);

    const std::optional<qint64> &answer() const { return _answer; }
    // What "Save" does: takes the field and closes the dialog.
    void save();

private:
    QLineEdit *_field = nullptr;
    std::optional<qint64> _answer;
};

// The calendar of the deadline, limited to its days.
class DeadlinePickerDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    DeadlinePickerDialog(QDate first, QDate initial, QDate last, QWidget *parent = nullptr);
    QDate date() const;

    static std::optional<QDate> pick(QWidget *parent, QDate first, QDate initial, QDate last);

private:
    QCalendarWidget *_calendar = nullptr;
    QDate _initial;
    bool _changed = false;
};

} // namespace zembra
