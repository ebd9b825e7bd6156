#pragma once

#include "session/workspace_save_handle.h"
#include "ui_kit/book_mode_controller.h"

namespace zembra {

struct PublishingPackageWorkspaceInputs;

// The publishing package mode. Leaving it saves the package first; a package
// that cannot be saved keeps the user here (the screen says why).
class PublishingModeController : public BookModeController
{
public:
    explicit PublishingModeController(WorkspaceWindowContext &context);

    QCoro::Task<bool> aboutToLeave() override;
    // The screen's save, reached while it is shown.
    WorkspaceSaveHandle &saveHandle() { return _saveHandle; }

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;

private:
    PublishingPackageWorkspaceInputs screenInputs();

    WorkspaceSaveHandle _saveHandle;
};

} // namespace zembra
