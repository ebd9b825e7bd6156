#pragma once

class QAbstractButton;
class QDialog;

namespace zembra {

// Decides what Enter does in a dialog while one of its fields holds the
// focus: it presses `submit`, or does nothing when `submit` is null. Without
// this, Qt presses the dialog's default button, which is the first
// automatic-default push button after the focused field when the dialog was
// shown: a preset chip or a row button as often as the intended action.
// A push button that has the focus still takes Enter itself.
void setEnterAction(QDialog &dialog, QAbstractButton *submit);

} // namespace zembra
