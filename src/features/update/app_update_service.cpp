/*
 * Fetches a JSON manifest, picks the entry for this platform and offers its release when it is
 * marked available and newer than the running program. The request carries the time as a query
 * value, the reply is bounded in size and time, and each test that fails ends the check with no
 * offer. The parsing helpers report bad input by raising FormatError, which checkForUpdate
 * catches, so its caller sees an empty result instead. Opening the page applies the same address
 * test as the check.
 */
#include "features/update/app_update_service.h"

#include "data/util/errors.h"
#include "data/util/bounded_fetch.h"
#include "platform/url_opener.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifndef ZEMBRA_UPDATE_SERVER
#define ZEMBRA_UPDATE_SERVER "https://zembra.example"
#endif

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

const QString kInvalidRelease = QStringLiteral("Invalid update release.");
const QString kInvalidVersion = QStringLiteral("Invalid application version.");
// Builds are whole numbers a double holds exactly.
constexpr double kMaxBuild = 9007199254740991.0;
// Longer version parts could overflow; no real version has them.
constexpr qsizetype kMaxVersionPartDigits = 9;

// The numbers of a version: the text before the first "-" or "+", split at
// every ".". A piece that is not a plain decimal number raises.
std::vector<qint64> numericVersionParts(const QString &version)
{
    // The suffix is left out of the comparison: 1.4.0-beta.2 is read as 1, 4 and 0.
    qsizetype end = version.size();
    for (qsizetype i = 0; i < version.size(); ++i) {
        if (version[i] == QLatin1Char('-') || version[i] == QLatin1Char('+')) {
            end = i;
            break;
        }
    }
    std::vector<qint64> parts;
    for (const QString &piece : version.left(end).split(QLatin1Char('.'))) {
        const bool digitsOnly = std::all_of(piece.cbegin(), piece.cend(),
                                            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        // The empty test is needed because all_of holds for an empty piece, so 1..2 would
        // otherwise pass. Nine digits reach at most 999999999, which always converts.
        if (piece.isEmpty() || piece.size() > kMaxVersionPartDigits || !digitsOnly)
            throw FormatError(kInvalidVersion);
        parts.push_back(piece.toLongLong());
    }
    return parts;
}

const Json *member(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

qint64 buildNumber(const Json &value)
{
    // Unsigned values are taken first because is_number_integer is true for them as well. The
    // limit is compared as a double: 9007199254740992 is one above it and is refused.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (double(n) > kMaxBuild)
            throw FormatError(kInvalidRelease);
        return qint64(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0 || double(n) > kMaxBuild)
            throw FormatError(kInvalidRelease);
        return n;
    }
    // What remains is a floating-point number. The range is tested before the cut, so 12.9 gives
    // 12, while -0.5 is refused instead of becoming 0.
    const double n = value.get<double>();
    if (!std::isfinite(n) || n < 0 || n > kMaxBuild)
        throw FormatError(kInvalidRelease);
    return qint64(std::trunc(n));
}

} // namespace

// ---- the release ----

AppUpdateRelease AppUpdateRelease::fromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatError(kInvalidRelease);
    const Json *version = member(object, "version");
    const Json *build = member(object, "build");
    const Json *available = member(object, "available");
    const Json *url = member(object, "url");
    if (!version || !version->is_string() || !build || !build->is_number() || !available
        || !available->is_boolean() || !url || !url->is_string())
        throw FormatError(kInvalidRelease);

    AppUpdateRelease release;
    release.version = QString::fromStdString(version->get<std::string>());
    release.build = buildNumber(*build);
    release.available = available->get<bool>();
    release.url = QUrl(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
    if (!release.url.isValid())
        throw FormatError(kInvalidRelease);
    // A relative address such as /download is valid for QUrl, so it needs this second test.
    if (release.url.isRelative())
        throw FormatError(QStringLiteral("Update URL must be absolute."));
    return release;
}

// ---- the service ----

QUrl AppUpdateService::defaultManifestUrl()
{
    // The environment may name another server (a release tried out before
    // it is published); an address it may not use leaves the build's own.
    const QString named = qEnvironmentVariable(serverVariable);
    // Only a bare server passes, because manifestPath is appended to the text as it stands. A
    // closing slash counts as a path, so a value that ends in one is ignored and the build's
    // server is used.
    if (!named.isEmpty()) {
        const QUrl server(named, QUrl::StrictMode);
        if (isAcceptableServer(server) && server.path().isEmpty() && !server.hasQuery() && !server.hasFragment())
            return QUrl(named + manifestPath);
    }
    return QUrl(QStringLiteral(ZEMBRA_UPDATE_SERVER) + manifestPath);
}

