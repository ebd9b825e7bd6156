#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace zembra {

class CredentialStore;
class FilePanels;
class RichClipboard;
class UrlOpener;

// The platform services the host hands to the App at start. The host
// registers each under its name; the App asks for the ones it needs and
// copes with a missing one (a null pointer), as when it runs without a host.
class PlatformPlugins
{
public:
    PlatformPlugins();
    ~PlatformPlugins();
    PlatformPlugins(const PlatformPlugins &) = delete;
    PlatformPlugins &operator=(const PlatformPlugins &) = delete;

    void registerPlugin(const QString &name, std::shared_ptr<FilePanels> plugin);
    void registerPlugin(const QString &name, std::shared_ptr<CredentialStore> plugin);
    void registerPlugin(const QString &name, std::shared_ptr<RichClipboard> plugin);
    void registerPlugin(const QString &name, std::shared_ptr<UrlOpener> plugin);
    // A service the App links directly (SQLite, the PDF engine): only its name
    // is recorded, so the list shows everything the host provides.
    void registerPlugin(const QString &name);

    FilePanels *filePanels() const { return m_filePanels.get(); }
    CredentialStore *credentialStore() const { return m_credentialStore.get(); }
    RichClipboard *richClipboard() const { return m_richClipboard.get(); }
    UrlOpener *urlOpener() const { return m_urlOpener.get(); }

    // Names in the order of registration.
    const QStringList &registeredNames() const { return m_names; }

private:
    QStringList m_names;
    std::shared_ptr<FilePanels> m_filePanels;
    std::shared_ptr<CredentialStore> m_credentialStore;
    std::shared_ptr<RichClipboard> m_richClipboard;
    std::shared_ptr<UrlOpener> m_urlOpener;
};

} // namespace zembra
