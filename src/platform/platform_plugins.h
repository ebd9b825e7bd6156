#pragma once

#include <memory>

namespace zembra {

class CredentialStore;
class FilePanels;
class RichClipboard;
class UrlOpener;

// The platform services the host hands to the App at start: each one a real
// object. The App asks for the ones it needs and copes with a missing one (a
// null pointer), as when it runs without a host. What the App links directly
// (SQLite, the PDF engine) is no plug-in and is not listed here.
class PlatformPlugins
{
public:
    PlatformPlugins();
    ~PlatformPlugins();
    PlatformPlugins(const PlatformPlugins &) = delete;
    PlatformPlugins &operator=(const PlatformPlugins &) = delete;

    // Each replaces the service of its kind.
    void registerPlugin(std::shared_ptr<FilePanels> plugin);
    void registerPlugin(std::shared_ptr<CredentialStore> plugin);
    void registerPlugin(std::shared_ptr<RichClipboard> plugin);
    void registerPlugin(std::shared_ptr<UrlOpener> plugin);

    FilePanels *filePanels() const { return m_filePanels.get(); }
    CredentialStore *credentialStore() const { return m_credentialStore.get(); }
    RichClipboard *richClipboard() const { return m_richClipboard.get(); }
    UrlOpener *urlOpener() const { return m_urlOpener.get(); }

private:
    std::shared_ptr<FilePanels> m_filePanels;
    std::shared_ptr<CredentialStore> m_credentialStore;
    std::shared_ptr<RichClipboard> m_richClipboard;
    std::shared_ptr<UrlOpener> m_urlOpener;
};

} // namespace zembra
