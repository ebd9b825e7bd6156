/*
 * Keeps one shared pointer for each kind of platform service, the overload choosing the slot; a
 * slot stays null until it is registered.
 */
#include "platform/platform_plugins.h"

#include "platform/credential_store.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "platform/url_opener.h"

namespace zembra {

PlatformPlugins::PlatformPlugins() = default;
PlatformPlugins::~PlatformPlugins() = default;

// Drops this object's share of the previous service; a raw pointer taken earlier from filePanels()
// does not keep it alive.
void PlatformPlugins::registerPlugin(std::shared_ptr<FilePanels> plugin)
{
    m_filePanels = std::move(plugin);
}

void PlatformPlugins::registerPlugin(std::shared_ptr<CredentialStore> plugin)
{
    m_credentialStore = std::move(plugin);
}

void PlatformPlugins::registerPlugin(std::shared_ptr<RichClipboard> plugin)
{
    m_richClipboard = std::move(plugin);
}

void PlatformPlugins::registerPlugin(std::shared_ptr<UrlOpener> plugin)
{
    m_urlOpener = std::move(plugin);
}

} // namespace zembra
