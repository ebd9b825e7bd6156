/*
 * Passes a URL to the desktop only after isAllowed has accepted its scheme.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace zembra {

bool UrlOpener::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("file") && url.isLocalFile();
}

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    if (!isAllowed(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace zembra
