#include "data/ai/ai_settings.h"
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/util/errors.h"
#include "support/event_wait.h"
#include "support/expect_error.h"

#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::expectError;

namespace {

AiSettings usable()
{
    AiSettings settings;
    settings.apiKey = QStringLiteral("sk-1");
    return settings;
}

TEST(AiSettings, ValidationReportsTheFirstProblemInOrder)
{
    const QString endpoint = QStringLiteral("Enter a valid HTTP or HTTPS endpoint.");
    const QString plainHttp =
        QStringLiteral("Use an HTTPS endpoint; plain HTTP is accepted only for this computer (localhost).");
    struct Case
    {
        const char *name;
        std::function<void(AiSettings &)> change;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"defaults with a key", [](AiSettings &) {}, std::nullopt},
        {"ftp scheme", [](AiSettings &s) { s.endpoint = QStringLiteral("ftp://example.com/v1/responses"); }, endpoint},
        {"bare host and port", [](AiSettings &s) { s.endpoint = QStringLiteral("localhost:8080"); }, endpoint},
        {"no host", [](AiSettings &s) { s.endpoint = QStringLiteral("https:///v1/responses"); }, endpoint},
        {"relative", [](AiSettings &s) { s.endpoint = QStringLiteral("/v1/responses"); }, endpoint},
        {"blank", [](AiSettings &s) { s.endpoint = QStringLiteral("  "); }, endpoint},
        {"upper-case scheme", [](AiSettings &s) { s.endpoint = QStringLiteral(" HTTPS://Example.com/v1/responses "); },
         std::nullopt},
        {"plain http on loopback with port",
         [](AiSettings &s) { s.endpoint = QStringLiteral("http://127.0.0.1:8080/v1/responses"); }, std::nullopt},
        {"plain http on localhost", [](AiSettings &s) { s.endpoint = QStringLiteral("http://localhost:11434/v1/responses"); },
         std::nullopt},
        {"plain http on IPv6 loopback", [](AiSettings &s) { s.endpoint = QStringLiteral("http://[::1]:8080/v1/responses"); },
         std::nullopt},
        {"plain http elsewhere", [](AiSettings &s) { s.endpoint = QStringLiteral("http://example.com:8080/v1/responses"); },
         plainHttp},
        {"plain http to a look-alike host",
         [](AiSettings &s) { s.endpoint = QStringLiteral("http://localhost.example.com/v1/responses"); }, plainHttp},
        {"user and password in the endpoint",
         [](AiSettings &s) { s.endpoint = QStringLiteral("https://user:secret@example.com/v1/responses"); },
         QStringLiteral("Remove the user name and password from the endpoint.")},
        {"endpoint before model", [](AiSettings &s) { s.endpoint = QStringLiteral("ftp://x"); s.model = QString(); }, endpoint},
        {"blank model", [](AiSettings &s) { s.model = QStringLiteral(" \u3000"); }, QStringLiteral("Enter a model name.")},
        {"model before key", [](AiSettings &s) { s.model = QString(); s.apiKey = QString(); }, QStringLiteral("Enter a model name.")},
        {"key of spaces", [](AiSettings &s) { s.apiKey = QStringLiteral("  \t"); }, QStringLiteral("Enter an API key.")},
        {"key before time-out", [](AiSettings &s) { s.apiKey = QString(); s.timeoutSeconds = 1; }, QStringLiteral("Enter an API key.")},
        {"time-out 4", [](AiSettings &s) { s.timeoutSeconds = 4; }, QStringLiteral("Timeout must be between 5 and 300 seconds.")},
        {"time-out 5", [](AiSettings &s) { s.timeoutSeconds = 5; }, std::nullopt},
        {"time-out 300", [](AiSettings &s) { s.timeoutSeconds = 300; }, std::nullopt},
        {"time-out 301", [](AiSettings &s) { s.timeoutSeconds = 301; }, QStringLiteral("Timeout must be between 5 and 300 seconds.")},
    };
    for (const Case &c : cases) {
        AiSettings settings = usable();
        c.change(settings);
        EXPECT_EQ(settings.validate(), c.message) << c.name;
    }
}

TEST(AiSettings, EffortsAndCopies)
{
    EXPECT_EQ(storageValue(AiReasoningEffort::modelDefault), std::nullopt);
    EXPECT_EQ(storageValue(AiReasoningEffort::xhigh), QStringLiteral("xhigh"));
    EXPECT_EQ(label(AiReasoningEffort::xhigh), QStringLiteral("Very high"));
    for (AiReasoningEffort effort : allAiReasoningEfforts)
        EXPECT_EQ(aiReasoningEffortFromStorage(storageValue(effort)), effort);
    EXPECT_EQ(aiReasoningEffortFromStorage(QStringLiteral("XHIGH")), AiReasoningEffort::modelDefault);
    EXPECT_EQ(aiReasoningEffortFromStorage(QString()), AiReasoningEffort::modelDefault);

    AiSettings stored = usable();
    stored.timeoutSeconds = 42;
    const AiSettings copy = stored.copyWith(QStringLiteral("gpt-6-astra"), AiReasoningEffort::high);
    EXPECT_EQ(copy.model, QStringLiteral("gpt-6-astra"));
    EXPECT_EQ(copy.reasoningEffort, AiReasoningEffort::high);
    EXPECT_EQ(copy.endpoint, stored.endpoint);
    EXPECT_EQ(copy.apiKey, stored.apiKey);
    EXPECT_EQ(copy.timeoutSeconds, 42);
    EXPECT_EQ(stored.model, AiSettings::defaultModel());
}

class AiSettingsStoreTest : public ::testing::Test
{
protected:
    AiSettings load() { return test::awaitTask(store.load()); }
    void save(const AiSettings &settings) { test::awaitTask(store.save(settings)); }

