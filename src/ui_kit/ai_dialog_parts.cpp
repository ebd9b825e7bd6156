/*
 * Builds the shared pieces of the AI dialogs from localized, theme-following widgets. A dialog
 * calls frame() first and adds its content to the column it returns, then closes that column with
 * actions() or cancelAndConfirm(). Error messages go through showFieldError(), which also enlarges
 * the window by way of growToContent(). Widgets are created with a parent, so Qt's object tree
 * deletes them.
 */
#include "ui_kit/ai_dialog_parts.h"

#include "ui_kit/ai_task_settings_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra::ai_dialog {

namespace {

constexpr int margin = 24;
constexpr int titleIconSize = 24;

} // namespace

QVBoxLayout *frame(QDialog *dialog, const QString &iconName, const QString &englishTitle, int contentWidth)
{
    dialog->setModal(true);
    // The English title is captured by value, because it is translated anew each time the callback
    // runs, long after this function has returned.
    followLanguage(dialog, [dialog, englishTitle]() { dialog->setWindowTitle(uiText(englishTitle)); });
    setThemeBackground(dialog, ColorRole::surfaceContainerHigh);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(margin, margin, margin, 16);
    // The width is the layout's least, not the dialog's own minimum: the
    // layout then keeps the dialog at least as tall as its content, so
    // messages that appear (field errors, a status line) make it grow
    // instead of squeezing the fields.
    column->addStrut(contentWidth);
    column->setSpacing(12);
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    // An empty icon name leaves the title alone in the row.
    if (!iconName.isEmpty())
        row->addWidget(icon(iconName, titleIconSize, ColorRole::primary, dialog));
    auto *title = new LocalizedText(englishTitle, dialog);
    title->setObjectName(QStringLiteral("AiDialogTitle"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    setThemeForeground(title, ColorRole::onSurface);
    row->addWidget(title, 1);
    column->addLayout(row);
    return column;
}

LocalizedText *heading(const char *english, QWidget *parent)
{
    auto *label = new LocalizedText(QString::fromUtf8(english), parent);
    applyTextStyle(label, AppTextStyle::titleSmall);
    QFont font = label->font();
    // Bold comes after the text style, since applyTextStyle sets the whole font and would wipe it
    // out in the other order.
    font.setBold(true);
    label->setFont(font);
    setThemeForeground(label, ColorRole::onSurface);
    return label;
}

QLabel *icon(const QString &name, int size, ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setThemeIcon(label, name, size, role);
    return label;
}

QWidget *note(const QString &iconName, const char *english, const char *detail, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon(iconName, 20, ColorRole::primary, holder), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout();
    lines->setSpacing(2);
    auto *first = new LocalizedText(QString::fromUtf8(english), holder);
    first->setWordWrap(true);
    applyTextStyle(first, AppTextStyle::bodyMedium);
    lines->addWidget(first);
    // A null detail means a single-line note.
    if (detail) {
        auto *second = new LocalizedText(QString::fromUtf8(detail), holder);
        second->setWordWrap(true);
        applyTextStyle(second, AppTextStyle::bodySmall);
        setThemeForeground(second, ColorRole::onSurfaceVariant);
        lines->addWidget(second);
    }
    row->addLayout(lines, 1);
    return holder;
}

LocalizedText *fieldError(QWidget *parent)
{
    auto *label = new LocalizedText({}, parent);
    label->setWordWrap(true);
    applyTextStyle(label, AppTextStyle::bodySmall);
    setThemeForeground(label, ColorRole::error);
    label->hide();
    return label;
}

// The text and the visibility change before the window is measured, so that the new message counts
// in the height. An empty string hides the label, and it then takes no room in the layout.
void showFieldError(LocalizedText *label, const QString &englishOrEmpty)
{
    label->setEnglishText(englishOrEmpty.isEmpty() ? UiText() : UiText(englishOrEmpty));
    label->setVisible(!englishOrEmpty.isEmpty());
    growToContent(label->window());
}

// Does nothing for a window without a layout. Activating the layout first brings in labels shown
// or changed just before the call. A window 400 high whose content needs 460 becomes 460 high; one
// that is already 500 high stays as it is.
void growToContent(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout)
        return;
    // The least size of a window only keeps each field at its own least
    // height; the fields' preferred heights are what they need to read whole.
    layout->activate();
    const int width = window->width();
    // Wrapped text needs more height the narrower it is, so such a layout is asked for its height
    // at the present width.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    if (needed > window->height())
        window->resize(width, needed);
}

// A widget that is not a LocalizedButton is left alone. The checked state is set outright because
// a click on a checkable button has already toggled it. The kind is set just when it differs,
// which spares needless work when callers refresh on each keystroke.
void showSelected(QWidget *widget, bool selected)
{
    auto *button = qobject_cast<LocalizedButton *>(widget);
    if (!button)
        return;
    button->setChecked(selected);
    const ButtonKind kind = selected ? ButtonKind::filledTonal : ButtonKind::outlined;
    if (button->kind() != kind)
        button->setKind(kind);
}

// The content goes into the layout handed back through column, which must not be null. The scroll
// area takes the spare height of outer, so a long body scrolls while what stands above and below
// it keeps its place.
QWidget *scrollingBody(QDialog *dialog, QVBoxLayout *outer, QVBoxLayout **column)
{
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    setThemeBackground(body, ColorRole::surfaceContainerHigh);
    // The viewport is a widget of its own behind the body, so it needs the same ground colour.
    setThemeBackground(scroll->viewport(), ColorRole::surfaceContainerHigh);
    *column = new QVBoxLayout(body);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return body;
}

// The callbacks keep the model and effort pointers, so both values must live as long as the fields
// can report a choice. The settings are copied into the closures, so the caller's object may go
// away. An empty changed is allowed.
void bindRequestSettings(AiTaskSettingsFields *fields, const AiSettings &settings, QString *model,
                         AiReasoningEffort *effort, std::function<void()> changed)
{
    AiTaskSettingsFieldsInputs inputs;
    inputs.settings = settings;
    inputs.model = *model;
    inputs.reasoningEffort = *effort;
    // The value is stored first because binding again reads it from the pointer; changed runs last
    // and so finds both the value and the pickers up to date.
    inputs.onModelChanged = [=](const QString &chosen) {
        *model = chosen;
        bindRequestSettings(fields, settings, model, effort, changed);
        if (changed)
            changed();
    };
    inputs.onReasoningEffortChanged = [=](AiReasoningEffort chosen) {
        *effort = chosen;
        bindRequestSettings(fields, settings, model, effort, changed);
        if (changed)
            changed();
    };
    fields->setInputs(std::move(inputs));
}

QHBoxLayout *actions(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // The leading stretch pushes the buttons, which callers add after it, to the right edge.
    row->addStretch(1);
    column->addSpacing(4);
    column->addLayout(row);
    return row;
}

// Only Cancel is connected here; the caller must connect the returned button to its own action.
LocalizedButton *cancelAndConfirm(QDialog *dialog, QVBoxLayout *column, const QString &cancelId,
                                  const char *confirmEnglish, const QString &confirmId, const QString &iconName)
{
    QHBoxLayout *row = actions(column);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, dialog);
    cancel->setObjectName(cancelId);
    auto *confirm = new LocalizedButton(QString::fromUtf8(confirmEnglish), ButtonKind::filled, dialog);
    confirm->setObjectName(confirmId);
    confirm->setIconName(iconName);
    row->addWidget(cancel);
    row->addWidget(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return confirm;
}

} // namespace zembra::ai_dialog
