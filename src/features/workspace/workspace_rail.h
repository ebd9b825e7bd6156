#pragma once

#include "features/workspace/workspace_mode.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace zembra {

class IconButton;

// One mode button: the mode's id, its English tooltip and icon, and whether
// it needs an open book.
struct WorkspaceRailMode
{
    QString id;
    QString tooltip;
    QString icon;
    bool needsBook = true;

    bool operator==(const WorkspaceRailMode &) const = default;
};

struct WorkspaceRailInputs
{
    // The modes in rail order.
    std::vector<WorkspaceRailMode> modes;
    QString mode = QStringLiteral("editor");
    bool bookOpen = false;
    bool structurePanelShown = true;
    std::function<void(const QString &modeId)> setMode;
    std::function<void()> toggleStructurePanel;
    std::function<void()> showTrash;
};

// The narrow column left of the workspace: the structure panel toggle, one
// button per mode and the trash.
class WorkspaceRail : public QWidget
{
public:
    static constexpr int width = 56;
    static constexpr int buttonHeight = 52;
    static constexpr int dividerIndent = 10;

    explicit WorkspaceRail(WorkspaceRailInputs inputs, QWidget *parent = nullptr);
    void setInputs(WorkspaceRailInputs inputs);
    const WorkspaceRailInputs &inputs() const { return _inputs; }

    IconButton *modeButton(const QString &modeId) const { return _modeButtons.at(modeId); }
    IconButton *modeButton(WorkspaceMode mode) const { return modeButton(enumName(mode)); }
    IconButton *structureButton() const { return _structureButton; }
    IconButton *trashButton() const { return _trashButton; }

private:
    void update();
    void buildModeButtons();

    WorkspaceRailInputs _inputs;
    IconButton *_structureButton;
    IconButton *_trashButton;
    QWidget *_modeColumn;
    std::vector<WorkspaceRailMode> _builtModes;
    std::map<QString, IconButton *> _modeButtons;
};

} // namespace zembra