    std::shared_ptr<InMemoryKeyValueStore> memory = std::make_shared<InMemoryKeyValueStore>();
    AiSettingsStore store{memory};
};

TEST_F(AiSettingsStoreTest, EmptyStoreLoadsTheDefaultsWhichLackAKey)
{
    const AiSettings settings = load();
    EXPECT_EQ(settings.endpoint, QStringLiteral("https://api.openai.com/v1/responses"));
    EXPECT_TRUE(settings.endpoint.endsWith(u"/v1/responses"));
    EXPECT_EQ(settings.model, QStringLiteral("gpt-5.6-sol"));
    EXPECT_EQ(settings.apiKey, QString());
    EXPECT_EQ(settings.timeoutSeconds, 60);
    EXPECT_EQ(settings.reasoningEffort, AiReasoningEffort::modelDefault);
    EXPECT_EQ(settings.validate(), QStringLiteral("Enter an API key."));
}

TEST_F(AiSettingsStoreTest, StoredValuesAreReadByTheirRules)
{
    memory->entries = {
        {QStringLiteral("gpt.endpoint"), QStringLiteral("  https://example.com/v1/responses \n")},
        {QStringLiteral("gpt.model"), QStringLiteral("   ")},
        {QStringLiteral("gpt.api_key"), QStringLiteral(" sk-kept as stored ")},
        {QStringLiteral("gpt.timeout_seconds"), QStringLiteral("500")},
        {QStringLiteral("gpt.reasoning_effort"), QStringLiteral("xhigh")},
    };
    AiSettings settings = load();
    EXPECT_EQ(settings.endpoint, QStringLiteral("https://example.com/v1/responses"));
    EXPECT_EQ(settings.model, QStringLiteral("gpt-5.6-sol"));
    EXPECT_EQ(settings.apiKey, QStringLiteral(" sk-kept as stored "));
    EXPECT_EQ(settings.timeoutSeconds, 500);
    EXPECT_EQ(settings.reasoningEffort, AiReasoningEffort::xhigh);
    EXPECT_EQ(settings.validate(), QStringLiteral("Timeout must be between 5 and 300 seconds."));

    const std::pair<QString, int> timeouts[] = {
        {QStringLiteral("abc"), 60}, {QStringLiteral("12.5"), 60}, {QString(), 60},
        {QStringLiteral("-7"), -7}, {QStringLiteral("30"), 30}, {QStringLiteral("99999999999"), std::numeric_limits<int>::max()},
    };
    for (const auto &[stored, expected] : timeouts) {
        memory->entries.insert(QStringLiteral("gpt.timeout_seconds"), stored);
        EXPECT_EQ(load().timeoutSeconds, expected) << stored.toStdString();
    }
    memory->entries.insert(QStringLiteral("gpt.reasoning_effort"), QStringLiteral("extreme"));
    EXPECT_EQ(load().reasoningEffort, AiReasoningEffort::modelDefault);
}

TEST_F(AiSettingsStoreTest, SaveWritesTrimmedValuesAndDeletesTheDefaultEffort)
{
    memory->entries.insert(QStringLiteral("gpt.reasoning_effort"), QStringLiteral("low"));
    AiSettings settings;
    settings.endpoint = QStringLiteral(" http://127.0.0.1:8080/v1/responses ");
    settings.model = QStringLiteral(" gpt-5.6-luna ");
    settings.apiKey = QStringLiteral("  sk-secret  ");
    settings.timeoutSeconds = 300;
    save(settings);
    EXPECT_EQ(memory->entries, (QHash<QString, QString>{
                                   {QStringLiteral("gpt.endpoint"), QStringLiteral("http://127.0.0.1:8080/v1/responses")},
                                   {QStringLiteral("gpt.model"), QStringLiteral("gpt-5.6-luna")},
                                   {QStringLiteral("gpt.api_key"), QStringLiteral("sk-secret")},
                                   {QStringLiteral("gpt.timeout_seconds"), QStringLiteral("300")},
                               }));

    settings.reasoningEffort = AiReasoningEffort::high;
    save(settings);
    EXPECT_EQ(memory->entries.value(QStringLiteral("gpt.reasoning_effort")), QStringLiteral("high"));
    const AiSettings loaded = load();
    EXPECT_EQ(loaded.apiKey, QStringLiteral("sk-secret"));
    EXPECT_EQ(loaded.reasoningEffort, AiReasoningEffort::high);
    EXPECT_EQ(loaded.validate(), std::nullopt);
}

TEST_F(AiSettingsStoreTest, InvalidSettingsWriteNothing)
{
    AiSettings settings = usable();
    settings.timeoutSeconds = 4;
    expectError<ArgumentError>([&] { save(settings); }, QStringLiteral("Timeout must be between 5 and 300 seconds."));
    EXPECT_TRUE(memory->entries.isEmpty());
}

TEST_F(AiSettingsStoreTest, StoreFailuresReachTheCaller)
{
    memory->failOn(QStringLiteral("gpt.model"));
    expectError<StateError>([&] { load(); }, QStringLiteral("The secure credential store could not be read."));

    // The other writes are not undone.
    AiSettings settings = usable();
    settings.apiKey = QStringLiteral("sk-2");
    expectError<StateError>([&] { save(settings); }, QStringLiteral("The secure credential store could not be written."));
    EXPECT_EQ(memory->entries.value(QStringLiteral("gpt.api_key")), QStringLiteral("sk-2"));
    EXPECT_TRUE(memory->entries.contains(QStringLiteral("gpt.timeout_seconds")));
    EXPECT_FALSE(memory->entries.contains(QStringLiteral("gpt.model")));
}

} // namespace
