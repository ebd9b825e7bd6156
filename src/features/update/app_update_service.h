#pragma once

#include "data/util/app_version.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zembra {

class UrlOpener;

// The platform whose release the manifest offers ("linux" in the manifest).
enum class AppUpdatePlatform { linuxDesktop, web };

// One release as the update manifest describes it.
struct AppUpdateRelease
{
    QString version;
    qint64 build = 0;
    bool available = false;
    QUrl url; // the download page

    // Reads "version" (text), "build" (number; a fraction is cut to its
    // integer part), "available" (true or false) and "url" (an absolute
    // address). FormatError "Invalid update release." for a member of the
    // wrong type or a build out of range, "Update URL must be absolute." for
    // an address without a scheme.
    static AppUpdateRelease fromJson(const nlohmann::ordered_json &object);

    bool operator==(const AppUpdateRelease &) const = default;
};

// A newer release offered for this platform.
struct AppUpdateInfo
{
    AppUpdatePlatform platform = AppUpdatePlatform::linuxDesktop;
    AppUpdateRelease release;

    // "<version>+<build>", how a dismissed release is recognised.
    QString releaseId() const { return release.version + QLatin1Char('+') + QString::number(release.build); }

    bool operator==(const AppUpdateInfo &) const = default;
};

// Looks on the download server for a newer release and opens its download
// page in the browser; nothing is downloaded or installed here. Every failure
// of the check, from a missing network to a malformed manifest, means that
// no update is offered.
class AppUpdateService
{
public:
    static inline const QString currentVersion = app_version::version();
    static inline const qint64 currentBuild = app_version::build();
    static inline const QString manifestPath = QStringLiteral("/downloads/zembra/update.json");
    static inline const QString checkParameter = QStringLiteral("_zembra_check");
    static inline const QString platformKey = QStringLiteral("linux");
    static constexpr std::chrono::milliseconds defaultTimeout{8000};
    // A manifest is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 maxManifestBytes = 64 * 1024;

    struct Options
    {
        // The manifest's address: the build's download server and the
        // manifest path, unless replaced.
        QUrl manifestUrl = defaultManifestUrl();
        // The whole exchange, from the request to the last byte.
        std::chrono::milliseconds timeout = defaultTimeout;
        // Milliseconds since the epoch for the cache-busting parameter.
        std::function<qint64()> clock;
    };

    // The environment variable that names another update server (scheme,
    // host and port, nothing after them).
    static inline const char *const serverVariable = "ZEMBRA_UPDATE_SERVER";

    // The build's update server's manifest, or that of the server the
    // environment names when it is an https address or an http address of
    // this computer.
    static QUrl defaultManifestUrl();
    static bool isAcceptableServer(const QUrl &server);

    AppUpdateService(QNetworkAccessManager &network, UrlOpener &opener);
    AppUpdateService(QNetworkAccessManager &network, UrlOpener &opener, Options options);

    // A newer available release for this platform, or none. Never raises.
    QCoro::Task<std::optional<AppUpdateInfo>> checkForUpdate() const;

    // Negative, 0 or positive as version is older than, equal to or newer
    // than currentVersion. FormatError "Invalid application version." when a
    // part is not a number.
    static int compareVersions(const QString &version);

    // Opens the release's download page; false when it could not be opened
    // or the address is not an https address with a host. Never raises.
    bool openUpdate(const AppUpdateInfo &info) const;

    // True for the only kind of link handed to the browser.
    static bool isAcceptableDownloadUrl(const QUrl &url);

    const QUrl &manifestUrl() const { return _options.manifestUrl; }

private:
    static bool isNewer(const AppUpdateRelease &release);
    QUrl requestUrl() const;

    QNetworkAccessManager &_network;
    UrlOpener &_opener;
    Options _options;
};

} // namespace zembra
