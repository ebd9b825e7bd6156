#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace zembra {

class WorkspaceSaveRegistry;

// Runs a dialog of typed input modally. While it is open, the end of the
// program (or another book replacing the open one) saves what it holds, as
// its Save button would: the registry's flush runs `save`, which accepts the
// dialog when its input can be accepted, and the caller stores the answer as
// usual once the dialog has closed. Without a registry given, the one of the
// window the dialog is over keeps it (see keepDialogInputIn). Answers the
// dialog's result.
int execKeepingInput(QDialog &dialog, WorkspaceSaveRegistry *saves, std::function<void()> save);

// Makes `saves` the registry of the dialogs run over `window` or any widget
// inside it, for the screens deep in the window that are handed none.
void keepDialogInputIn(QWidget *window, WorkspaceSaveRegistry *saves);

} // namespace zembra
