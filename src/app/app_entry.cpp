#include "app/app_entry.h"

#include "app/start_task.h"
#include "features/media/book_image_processor.h"
#include "platform/document_channel_client.h"

#include <QWidget>

namespace zembra {

QWidget *startZembraApp(QWidget *hostWindow, ChannelMessenger *messenger, PlatformPlugins *plugins)
{
    Q_UNUSED(plugins);
    BookImageProcessor::configureAllocationLimit();
    auto *root = new QWidget(hostWindow);
    root->setObjectName(QStringLiteral("ZembraAppRoot"));

    // The start-up tasks report what went wrong instead of dropping it.
    auto *startup = new StartupTasks(root);
    startup->setObjectName(QStringLiteral("ZembraStartupTasks"));

    // The one document channel client of the program; it lives as long as the
    // root screen, which lives as long as the window.
    auto *documents = new DocumentChannelClient(messenger, root);
    documents->setObjectName(QStringLiteral("ZembraDocumentChannelClient"));
    // The launch path arrives as a change.
    startup->start(documents->initialize(), QStringLiteral("Asking the host for the launch file"));
    return root;
}

} // namespace zembra
