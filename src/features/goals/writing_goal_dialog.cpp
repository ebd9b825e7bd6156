#include "features/goals/writing_goal_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QDateTime>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int deadlineIconSize = 22;

QString digitsOf(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QString();
}

QLineEdit *numberField(const QString &objectName, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(objectName);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

} // namespace

WritingGoalDialog::WritingGoalDialog(const WritingGoal &goal, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("writingGoalDialog"), QString::fromUtf8(uiKey("Writing goal")), parent)
    , _deadline(goal.deadlineAt)
    , _picker(&DeadlinePickerDialog::pick)
{
    auto *fields = new QWidget;
    fields->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    _total = numberField(QStringLiteral("writingGoalTotal"), digitsOf(goal.targetWordCount));
    column->addWidget(labelled(uiKey("Book target, words"), _total));
    _daily = numberField(QStringLiteral("writingGoalDaily"), digitsOf(goal.dailyWordTarget));
    column->addWidget(labelled(uiKey("Daily target, words"), _daily));

    auto *deadline = new QHBoxLayout;
    deadline->setSpacing(12);
    auto *icon = new QLabel;
    setThemeIcon(icon, QStringLiteral("event"), deadlineIconSize, ColorRole::onSurfaceVariant);
    deadline->addWidget(icon);
    _deadlineText = new QLabel;
    _deadlineText->setObjectName(QStringLiteral("writingGoalDeadline"));
    deadline->addWidget(_deadlineText, 1);
    _clearDeadline = new IconButton(QStringLiteral("clear"), QStringLiteral("Clear deadline"), [this]() { clearDeadline(); });
    _clearDeadline->setObjectName(QStringLiteral("writingGoalClearDeadline"));
    deadline->addWidget(_clearDeadline);
    auto *choose = new IconButton(QStringLiteral("calendar_month"), QStringLiteral("Choose deadline"),
                                  [this]() { chooseDeadline(); });
    choose->setObjectName(QStringLiteral("writingGoalChooseDeadline"));
    deadline->addWidget(choose);
    column->addLayout(deadline);
    content()->addWidget(fields);

    addCancelButton(QStringLiteral("writingGoalCancel"));
    QPushButton *save =
        addButton(QStringLiteral("writingGoalSave"), UiText(uiKey("Save")), ButtonKind::filled, QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, &WritingGoalDialog::save);
    _showDeadline();
}

void WritingGoalDialog::save()
{
    _draft = WritingGoalDraft{writing_goals::positiveInt(_total->text()), writing_goals::positiveInt(_daily->text()),
                              _deadline};
    accept();
}

