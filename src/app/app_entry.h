#pragma once

#include <QtGlobal>

class QWidget;

namespace zembra {

// The App library's one entry point. The host calls it once its main window
// exists; the App builds its root screen as a child of hostWindow and answers
// it, for the host to place as the window's content. Afterwards host and App
// talk only through the document channel and the platform channels.
Q_DECL_EXPORT QWidget *startZembraApp(QWidget *hostWindow);

} // namespace zembra