bool AppUpdateService::isAcceptableServer(const QUrl &server)
{
    if (!server.isValid() || server.host().isEmpty() || !server.userInfo().isEmpty())
        return false;
    if (server.scheme() == QLatin1String("https"))
        return true;
    // Plain http only to this computer.
    if (server.scheme() != QLatin1String("http"))
        return false;
    if (server.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(server.host());
    return !address.isNull() && address.isLoopback();
}

AppUpdateService::AppUpdateService(QNetworkAccessManager &network, UrlOpener &opener)
    : AppUpdateService(network, opener, Options())
{
}

AppUpdateService::AppUpdateService(QNetworkAccessManager &network, UrlOpener &opener, Options options)
    : _network(network), _opener(opener), _options(std::move(options))
{
}

int AppUpdateService::compareVersions(const QString &version)
{
    const std::vector<qint64> given = numericVersionParts(version);
    const std::vector<qint64> current = numericVersionParts(currentVersion);
    // Missing parts count as 0, so 1.2 equals 1.2.0, and parts are compared as numbers, so 1.10 is
    // above 1.9.
    const size_t length = std::max(given.size(), current.size());
    for (size_t i = 0; i < length; ++i) {
        const qint64 a = i < given.size() ? given[i] : 0;
        const qint64 b = i < current.size() ? current[i] : 0;
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}

bool AppUpdateService::isNewer(const AppUpdateRelease &release)
{
    // The build decides only between equal versions; a higher build of a lower version is not
    // newer. Since suffixes are ignored, 2.0.0-beta and 2.0.0 also differ by build alone.
    const int order = compareVersions(release.version);
    return order > 0 || (order == 0 && release.build > currentBuild);
}

bool AppUpdateService::isAcceptableDownloadUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QUrl AppUpdateService::requestUrl() const
{
    QUrl url = _options.manifestUrl;
    // A fresh value on every check keeps caches on the way from answering
    // with an old manifest.
    QUrlQuery query(url);
    // Dropped first so that an address which already carries the parameter ends up with just one.
    query.removeAllQueryItems(checkParameter);
    const qint64 now = _options.clock ? _options.clock() : QDateTime::currentMSecsSinceEpoch();
    query.addQueryItem(checkParameter, QString::number(now));
    url.setQuery(query);
    return url;
}

QCoro::Task<std::optional<AppUpdateInfo>> AppUpdateService::checkForUpdate() const
{
    try {
        QNetworkRequest request(requestUrl());
        const BoundedFetchLimits limits{maxManifestBytes, _options.timeout};
        const BoundedFetchResult fetched = co_await fetchBounded(_network.get(request), limits);
        if (fetched.outcome != BoundedFetchResult::Outcome::finished || fetched.error != QNetworkReply::NoError)
            co_return std::nullopt;
        if (fetched.httpStatus != 200)
            co_return std::nullopt;
        const QByteArray &body = fetched.body;

        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and so ends in the test below.
        const Json manifest = Json::parse(body.cbegin(), body.cend(), nullptr, false);
        if (!manifest.is_object())
            co_return std::nullopt;
        const Json *releases = member(manifest, "releases");
        if (!releases || !releases->is_object())
            co_return std::nullopt;
        const Json *entry = member(*releases, platformKey.toUtf8().constData());
        if (!entry || !entry->is_object())
            co_return std::nullopt;

        AppUpdateRelease release = AppUpdateRelease::fromJson(*entry);
        // Only an https page on a named host is ever handed to the browser.
        if (!isAcceptableDownloadUrl(release.url))
            co_return std::nullopt;
        // Availability is tested first, so the version text of a release that is not available is
        // not parsed at all.
        if (!release.available || !isNewer(release))
            co_return std::nullopt;
        co_return AppUpdateInfo{AppUpdatePlatform::linuxDesktop, std::move(release)};
    } catch (...) {
        // Errors raised by fromJson and by the version comparison end here as well.
        co_return std::nullopt;
    }
}

bool AppUpdateService::openUpdate(const AppUpdateInfo &info) const
{
    // The record comes from the caller and need not be the one checkForUpdate returned, so
    // platform and address are tested again.
    if (info.platform != AppUpdatePlatform::linuxDesktop || !isAcceptableDownloadUrl(info.release.url))
        return false;
    try {
        return _opener.openUrl(info.release.url);
    } catch (...) {
        return false;
    }
}

} // namespace zembra
