#include "app/app_entry.h"

#include "platform/document_channel_client.h"

#include <QWidget>

namespace zembra {

QWidget *startZembraApp(QWidget *hostWindow, ChannelMessenger *messenger, PlatformPlugins *plugins)
{
    Q_UNUSED(plugins);
    auto *root = new QWidget(hostWindow);
    root->setObjectName(QStringLiteral("ZembraAppRoot"));

    // The one document channel client of the program; it lives as long as the
    // root screen, which lives as long as the window.
    auto *documents = new DocumentChannelClient(messenger, root);
    documents->setObjectName(QStringLiteral("ZembraDocumentChannelClient"));
    // The task runs on by itself; the launch path arrives as a change.
    documents->initialize();
    return root;
}

} // namespace zembra
