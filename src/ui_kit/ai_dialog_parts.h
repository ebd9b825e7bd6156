#pragma once

#include "data/ai/ai_settings.h"
#include "theme/app_theme.h"

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace zembra {

class AiTaskSettingsFields;
class LocalizedButton;
class LocalizedText;

// The pieces the AI dialogs share: their frame, headings, icons and notes.
namespace ai_dialog {

// A modal dialog's column with the icon and the translated title on top; the
// window title follows the heading.
QVBoxLayout *frame(QDialog *dialog, const QString &icon, const QString &englishTitle, int contentWidth);
// A bold small heading.
LocalizedText *heading(const char *english, QWidget *parent);
// A material icon as a label, in the given colour role.
QLabel *icon(const QString &name, int size, ColorRole role, QWidget *parent);
// The icon beside a translated line (and a second, smaller line under it).
QWidget *note(const QString &iconName, const char *english, const char *detail, QWidget *parent);
// A label in the error colour under a field, hidden while empty; the
// message follows the interface language.
LocalizedText *fieldError(QWidget *parent);
void showFieldError(LocalizedText *label, const QString &englishOrEmpty);
// Makes a window tall enough for its content's preferred height at its
// width, after a message appeared in it; it never shrinks.
void growToContent(QWidget *window);
// A chip or a segment drawn as chosen (tonal) or not (outlined); it stays
// checked in step.
void showSelected(QWidget *button, bool selected);
// A scrolling body on the dialog's own ground.
QWidget *scrollingBody(QDialog *dialog, QVBoxLayout *outer, QVBoxLayout **column);
// Shows a request's model and depth in its pickers; a choice replaces the
// dialog's value, shows it and calls changed.
void bindRequestSettings(AiTaskSettingsFields *fields, const AiSettings &settings, QString *model,
                         AiReasoningEffort *effort, std::function<void()> changed = {});
// A right-aligned row for the dialog's buttons.
QHBoxLayout *actions(QVBoxLayout *column);
// The usual row of a request dialog: "Cancel" (rejecting the dialog) and a
// filled confirming button with its icon, which is returned.
LocalizedButton *cancelAndConfirm(QDialog *dialog, QVBoxLayout *column, const QString &cancelId,
                                  const char *confirmEnglish, const QString &confirmId, const QString &iconName);

} // namespace ai_dialog

} // namespace zembra
