#pragma once

#include "session/workspace_save_handle.h"
#include "ui_kit/book_mode_controller.h"

namespace zembra {

struct PublishingPackageWorkspaceInputs;
class WorkspaceSaveRegistry;

// The publishing package mode. Leaving it saves the package first; a package
// that cannot be saved keeps the user here (the screen says why).
class PublishingModeController : public BookModeController
{
public:
    // The screen registers its save with `saves`, so that the package is
    // saved when the program ends or another book opens.
    explicit PublishingModeController(WorkspaceWindowContext &context, WorkspaceSaveRegistry *saves = nullptr);

    QCoro::Task<bool> aboutToLeave() override;
    // The screen's save, reached while it is shown.
    WorkspaceSaveHandle &saveHandle() { return _saveHandle; }

protected:
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;

private:
    PublishingPackageWorkspaceInputs screenInputs();

    WorkspaceSaveHandle _saveHandle;
    WorkspaceSaveRegistry *_saves;
};

} // namespace zembra
