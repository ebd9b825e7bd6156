/*
 * Tests the update check from version text to opened page: comparing versions, reading a release,
 * fetching the manifest and opening the download link. A local HTTP server plays the update host,
 * so each check makes a real request and its answer is awaited as a task. The parsers throw
 * FormatError on bad input, while the check itself turns bad content, bad statuses, time-outs and
 * a missing server into an empty optional. The expected results rest on a running version of
 * 0.13.0 with build 24.
 */
#include "features/update/app_update_service.h"

#include "data/ai/test_http_server.h"
#include "data/util/errors.h"
#include "support/event_wait.h"
#include "support/expect_error.h"
#include "support/fake_platform.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace zembra;
using namespace zembra::test;
using zembra::testing::expectError;

namespace {

using Json = nlohmann::ordered_json;

// The build, the availability and the link go into the JSON as raw text, so a caller can pass a
// value of the wrong kind. A link therefore brings its own quotes, and "\"true\"" gives a string
// instead of a boolean.
QByteArray manifest(const QString &version, const QString &build, const QString &available = QStringLiteral("true"),
                    const QString &url = QStringLiteral("\"https://downloads.example.org/zembra/\""))
{
    // The macOS entry is newer than every Linux one, so a check that read the wrong platform would
    // show up at once. Passing all four values to one arg() call fills the places in a single
    // pass, so a percent sign in a value is not taken for a place.
    return QStringLiteral(R"({"releases": {"macos": {"version": "9.9.9", "build": 1, "available": true, "url": "https://x.example/"},
 "linux": {"version": "%1", "build": %2, "available": %3, "url": %4}}, "notes": "ignored"})")
        .arg(version, build, available, url)
        .toUtf8();
}

TEST(AppUpdateVersions, ComparesNumericPartsAgainstTheRunningVersion)
{
    const std::pair<const char *, int> cases[] = {
        {"0.13.0", 0}, {"0.13", 0},     {"0.13.0.0", 0},     {"0.13.0.1", 1},  {"0.14.0", 1},
        {"1.0.0", 1},  {"0.12.9", -1},  {"0.9", -1},         {"1.0.0-beta+7", 1}, {"0.13.0+99", 0},
        {"0.13.0-rc1", 0}, {"00.13.00", 0},
    };
    for (const auto &[version, order] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(AppUpdateService::compareVersions(QString::fromLatin1(version)), order);
    }
    // Refused input throws instead of comparing as older or newer. Empty parts, outer spaces, a
    // leading letter or sign and a part of ten digits are all refused.
    for (const char *bad : {"1.x", "", "1..2", "v1.0", " 1.0", "1.0 ", "1234567890.0", "-1"}) {
        SCOPED_TRACE(bad);
        expectError<FormatError>([&] { AppUpdateService::compareVersions(QString::fromLatin1(bad)); },
                                 QStringLiteral("Invalid application version."));
    }
}

