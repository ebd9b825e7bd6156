#pragma once

#include "features/workspace/workspace_mode.h"

#include <QWidget>

#include <functional>
#include <map>

namespace zembra {

class IconButton;

struct WorkspaceRailInputs
{
    WorkspaceMode mode = WorkspaceMode::editor;
    bool bookOpen = false;
    bool structurePanelShown = true;
    std::function<void(WorkspaceMode)> setMode;
    std::function<void()> toggleStructurePanel;
    std::function<void()> showTrash;
};

// The narrow column left of the workspace: the structure panel toggle, one
// button per mode and the trash. Modes other than the editor need a book.
class WorkspaceRail : public QWidget
{
public:
    static constexpr int width = 56;
    static constexpr int buttonHeight = 52;
    static constexpr int dividerIndent = 10;

    explicit WorkspaceRail(WorkspaceRailInputs inputs, QWidget *parent = nullptr);
    void setInputs(WorkspaceRailInputs inputs);
    const WorkspaceRailInputs &inputs() const { return _inputs; }

    IconButton *modeButton(WorkspaceMode mode) const { return _modeButtons.at(mode); }
    IconButton *structureButton() const { return _structureButton; }
    IconButton *trashButton() const { return _trashButton; }

private:
    void update();

    WorkspaceRailInputs _inputs;
    IconButton *_structureButton;
    IconButton *_trashButton;
    std::map<WorkspaceMode, IconButton *> _modeButtons;
};

} // namespace zembra
