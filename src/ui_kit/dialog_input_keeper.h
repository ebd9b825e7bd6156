#pragma once

#include <functional>

class QDialog;

namespace zembra {

class WorkspaceSaveRegistry;

// Runs a dialog of typed input modally. While it is open, the end of the
// program (or another book replacing the open one) saves what it holds, as
// its Save button would: the registry's flush runs `save`, which accepts the
// dialog when its input can be accepted, and the caller stores the answer as
// usual once the dialog has closed. Answers the dialog's result.
int execKeepingInput(QDialog &dialog, WorkspaceSaveRegistry *saves, std::function<void()> save);

} // namespace zembra