TEST(AppUpdateVersions, ReadsAReleaseAndRefusesMembersOfTheWrongKind)
{
    // A fractional build loses its fraction, 30.9 becoming 30, and an unknown member is ignored.
    const AppUpdateRelease release = AppUpdateRelease::fromJson(
        Json::parse(R"({"version": "0.14.0", "build": 30.9, "available": true, "url": "https://example.org/d", "extra": 1})"));
    EXPECT_EQ(release.version, QStringLiteral("0.14.0"));
    EXPECT_EQ(release.build, 30);
    EXPECT_TRUE(release.available);
    EXPECT_EQ(release.url, QUrl(QStringLiteral("https://example.org/d")));

    // Each entry breaks one thing, so the message can be traced to it. The relative link is well
    // formed as text and therefore has a message of its own; the huge build 1e300 is a valid JSON
    // number that must still be refused.
    const std::pair<const char *, const char *> invalid[] = {
        {R"({"version": "1", "build": 1, "available": "true", "url": "https://e.org"})", "Invalid update release."},
        {R"({"version": 1, "build": 1, "available": true, "url": "https://e.org"})", "Invalid update release."},
        {R"({"version": "1", "build": "1", "available": true, "url": "https://e.org"})", "Invalid update release."},
        {R"({"version": "1", "available": true, "url": "https://e.org"})", "Invalid update release."},
        {R"({"version": "1", "build": -1, "available": true, "url": "https://e.org"})", "Invalid update release."},
        {R"({"version": "1", "build": 1e300, "available": true, "url": "https://e.org"})", "Invalid update release."},
        {R"({"version": "1", "build": 1, "available": true, "url": "/downloads/zembra"})", "Update URL must be absolute."},
        {R"([1, 2])", "Invalid update release."},
    };
    for (const auto &[text, message] : invalid) {
        SCOPED_TRACE(text);
        expectError<FormatError>([&] { AppUpdateRelease::fromJson(Json::parse(text)); }, QString::fromLatin1(message));
    }
}

// Gives each test its own server, network manager and recording URL opener, so requests and opened
// links start from zero. makeService() points a new service at the server; check() sets one
// response and runs one whole check against it.
class AppUpdateServiceTest : public ::testing::Test
{
protected:
    AppUpdateService makeService(std::chrono::milliseconds timeout = AppUpdateService::defaultTimeout)
    {
        AppUpdateService::Options options;
        // The address already carries a stale check value and an unrelated parameter, to show that
        // the first is replaced and the second kept.
        options.manifestUrl = QUrl(server.url(AppUpdateService::manifestPath) + QStringLiteral("?channel=stable&_zembra_check=old"));
        options.timeout = timeout;
        // A fixed clock makes the check parameter predictable; the request test expects this very
        // number.
        options.clock = [] { return qint64(1741165200000); };
        return AppUpdateService(network, opener, options);
    }

    std::optional<AppUpdateInfo> check(const QByteArray &rawResponse)
    {
        server.respondWith(rawResponse);
        // The temporary service lives until the end of the full expression, so it outlasts the
        // task being awaited.
        return awaitTask(makeService().checkForUpdate());
    }

    TestHttpServer server;
    QNetworkAccessManager network;
    FakeUrlOpener opener;
};

TEST_F(AppUpdateServiceTest, AskesForTheManifestWithAFreshCheckParameter)
{
    ASSERT_TRUE(server.isListening());
    const auto info = check(TestHttpServer::response(200, manifest(QStringLiteral("0.14.0"), QStringLiteral("30"))));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->platform, AppUpdatePlatform::linuxDesktop);
    // The id joins version and build with a plus sign.
    EXPECT_EQ(info->releaseId(), QStringLiteral("0.14.0+30"));
    EXPECT_EQ(info->release.url, QUrl(QStringLiteral("https://downloads.example.org/zembra/")));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto &request = server.requests().front();
    EXPECT_EQ(request.method, QByteArray("GET"));
    const QUrl asked(QString::fromLatin1(request.path));
    // The recorded path includes the query, so it is parsed as a URL before its parts are
    // compared.
    EXPECT_EQ(asked.path(), AppUpdateService::manifestPath);
    const QUrlQuery query(asked);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("channel")), QStringLiteral("stable"));
    // Reading all values of the name proves that the old one was replaced; an added parameter
    // would give a list of two.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("_zembra_check")), QStringList{QStringLiteral("1741165200000")});
}

TEST_F(AppUpdateServiceTest, OffersOnlyAnAvailableNewerRelease)
{
    // One manifest body and the release id the check should offer; an empty id means that no
    // update is offered.
    struct Case
    {
        const char *name;
        QByteArray body;
        std::optional<QString> releaseId;
    };
    // With equal versions the build decides: 25 is offered, 24 is not, and 24.9 is cut to 24 and
    // so is not either. A higher build does not help an older version, as 0.12.9 with build 999
    // shows. Links must be absolute, use https and name a host.
    const std::vector<Case> cases = {
        {"newer version", manifest(QStringLiteral("0.14.0"), QStringLiteral("1")), QStringLiteral("0.14.0+1")},
        {"same version, later build", manifest(QStringLiteral("0.13.0"), QStringLiteral("25")), QStringLiteral("0.13.0+25")},
        {"same version and build", manifest(QStringLiteral("0.13.0"), QStringLiteral("24")), std::nullopt},
        {"same version, fraction cut", manifest(QStringLiteral("0.13"), QStringLiteral("24.9")), std::nullopt},
        {"fraction cut", manifest(QStringLiteral("0.14.0"), QStringLiteral("30.9")), QStringLiteral("0.14.0+30")},
        {"older version", manifest(QStringLiteral("0.12.9"), QStringLiteral("999")), std::nullopt},
        {"pre-release of 1.0.0", manifest(QStringLiteral("1.0.0-beta+7"), QStringLiteral("1")), QStringLiteral("1.0.0-beta+7+1")},
        {"not available", manifest(QStringLiteral("0.14.0"), QStringLiteral("30"), QStringLiteral("false")), std::nullopt},
        {"available as text", manifest(QStringLiteral("0.14.0"), QStringLiteral("30"), QStringLiteral("\"true\"")), std::nullopt},
        {"version not a number", manifest(QStringLiteral("1.x"), QStringLiteral("30")), std::nullopt},
        {"http link", manifest(QStringLiteral("0.14.0"), QStringLiteral("30"), QStringLiteral("true"), QStringLiteral("\"http://downloads.example.org/\"")), std::nullopt},
        {"relative link", manifest(QStringLiteral("0.14.0"), QStringLiteral("30"), QStringLiteral("true"), QStringLiteral("\"/downloads/zembra\"")), std::nullopt},
        {"link without host", manifest(QStringLiteral("0.14.0"), QStringLiteral("30"), QStringLiteral("true"), QStringLiteral("\"https:///x\"")), std::nullopt},
        {"other scheme", manifest(QStringLiteral("0.14.0"), QStringLiteral("30"), QStringLiteral("true"), QStringLiteral("\"file:///etc/passwd\"")), std::nullopt},
        {"no release for this platform", R"({"releases": {"macos": {"version": "9.0.0", "build": 1, "available": true, "url": "https://e.org/"}}})", std::nullopt},
        {"releases not an object", R"({"releases": []})", std::nullopt},
        {"not an object", R"([{"releases": {}}])", std::nullopt},
        {"malformed JSON", R"({"releases": {"linux": {"version": "0.14.0",)", std::nullopt},
        {"empty body", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = check(TestHttpServer::response(200, c.body));
        // The result is reduced to its id, so that "no update" and a wrong release both appear in
        // the same comparison. For the pre-release the id has two plus signs, the version's own
        // and the one before the build.
        EXPECT_EQ(info ? std::optional<QString>(info->releaseId()) : std::nullopt, c.releaseId);
    }
}

TEST_F(AppUpdateServiceTest, AnythingButAStatus200IsNoUpdate)
{
    const QByteArray newer = manifest(QStringLiteral("0.14.0"), QStringLiteral("30"));
    // The body offers a newer release, so only the status can cause the refusal, even for 201,
    // which is also a success code. A 304 response carries no body, hence the empty one.
    for (int status : {304, 500, 404, 201}) {
        SCOPED_TRACE(status);
        EXPECT_FALSE(check(TestHttpServer::response(status, status == 304 ? QByteArray() : newer)));
    }
}

TEST_F(AppUpdateServiceTest, AnOversizedBodyIsNoUpdate)
{
    // A valid manifest padded with white space beyond the limit, announced
    // by its length and, separately, sent in chunks without a length.
    QByteArray padded = manifest(QStringLiteral("0.14.0"), QStringLiteral("30"));
    // Trailing spaces keep the JSON valid, so the size alone can make the check refuse it. The
    // padding equals the whole limit, so the manifest's own bytes push the body over it.
    padded.append(QByteArray(AppUpdateService::maxManifestBytes, ' '));
    EXPECT_FALSE(check(TestHttpServer::response(200, padded)));
    EXPECT_FALSE(check(TestHttpServer::chunkedResponse(200, {padded.left(40000), padded.mid(40000)})));
    // Just under the limit is still read.
    QByteArray fits = manifest(QStringLiteral("0.14.0"), QStringLiteral("30"));
    // The padding is the limit less the manifest's size, which brings the body to exactly
    // maxManifestBytes; that size must still pass.
    fits.append(QByteArray(AppUpdateService::maxManifestBytes - fits.size(), ' '));
    EXPECT_TRUE(check(TestHttpServer::response(200, fits)));
}

TEST_F(AppUpdateServiceTest, AServerThatDoesNotAnswerInTimeIsNoUpdate)
{
    // The check gives up on a quiet server at its time-out and closes the
    // connection.
    server.stayQuiet();
    // The service's own limit of 400 ms is far below the bound given to awaitTask, so the check
    // ends by itself and not by the test giving up.
    EXPECT_FALSE(awaitTask(makeService(std::chrono::milliseconds(400)).checkForUpdate(), 30000));
    EXPECT_EQ(server.requests().size(), 1u);
    // The server may notice the closed connection a little after the task has finished, so the
    // count is waited for.
    EXPECT_TRUE(waitUntil([&] { return server.closedConnectionCount() == 1; }, 30000));
    // A server that announces a body far beyond the limit and then trickles
    // it is given up at once, without waiting for the time-out: with a
    // time-out longer than the test's bound, only the limit can end it.
    server.trickle();
    EXPECT_FALSE(awaitTask(makeService(std::chrono::minutes(10)).checkForUpdate(), 30000));
    // Pins the value makeService() uses when a test names no time-out.
    EXPECT_EQ(AppUpdateService::defaultTimeout, std::chrono::seconds(8));
}

TEST_F(AppUpdateServiceTest, NoServerIsNoUpdate)
{
    AppUpdateService::Options options;
    // Port 1 on the loopback address is expected to have no listener, so the connection fails
    // without leaving the machine.
    options.manifestUrl = QUrl(QStringLiteral("http://127.0.0.1:1/downloads/zembra/update.json"));
    EXPECT_FALSE(awaitTask(AppUpdateService(network, opener, options).checkForUpdate()));
}

TEST_F(AppUpdateServiceTest, TheDefaultManifestIsAnHttpsAddressWithTheManifestPath)
{
    const QUrl url = AppUpdateService::defaultManifestUrl();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(url.path(), QStringLiteral("/downloads/zembra/update.json"));
}

TEST_F(AppUpdateServiceTest, TheEnvironmentMayNameAnHttpsOrLoopbackServer)
{
    // The variable belongs to the whole process, so its value is kept here and put back at the
    // end. The loop uses EXPECT and not ASSERT, so a failed case does not skip that step.
    const QByteArray previous = qgetenv(AppUpdateService::serverVariable);
    // The address without the variable is what every refused server must fall back to.
    const QUrl built = [] {
        qunsetenv(AppUpdateService::serverVariable);
        return AppUpdateService::defaultManifestUrl();
    }();
    // Plain http is accepted for loopback hosts alone. A user name, a path of its own, another
    // scheme or a missing host makes the whole value ignored, not just the offending part.
    const struct {
        const char *server;
        const char *manifest; // none: the build's own server stays
    } cases[] = {
        {"https://updates.example.org", "https://updates.example.org/downloads/zembra/update.json"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/downloads/zembra/update.json"},
        {"http://[::1]:8123", "http://[::1]:8123/downloads/zembra/update.json"},
        {"http://localhost:8123", "http://localhost:8123/downloads/zembra/update.json"},
        {"http://updates.example.org", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"https://", nullptr},
        {"https://user@updates.example.org", nullptr},
        {"https://updates.example.org/other", nullptr},
        {"not an address", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        qputenv(AppUpdateService::serverVariable, c.server);
        EXPECT_EQ(AppUpdateService::defaultManifestUrl(), c.manifest ? QUrl(QString::fromLatin1(c.manifest)) : built);
    }
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed again instead of being set to nothing.
    if (previous.isNull())
        qunsetenv(AppUpdateService::serverVariable);
    else
        qputenv(AppUpdateService::serverVariable, previous);
}

TEST_F(AppUpdateServiceTest, OpensOnlyAnHttpsDownloadPage)
{
    const AppUpdateService service = makeService();
    AppUpdateInfo info{AppUpdatePlatform::linuxDesktop,
                       {QStringLiteral("0.14.0"), 30, true, QUrl(QStringLiteral("https://downloads.example.org/zembra/"))}};
    EXPECT_TRUE(service.openUpdate(info));
    // The fake opener records each link it is given, so this shows that the link was passed on
    // once and unchanged.
    EXPECT_EQ(opener.opened, QList<QUrl>{info.release.url});

    // When the opener itself fails, openUpdate() must report that and not claim success.
    opener.succeeds = false;
    EXPECT_FALSE(service.openUpdate(info));

    opener.succeeds = true;
    // The list is emptied so that the last check sees only what the refused links below might have
    // added.
    opener.opened.clear();
    for (const char *url : {"http://downloads.example.org/", "file:///etc/passwd", "https:///nohost", "mailto:a@b.c"}) {
        SCOPED_TRACE(url);
        info.release.url = QUrl(QString::fromLatin1(url));
        EXPECT_FALSE(service.openUpdate(info));
    }
    // A false result alone could also come from a failed opener; the empty list shows that the
    // links never reached it.
    EXPECT_TRUE(opener.opened.isEmpty());
}

} // namespace