void WritingGoalDialog::chooseDeadline()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate first = now.date();
    const QDate initial = _deadline ? QDateTime::fromMSecsSinceEpoch(*_deadline).date()
                                    : now.addSecs(writing_goals::defaultDeadlineDays * 86'400).date();
    const QDate last = now.addSecs(writing_goals::latestDeadlineDays * 86'400).date();
    const QPointer<WritingGoalDialog> self(this);
    const std::optional<QDate> picked = _picker ? _picker(this, first, initial, last) : std::nullopt;
    if (!self || !picked)
        return;
    _deadline = QDateTime(*picked, QTime(0, 0)).toMSecsSinceEpoch();
    _showDeadline();
}

void WritingGoalDialog::clearDeadline()
{
    _deadline.reset();
    _showDeadline();
}

void WritingGoalDialog::_showDeadline()
{
    _deadlineText->setText(_deadline ? writing_goals::formatDate(*_deadline) : uiText(QStringLiteral("No deadline")));
    _clearDeadline->setVisible(_deadline.has_value());
}

NodeGoalDialog::NodeGoalDialog(const QString &title, std::optional<qint64> target, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("nodeGoalDialog"), QString(), parent)
{
    if (auto *frameTitle = findChild<QLabel *>(objectName() + QStringLiteral("Title")))
        frameTitle->hide();
    auto *headingLabel = new QLabel;
    headingLabel->setObjectName(QStringLiteral("nodeGoalTitle"));
    followLanguage(headingLabel, [this, headingLabel, title]() {
        const QString heading = uiTemplate(QStringLiteral("{title} · target"), {{QStringLiteral("title"), title}});
        setWindowTitle(heading);
        headingLabel->setText(heading);
    });
    applyTextStyle(headingLabel, AppTextStyle::headlineSmall);
    content()->addWidget(headingLabel);
    _field = numberField(QStringLiteral("nodeGoalTarget"), digitsOf(target));
    content()->addWidget(labelled(uiKey("Target words"), _field));

    addCancelButton(QStringLiteral("nodeGoalCancel"));
    QPushButton *clear = addButton(QStringLiteral("nodeGoalClear"), UiText(uiKey("Clear")), ButtonKind::text);
    connect(clear, &QPushButton::clicked, this, [this]() {
        _answer = 0;
        accept();
    });
    QPushButton *save =
        addButton(QStringLiteral("nodeGoalSave"), UiText(uiKey("Save")), ButtonKind::filled, QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, &NodeGoalDialog::save);
    _field->setFocus();
}

void NodeGoalDialog::save()
{
    _answer = writing_goals::positiveInt(_field->text()).value_or(0);
    accept();
}

DeadlinePickerDialog::DeadlinePickerDialog(QDate first, QDate initial, QDate last, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("deadlinePickerDialog"), QString::fromUtf8(uiKey("Choose deadline")), parent)
{
    _calendar = new QCalendarWidget;
    _calendar->setObjectName(QStringLiteral("deadlineCalendar"));
    // Month and day names in the interface language. Set before the date: a
    // new locale lays the month out again and would leave the highlight and
    // the keyboard's starting day on another day than the one selected.
    _calendar->setLocale(QLocale(AppLocalizations::current().languageCode()));
    _calendar->setMinimumDate(first);
    _calendar->setMaximumDate(last);
    // A stored deadline already past is offered as it is; the calendar
    // itself starts at the first day it allows.
    _calendar->setSelectedDate(initial < first ? first : initial);
    // A later change of language lays the month out again: the selected day
    // is then set anew, which the user did not pick.
    followLanguage(_calendar, [this]() {
        const QLocale locale(AppLocalizations::current().languageCode());
        if (_calendar->locale() == locale)
            return;
        const QDate selected = _calendar->selectedDate();
        const bool changed = _changed;
        _calendar->setLocale(locale);
        _calendar->setSelectedDate(selected);
        _changed = changed;
    });
    _calendar->setGridVisible(false);
    // A day is picked with the mouse or the arrow keys. Typing a date's
    // digits opens the toolkit's own little date editor, which loses its
    // parser when the dialog closes within the second and a half it waits
    // for more digits.
    _calendar->setDateEditEnabled(false);
    // Weekends and the days it does not offer in theme colours that read on
    // the dialog, not the toolkit's own red and grey.
    followTheme(_calendar, [calendar = _calendar]() {
        const AppTheme &theme = ThemeScope::instance().theme();
        QTextCharFormat weekend;
        weekend.setForeground(theme.color(ColorRole::error));
        calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
        calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
        QPalette muted = calendar->palette();
        muted.setColor(QPalette::Disabled, QPalette::Text, theme.color(ColorRole::onSurfaceVariant));
        calendar->setPalette(muted);
    });
    content()->addWidget(_calendar);
    _initial = initial;
    // A day picked with the mouse or the keyboard.
    connect(_calendar, &QCalendarWidget::selectionChanged, this, [this]() { _changed = true; });
    addCancelButton(QStringLiteral("deadlinePickerCancel"));
    QPushButton *ok = addButton(QStringLiteral("deadlinePickerOk"), UiText(uiKey("Done")), ButtonKind::filled);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QDate DeadlinePickerDialog::date() const
{
    // Accepting a past deadline unchanged keeps it.
    return _changed || _initial >= _calendar->minimumDate() ? _calendar->selectedDate() : _initial;
}

std::optional<QDate> DeadlinePickerDialog::pick(QWidget *parent, QDate first, QDate initial, QDate last)
{
    DeadlinePickerDialog dialog(first, initial, last, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.date();
}

} // namespace zembra
