// The workspace window on a book, as the user finds it before starting work:
// the book open, the library read, the first paint and the redraw after the
// opening over.
#pragma once

#include "features/workspace/zembra_home.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/workspace/workspace_window_state.h"
#include "session/project_session_controller.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace zembra::bench {

inline std::unique_ptr<ZembraHome> openSettledWindow(const QString &projectPath, ZembraHomeEnvironment environment)
{
    auto home = std::make_unique<ZembraHome>(ZembraHomeInputs{.initialProjectPath = projectPath},
                                             std::move(environment));
    home->resize(1280, 800);
    home->show();
    while (!home->state().services().projectSession().projectPath() || home->state().controllers().startup().loadingLibrary())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return home;
}

} // namespace zembra::bench
