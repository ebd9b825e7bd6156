#pragma once

#include <QtGlobal>

class QWidget;

namespace zembra {

class ChannelMessenger;
class PlatformPlugins;

// The App library's one entry point. The host calls it once its main window
// exists; the App builds its root screen as a child of hostWindow and answers
// it, for the host to place as the window's content. Afterwards host and App
// talk only through the channels of the messenger (the document channel and
// the platform-menu channel) and the platform plug-ins.
//
// messenger and plugins may be null: the App then runs alone, with no launch
// file, no native menus and none of the platform services.
Q_DECL_EXPORT QWidget *startZembraApp(QWidget *hostWindow, ChannelMessenger *messenger,
                                      PlatformPlugins *plugins);

} // namespace zembra
