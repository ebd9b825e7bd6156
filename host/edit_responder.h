#pragma once

#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace zembra {

// The standard edit actions of the host. An action travels from the focused
// widget up through its parents to the first widget that handles it: one with
// a slot of the action's name and no arguments (Qt's text widgets have undo(),
// redo(), cut(), copy(), paste() and selectAll(); "delete" calls a slot
// deleteSelection()), or a text widget for which the host knows the action
// itself ("delete", "pasteAndMatchStyle"). When none on the way does, the
// action goes the same way from the window's edit target: a shown widget with
// the property `editTarget` set to true (the mode the window shows, which
// keeps its edit actions while a control outside it has the focus). Edit
// targets are noted as they are shown and held through guarded pointers.
namespace edit_responder {

inline constexpr char editTargetProperty[] = "editTarget";

// The slot name for one of the six actions the App may ask for ("undo",
// "redo", "cut", "copy", "paste", "selectAll"); nothing for any other name.
std::optional<QString> slotForEditAction(const QString &action);

// The widget the actions start from: the focused widget of the application,
// or else the focus widget of the given window, or else the window itself.
QWidget *firstResponder(QWidget *window);

// Notes a widget just shown if it is an edit target: the application's event
// filter passes every shown object here.
void noteShownWidget(QObject *shown);

// Whether some widget on the way would handle the action.
bool canPerform(const QString &action, QWidget *firstResponder);
// Performs the action; true when some widget handled it.
bool perform(const QString &action, QWidget *firstResponder);

} // namespace edit_responder
} // namespace zembra
