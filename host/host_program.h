#pragma once

#include "app_delegate.h"

#include <QStringList>

#include <functional>

namespace zembra {

// The application's names, icon and quit rule, set once the application
// object exists.
void configureApplication();

// What a caller other than main changes in the program's run.
struct HostProgramHooks
{
    // Starts the App in the window; empty: the App with the desktop's services.
    AppDelegate::AppStarter startApp;
    // Runs once the window is shown, before the event loop.
    std::function<void(AppDelegate &)> launched;
};

// The program once its application object exists. When a program already
// runs in this user's session, the files of the command line are handed to it
// and 0 is answered at once; otherwise this process shows the window with the
// App, takes the files later starts hand over, and runs until it quits.
int runHostProgram(const QStringList &arguments, HostProgramHooks hooks = {});

} // namespace zembra
