#pragma once

#include "features/workspace/zembra_workspace_body.h"

namespace zembra {

class WorkspaceWindowState;

// What the workspace body shows of the window's state (the mode, the panes
// and their widths, the selection) and the moves it makes through it; the
// window adds the panes it places.
ZembraWorkspaceBodyInputs homeBodyInputs(WorkspaceWindowState &state);

} // namespace zembra
