#include "app/app_entry.h"

#include "app/start_task.h"
#include "app/zembra_app.h"
#include "data/util/process_memory.h"
#include "data/util/start_timing.h"
#include "features/media/book_image_processor.h"
#include "features/update/app_update_checker.h"
#include "features/workspace/zembra_home.h"
#include "platform/credential_store_key_value_store.h"
#include "platform/document_channel_client.h"
#include "platform/platform_menu.h"
#include "platform/platform_plugins.h"
#include "platform/url_opener.h"
#include "ui_kit/empty_paste_guard.h"
#include "ui_kit/popup_placement.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace zembra {

namespace {

// Set by the start-up timing script only: the program quits as soon as the
// launch document's first section is shown, ready to type.
bool quitWhenSectionShown()
{
    return qEnvironmentVariableIntValue("ZEMBRA_QUIT_WHEN_SECTION_SHOWN") == 1;
}

QCoro::Task<> startRoot(DocumentChannelClient *documents, QPointer<ZembraApp> app)
{
    // The launch path is asked for before the root starts; a host that does
    // not answer leaves it empty and the start goes on.
    try {
        co_await documents->initialize();
    } catch (...) {
        if (app)
            app->start();
        throw;
    }
    if (app)
        app->start();
}

} // namespace

QWidget *startZembraApp(QWidget *hostWindow, ChannelMessenger *messenger, PlatformPlugins *plugins)
{
    configureProcessAllocator();
    BookImageProcessor::configureAllocationLimit();
    // Menus and drop-down lists open inside the window, not half beside it.
    keepPopupsInsideWindows();
    // A paste with nothing on the clipboard does nothing, in every field.
    refuseEmptyPastes();
    auto *root = new QWidget(hostWindow);
    root->setObjectName(QStringLiteral("ZembraAppRoot"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    // The start-up tasks report what went wrong instead of dropping it.
    auto *startup = new StartupTasks(root);
    startup->setObjectName(QStringLiteral("ZembraStartupTasks"));

    // The one document channel client of the program; it lives as long as the
    // root screen, which lives as long as the window.
    auto *documents = new DocumentChannelClient(messenger, root);
    documents->setObjectName(QStringLiteral("ZembraDocumentChannelClient"));

    ZembraApp::Config config;
    config.documentBridge = documents;
    // The App's menu bar goes to the host's one menu bar while the workspace
    // shows; without a host there is no menu bar to fill.
    if (messenger) {
        auto *menus = new PlatformMenuClient(messenger, root);
        menus->setObjectName(QStringLiteral("ZembraPlatformMenus"));
        config.platformMenus = menus;
    }
    // The update check of the running version and build; it opens
    // a release's page with the platform's URL opener.
    if (plugins && plugins->urlOpener()) {
        config.ownedUpdateService = std::make_shared<AppUpdateChecker>(*plugins->urlOpener());
        config.updateService = config.ownedUpdateService.get();
    }
    if (plugins && plugins->credentialStore())
        config.environment.credentials = std::make_shared<CredentialStoreKeyValueStore>(*plugins->credentialStore());
    auto *app = new ZembraApp(std::move(config), root);
    layout->addWidget(app);
    if (quitWhenSectionShown()) {
        QObject::connect(app, &ZembraApp::homeShown, app,
                         [](ZembraHome *home) { home->setQuitWhenSectionShown(true); });
    }
    startup->start(startRoot(documents, app), QStringLiteral("Asking the host for the launch file"));
    start_timing::mark("App root made");
    return root;
}

} // namespace zembra
