#pragma once

#include "l10n/ui_text.h"

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QWidget;

namespace zembra {
class LocalizedButton;
}

namespace zembra::idea_map_dialog {

inline constexpr int kPadding = 24;
inline constexpr int kSpacing = 16;

// The outer column of an idea map dialog with its translated heading.
QBoxLayout *frame(QDialog &dialog, const char *objectName, const UiText &title);
// A field's translated label above its editor.
QWidget *labelled(const char *english, QWidget *editor);
// The row of action buttons, pushed to the right.
QHBoxLayout *actionRow();
// "Cancel": closes the dialog without an answer; never the default button.
LocalizedButton *cancelButton(QDialog &dialog, const char *objectName);

} // namespace zembra::idea_map_dialog
