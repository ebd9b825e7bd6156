// The AI settings through the real desktop keyring. The test runs its round
// trip as a child role of the test program inside a private D-Bus session
// with a keyring daemon of its own, unlocked with a test password and kept in
// a temporary home, so the user's own keyring is never reached.
#include "data/ai/ai_settings_store.h"
#include "platform/credential_store.h"
#include "platform/credential_store_key_value_store.h"
#include "support/child_role.h"
#include "support/event_wait.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zembra;

namespace {

const QString roundTripRole = QStringLiteral("keyring-round-trip");
constexpr int keyringBoundMs = 30000;
// Printed by the session's script once the keyring is on the bus: without it
// no session could be made, and the test is skipped rather than failed.
const QString sessionReady = QStringLiteral("zembra-keyring-session-ready");
const QString service = QStringLiteral("ZembraKeyringTest");
const QString secretKey = QStringLiteral("sk-keyring-round-trip-\u00fc");

std::optional<QString> readEntry(const QString &key)
{
    KeychainCredentialStore keychain(service);
    return test::awaitTask(keychain.read(key), keyringBoundMs);
}

void check(bool holds, const char *what)
{
    if (!holds)
        throw std::runtime_error(what);
}

// The child role, run inside the private session: save, load and delete
// through the keyring.
int roundTrip(const QStringList &)
{
    auto store = std::make_shared<CredentialStoreKeyValueStore>(std::make_shared<KeychainCredentialStore>(service));
    AiSettingsStore settingsStore(store);

    AiSettings settings;
    settings.endpoint = QStringLiteral(" https://example.com/v1/responses ");
    settings.model = QStringLiteral("gpt-5.6-terra");
    settings.apiKey = QStringLiteral("  ") + secretKey + QStringLiteral(" ");
    settings.timeoutSeconds = 90;
    settings.reasoningEffort = AiReasoningEffort::high;
    test::awaitTask(settingsStore.save(settings), keyringBoundMs);

    const AiSettings loaded = test::awaitTask(settingsStore.load(), keyringBoundMs);
    check(loaded.endpoint == u"https://example.com/v1/responses", "the endpoint came back changed");
    check(loaded.model == u"gpt-5.6-terra", "the model came back changed");
    check(loaded.apiKey == secretKey, "the key came back changed");
    check(loaded.timeoutSeconds == 90, "the time-out came back changed");
    check(loaded.reasoningEffort == AiReasoningEffort::high, "the effort came back changed");
    // A second, independent client finds the entries in the keyring.
    check(readEntry(QStringLiteral("gpt.api_key")) == secretKey, "a fresh client does not find the key");
    check(readEntry(QStringLiteral("gpt.reasoning_effort")) == u"high", "a fresh client does not find the effort");

    // The model's default effort deletes its entry; deleting again succeeds.
    settings.reasoningEffort = AiReasoningEffort::modelDefault;
    test::awaitTask(settingsStore.save(settings), keyringBoundMs);
    check(!readEntry(QStringLiteral("gpt.reasoning_effort")), "the effort entry was not deleted");
    test::awaitTask(store->write(QStringLiteral("gpt.reasoning_effort"), std::nullopt), keyringBoundMs);
    check(test::awaitTask(settingsStore.load(), keyringBoundMs).reasoningEffort == AiReasoningEffort::modelDefault,
          "the deleted effort does not load as the model's default");
    return 0;
}

const bool registered = test::registerChildRole(roundTripRole, roundTrip);

// True when some file below the folder holds the bytes.
bool anyFileHolds(const QString &folder, const QByteArray &bytes)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

TEST(CredentialStoreKeyValueStore, RoundTripsTheAiSettingsThroughTheSystemKeyring)
{
    ASSERT_TRUE(registered);
    const QString dbusRunSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusRunSession.isEmpty() || keyringDaemon.isEmpty())
        GTEST_SKIP() << "no private keyring session can be made: dbus-run-session and gnome-keyring-daemon are needed";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "DESKTOP_SESSION", "GNOME_KEYRING_CONTROL"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("ZEMBRA_KEYRING_PASSWORD"), QStringLiteral("zembra-test-keyring"));

    // Unlocking creates the login keyring; starting the secrets component
    // puts it on the session bus.
    const QString script = QStringLiteral(
        "printf %s \"$ZEMBRA_KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null "
        "&& gnome-keyring-daemon --start --components=secrets >/dev/null && echo %1 && exec \"$0\" \"$@\"")
                               .arg(sessionReady);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(dbusRunSession, QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QCoreApplication::applicationFilePath()}
                                    + test::childRoleArguments(roundTripRole, {}));
    if (!child.waitForStarted(keyringBoundMs))
        GTEST_SKIP() << "no private keyring session could be made: " << child.errorString().toStdString();
    ASSERT_TRUE(child.waitForFinished(2 * keyringBoundMs)) << "the keyring session did not end in time";
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!output.contains(sessionReady))
        GTEST_SKIP() << "no private keyring session could be made:\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Nothing was written in the clear, as a plain-text fallback would.
    EXPECT_FALSE(anyFileHolds(home.path(), secretKey.toUtf8()));
}

} // namespace
