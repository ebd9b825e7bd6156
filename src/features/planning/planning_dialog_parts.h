#pragma once

#include "l10n/ui_text.h"

#include <QString>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace zembra {

class LocalizedButton;

// The pieces every planning dialog is made of: the padded column with its
// heading, labelled fields and the row of buttons at the end.
namespace planning_dialog {

inline constexpr int padding = 24;
inline constexpr int fieldSpacing = 14;

// Gives the dialog its window title and padded column with the heading.
QVBoxLayout *begin(QDialog &dialog, const QString &objectName, const UiText &title);
// The row of buttons, right-aligned; add buttons in order.
QHBoxLayout *buttonRow(QBoxLayout *column);
// A text button that rejects the dialog.
LocalizedButton *cancelButton(QDialog &dialog, const QString &objectName);
// The filled button that answers the dialog.
LocalizedButton *confirmButton(const char *englishText, const QString &icon, const QString &objectName);

} // namespace planning_dialog

} // namespace zembra
