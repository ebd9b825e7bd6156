#pragma once

#include <QString>
#include <QUrl>

namespace zembra {

// Opens a web address or a local file with the desktop's default handler.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when the address was refused or no handler took it. Only http,
    // https and file addresses are opened: an address that comes from outside
    // (an update manifest) must not start an arbitrary scheme handler.
    virtual bool openUrl(const QUrl &url) = 0;
    bool openFile(const QString &path) { return openUrl(QUrl::fromLocalFile(path)); }

    static bool isAllowed(const QUrl &url);
};

// The desktop's handlers through QDesktopServices.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace zembra
