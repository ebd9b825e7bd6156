#include "ai/test_http_server.h"

#include "data/ai/open_ai_service.h"
#include "support/event_wait.h"
#include "support/warning_log.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace zembra;
using zembra::test::TestHttpServer;
using Json = nlohmann::ordered_json;

namespace {

// A guard against a call that never ends: the time-out cases wait five real
// seconds, the others well under one.
constexpr int callBoundMs = 60000;

const QString editorInstruction = QStringLiteral(
    "You are an expert book and long-form editor. Revise only the manuscript supplied by the user, "
    "or create the requested structure when the manuscript is empty. Follow every editing instruction, "
    "preserve the manuscript language, facts, point of view, names, and Markdown structure unless "
    "explicitly asked to change them. Return only the revised manuscript body without commentary, "
    "code fences, or repetition of the separate section title.");

class OpenAiServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isListening()); }
    void TearDown() override { service.close(); }

    AiSettings settings(AiReasoningEffort effort = AiReasoningEffort::modelDefault) const
    {
        AiSettings value;
        value.endpoint = QStringLiteral("  ") + server.url() + QStringLiteral(" ");
        value.model = QStringLiteral(" gpt-test ");
        value.apiKey = QStringLiteral(" sk-test ");
        value.timeoutSeconds = 5;
        value.reasoningEffort = effort;
        return value;
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return test::awaitTask(std::move(task), callBoundMs);
    }
    void run(QCoro::Task<> task) { test::awaitTask(std::move(task), callBoundMs); }

    // The message of the OpenAiException the call ends with.
    template<typename Call>
    QString failureOf(Call &&call)
    {
        try {
            call();
        } catch (const OpenAiException &error) {
            return error.message();
        }
        ADD_FAILURE() << "the call did not fail";
        return {};
    }

    QString generate(const QString &input = QStringLiteral("Input"), int tokens = 1000)
    {
        return run(service.generateText(settings(), input, QStringLiteral("Be brief."), tokens));
    }

    QByteArray lastBody() const { return server.requests().back().body; }

    TestHttpServer server;
    OpenAiService service;
};

TEST_F(OpenAiServiceTest, GenerationRequestIsExactAndCarriesTheKeyOnlyAsBearerHeader)
{
    server.respondJson(R"({"output_text":"Done"})");
    EXPECT_EQ(run(service.generateTextResult(settings(), QStringLiteral("\n Topic \u00e9\n"),
                                             QStringLiteral(" Write. "), 1000)).text,
              QStringLiteral("Done"));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto &request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/responses");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Member order as written, no "reasoning" for the model's default.
    EXPECT_EQ(request.body, QByteArray(R"({"model":"gpt-test","instructions":"Write.","input":"Topic )"
                                       "\xc3\xa9"
                                       R"(","max_output_tokens":1000})"));
}

TEST_F(OpenAiServiceTest, BudgetsAndReasoningFollowTheSettings)
{
    server.respondJson(R"({"output_text":"OK"})");
    struct Case
    {
        AiReasoningEffort effort;
        int requested;
        QByteArray expected;
    };
    const Case cases[] = {
        {AiReasoningEffort::modelDefault, 100,
         R"({"model":"gpt-test","instructions":"Be brief.","input":"Input","max_output_tokens":256})"},
        {AiReasoningEffort::xhigh, 50000,
         R"({"model":"gpt-test","instructions":"Be brief.","input":"Input","max_output_tokens":32768,"reasoning":{"effort":"xhigh"}})"},
        {AiReasoningEffort::none, 256,
         R"({"model":"gpt-test","instructions":"Be brief.","input":"Input","max_output_tokens":256,"reasoning":{"effort":"none"}})"},
        {AiReasoningEffort::max, 32768,
         R"({"model":"gpt-test","instructions":"Be brief.","input":"Input","max_output_tokens":32768,"reasoning":{"effort":"max"}})"},
    };
    for (const Case &c : cases) {
        run(service.generateText(settings(c.effort), QStringLiteral("Input"), QStringLiteral("Be brief."),
                                 c.requested));
        EXPECT_EQ(lastBody(), c.expected) << c.requested;
    }
}

TEST_F(OpenAiServiceTest, RevisionRequestIsExact)
{
    server.respondJson(R"({"output_text":"Revised"})");
    EXPECT_EQ(run(service.reviseText(settings(AiReasoningEffort::high),
                                     {QStringLiteral(" Fix typos. "), QString(), QStringLiteral("Shorten.")},
                                     QStringLiteral("  Chapter One "), QStringLiteral("Some text\n"))),
              QStringLiteral("Revised"));

    const Json message = {
        {"role", "user"},
        {"content", Json::array({Json{{"type", "input_text"},
                                      {"text", "Editing instructions:\n- Fix typos.\n- Shorten.\n\n"
                                               "Section title: Chapter One\n\nManuscript:\n<manuscript>\n"
                                               "Some text\n\n</manuscript>"}}})},
    };
    const QByteArray expected = QByteArray(R"({"model":"gpt-test","instructions":")")
                                + editorInstruction.toUtf8() + R"(","input":[)"
                                + QByteArray::fromStdString(message.dump())
                                + R"(],"max_output_tokens":1024,"reasoning":{"effort":"high"}})";
    EXPECT_EQ(lastBody(), expected);
}

TEST_F(OpenAiServiceTest, RevisionMessageAndBudgetFollowTitleAndSource)
{
    server.respondJson(R"({"output_text":"Revised"})");
    struct Case
    {
        QString title;
        QString source;
        std::string text;
        int tokens;
    };
    const Case cases[] = {
        // No title lines for a blank title; a blank source is sent as a marker.
        {QStringLiteral("  "), QStringLiteral("   "),
         "Editing instructions:\n- Do it.\n\nManuscript:\n<manuscript>\n(empty manuscript)\n</manuscript>", 1024},
        {QString(), QString(10, u'a'),
         "Editing instructions:\n- Do it.\n\nManuscript:\n<manuscript>\naaaaaaaaaa\n</manuscript>", 1024},
        {QString(), QString(5000, u'b'), "", 2500},
        {QString(), QString(100000, u'c'), "", 16384},
    };
    for (const Case &c : cases) {
        run(service.reviseText(settings(), {QStringLiteral("Do it.")}, c.title, c.source));
        const Json body = Json::parse(lastBody().toStdString());
        EXPECT_EQ(body["max_output_tokens"], c.tokens) << c.source.size();
        if (!c.text.empty()) {
            EXPECT_EQ(body["input"][0]["content"][0]["text"], c.text);
        }
    }
}

TEST_F(OpenAiServiceTest, ConnectionTestSendsTheMinimalRequestAndReadsTheAnswer)
{
    server.respondJson(R"({"output_text":"OK"})");
    run(service.testConnection(settings(AiReasoningEffort::low)));
    EXPECT_EQ(lastBody(),
              R"({"model":"gpt-test","input":"Reply only with OK.","max_output_tokens":32,"reasoning":{"effort":"low"}})");

    // A reasoning model may spend the small budget before it writes: an
    // answer of the service's shape without text still proves the connection.
    server.respondJson(R"({"status":"incomplete","output":[{"type":"reasoning"}]})");
    run(service.testConnection(settings()));

    // A success status on something that is not the service's answer (a web
    // page, a proxy's greeting, other JSON) is no success.
    const QByteArray notTheService[] = {
        TestHttpServer::response(200, "<html><body>Welcome</body></html>", "text/html"),
        TestHttpServer::response(200, "not json", "text/plain"),
        TestHttpServer::response(200, R"({"status":"ok"})"),
        TestHttpServer::response(200, R"(["OK"])"),
    };
    for (const QByteArray &answer : notTheService) {
        server.respondWith(answer);
        EXPECT_EQ(failureOf([&] { run(service.testConnection(settings())); }),
                  QStringLiteral("OpenAI returned an invalid response."))
            << answer.toStdString();
    }

    server.respondWith(TestHttpServer::response(401, R"({"error":{"message":"Invalid key"}})"));
    EXPECT_EQ(failureOf([&] { run(service.testConnection(settings())); }), QStringLiteral("OpenAI returned 401: Invalid key"));
}

// A cancelled task's request ends at once: the server sees its connection
// close (the provider stops generating), and later calls send nothing.
TEST_F(OpenAiServiceTest, CancellingClosesTheConnectionAndSendsNothingMore)
{
    server.stayQuiet();
    AiCancellation cancellation;
    OpenAiService cancellable(cancellation);
    // A request that would wait far longer than the test: only the cancel
    // ends it.
    AiSettings patient = settings();
    patient.timeoutSeconds = 300;
    QCoro::Task<QString> call =
        cancellable.generateText(patient, QStringLiteral("Input"), QStringLiteral("Be brief."), 1000);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1; }));
    ASSERT_EQ(server.closedConnectionCount(), 0);

    test::WarningLog log;
    cancellation.cancel();
    EXPECT_EQ(failureOf([&] { run(std::move(call)); }), QStringLiteral("The AI request was cancelled."));
    // The aborted reply is closed: nothing reads from it.
    EXPECT_TRUE(log.warnings.isEmpty()) << log.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return server.closedConnectionCount() == 1; }, callBoundMs))
        << "the connection usually closes at once";

    EXPECT_EQ(failureOf([&] { run(cancellable.testConnection(settings())); }),
              QStringLiteral("The AI request was cancelled."));
    test::settle();
    EXPECT_EQ(server.requests().size(), 1u);
    cancellable.close();
}

TEST_F(OpenAiServiceTest, ReadsTheAnswer)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QString text;
    };
    const Case cases[] = {
        {"fenced markdown", R"({"output_text":"\n```Markdown\n# Title\n\nBody\n```\n"})", QStringLiteral("# Title\n\nBody")},
        {"fence without a tag", R"({"output_text":"```\n{\"a\":1}\n```"})", QStringLiteral("{\"a\":1}")},
        {"fence with another tag stays", R"({"output_text":"```sql\nSELECT 1;\n```"})", QStringLiteral("```sql\nSELECT 1;\n```")},
        {"text around a fence stays", R"({"output_text":"Here:\n```md\nx\n```"})", QStringLiteral("Here:\n```md\nx\n```")},
        {"output items only",
         R"({"output":[{"type":"reasoning","summary":[]},{"type":"message","content":[)"
         R"({"type":"output_text","text":"Hello, "},{"type":"refusal","text":"no"},{"type":"output_text","text":"world"}]}]})",
         QStringLiteral("Hello, world")},
        {"output_text that is not a string falls back to the items",
         R"({"output_text":null,"output":[{"content":[{"type":"output_text","text":"From items"}]}]})",
         QStringLiteral("From items")},
    };
    for (const Case &c : cases) {
        server.respondJson(c.body);
        EXPECT_EQ(generate(), c.text) << c.name;
    }
}

TEST_F(OpenAiServiceTest, ChunkedAnswerIsReadWhole)
{
    server.respondWith(TestHttpServer::chunkedResponse(
        200, {R"({"output_text":"Chun)", R"(ked","usage":{"input_tokens":12,)", R"("output_tokens":3,"total_tokens":15}})"}));
    const AiTextResult result = run(service.generateTextResult(settings(), QStringLiteral("In"), QStringLiteral("Do"), 300));
    EXPECT_EQ(result, (AiTextResult{QStringLiteral("Chunked"), 12, 3, 15}));
}

TEST_F(OpenAiServiceTest, UsageIsOptionalButMustBeWellTyped)
{
    struct Case
    {
        QByteArray body;
        std::optional<AiTextResult> result; // none: invalid response
    };
    const QString text = QStringLiteral("T");
    const Case cases[] = {
        {R"({"output_text":"T"})", AiTextResult{text, {}, {}, {}}},
        {R"({"output_text":"T","usage":null})", AiTextResult{text, {}, {}, {}}},
        {R"({"output_text":"T","usage":{"output_tokens":7}})", AiTextResult{text, {}, 7, {}}},
        {R"({"output_text":"T","usage":{"input_tokens":"12"}})", std::nullopt},
        {R"({"output_text":"T","usage":{"input_tokens":12.0}})", std::nullopt},
        {R"({"output_text":"T","usage":{"total_tokens":true}})", std::nullopt},
        {R"({"output_text":"T","usage":{"total_tokens":18446744073709551615}})", std::nullopt},
        {R"({"output_text":"T","usage":[1,2]})", std::nullopt},
    };
    for (const Case &c : cases) {
        server.respondJson(c.body);
        if (c.result.has_value()) {
            EXPECT_EQ(run(service.generateTextResult(settings(), QStringLiteral("In"), QStringLiteral("Do"), 300)), *c.result)
                << c.body.constData();
        } else {
            EXPECT_EQ(failureOf([&] { run(service.generateTextResult(settings(), QStringLiteral("In"), QStringLiteral("Do"), 300)); }),
                      QStringLiteral("OpenAI returned an invalid response."))
                << c.body.constData();
        }
    }
}

TEST_F(OpenAiServiceTest, FailuresOfTheAnswerHaveTheirFixedTexts)
{
    struct Case
    {
        const char *name;
        QByteArray raw;
        QString message;
    };
    const Case cases[] = {
        {"empty output_text beside text in output",
         TestHttpServer::response(200, R"({"output_text":"  ","output":[{"content":[{"type":"output_text","text":"x"}]}]})"),
         QStringLiteral("OpenAI returned an empty response.")},
        {"no text anywhere", TestHttpServer::response(200, R"({"id":"r1"})"), QStringLiteral("OpenAI returned an empty response.")},
        {"not JSON", TestHttpServer::response(200, "<html>ok</html>", "text/html"),
         QStringLiteral("OpenAI returned an invalid response.")},
        {"invalid UTF-8", TestHttpServer::response(200, "{\"output_text\":\"caf\xe9\"}"),
         QStringLiteral("OpenAI returned an invalid response.")},
        {"401 with an error message", TestHttpServer::response(401, R"({"error":{"message":"Invalid key","type":"auth"}})"),
         QStringLiteral("OpenAI returned 401: Invalid key")},
        {"500 with HTML", TestHttpServer::response(500, "<html><body>Oops</body></html>", "text/html"),
         QStringLiteral("OpenAI returned HTTP 500.")},
        {"error message that is not a string", TestHttpServer::response(429, R"({"error":{"message":42}})"),
         QStringLiteral("OpenAI returned HTTP 429.")},
        {"declared larger than the cap",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9000000\r\n\r\n{\"output_text\":\"",
         QStringLiteral("The server's response is too large.")},
    };
    for (const Case &c : cases) {
        server.respondWith(c.raw);
        EXPECT_EQ(failureOf([&] { generate(); }), c.message) << c.name;
    }
}

TEST_F(OpenAiServiceTest, AnswerLargerThanTheCapIsRefusedWithoutDeclaredLength)
{
    const QByteArray block(1024 * 1024, 'x');
    QList<QByteArray> chunks{R"({"output_text":")"};
    for (int i = 0; i < 9; ++i)
        chunks.append(block);
    chunks.append(R"("})");
    server.respondWith(TestHttpServer::chunkedResponse(200, chunks));
    EXPECT_EQ(failureOf([&] { generate(); }), QStringLiteral("The server's response is too large."));
}

TEST_F(OpenAiServiceTest, RevisionFailuresAndFence)
{
    server.respondJson(R"({"output_text":"```text\nBetter text.\n```"})");
    EXPECT_EQ(run(service.reviseText(settings(), {QStringLiteral("Do it.")}, {}, QStringLiteral("Text"))),
              QStringLiteral("Better text."));

    server.respondJson(R"({"output_text":"\n \n"})");
    EXPECT_EQ(failureOf([&] { run(service.reviseText(settings(), {QStringLiteral("Do it.")}, {}, QStringLiteral("Text"))); }),
              QStringLiteral("OpenAI returned an empty revision."));
}

TEST_F(OpenAiServiceTest, NothingIsSentForRefusedCalls)
{
    server.respondJson(R"({"output_text":"OK"})");
    AiSettings noKey = settings();
    noKey.apiKey = QStringLiteral("   ");
    AiSettings badEndpoint = settings();
    badEndpoint.endpoint = QStringLiteral("ftp://127.0.0.1/v1/responses");
    AiSettings keyWithLineBreak = settings();
    keyWithLineBreak.apiKey = QStringLiteral("sk\r\nX-Injected: 1");

    EXPECT_EQ(failureOf([&] { run(service.generateText(noKey, QStringLiteral("In"), QStringLiteral("Do"), 300)); }),
              QStringLiteral("Enter an API key."));
    EXPECT_EQ(failureOf([&] { run(service.testConnection(badEndpoint)); }),
              QStringLiteral("Enter a valid HTTP or HTTPS endpoint."));
    EXPECT_EQ(failureOf([&] { run(service.reviseText(settings(), {QStringLiteral("  "), QString()}, {}, QStringLiteral("x"))); }),
              QStringLiteral("Choose or enter an editing instruction."));
    EXPECT_EQ(failureOf([&] { run(service.generateText(settings(), QStringLiteral(" \n"), QStringLiteral("Do"), 300)); }),
              QStringLiteral("AI instructions and input cannot be empty."));
    EXPECT_EQ(failureOf([&] { run(service.generateText(settings(), QStringLiteral("In"), QString(), 300)); }),
              QStringLiteral("AI instructions and input cannot be empty."));
    EXPECT_EQ(failureOf([&] { run(service.generateText(keyWithLineBreak, QStringLiteral("In"), QStringLiteral("Do"), 300)); }),
              QStringLiteral("The API key contains characters that cannot be sent."));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(OpenAiServiceTest, RedirectIsReportedAndNeverFollowed)
{
    TestHttpServer elsewhere;
    elsewhere.respondJson(R"({"output_text":"stolen"})");
    for (int status : {302, 307}) {
        server.respondWith(TestHttpServer::response(status, {}, "text/plain",
                                                    "Location: " + elsewhere.url().toUtf8() + "\r\n"));
        EXPECT_EQ(failureOf([&] { generate(); }), QStringLiteral("OpenAI returned HTTP %1.").arg(status));
    }
    test::settle();
    EXPECT_EQ(elsewhere.connectionCount(), 0);
}

TEST_F(OpenAiServiceTest, ServerThatNeverAnswersTimesOutAfterTheConfiguredSeconds)
{
    server.stayQuiet();
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOf([&] { generate(); }), QStringLiteral("The server did not respond within 5 seconds."));
    EXPECT_GE(elapsed.elapsed(), 4900);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(OpenAiServiceTest, TricklingServerStillTimesOut)
{
    // A time-out that each byte put off would never come: the call would
    // outlast its bound.
    server.trickle();
    EXPECT_EQ(failureOf([&] { run(service.testConnection(settings())); }),
              QStringLiteral("The server did not respond within 5 seconds."));
}

TEST_F(OpenAiServiceTest, ClosedPortIsAConnectionFailure)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    AiSettings closed = settings();
    closed.endpoint = QStringLiteral("http://127.0.0.1:%1/v1/responses").arg(port);
    const QString message = failureOf([&] { run(service.testConnection(closed)); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Connection failed: "))) << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("Connection failed: ").size());
    EXPECT_FALSE(message.contains(QStringLiteral("sk-test")));
}

// A throwaway self-signed certificate for 127.0.0.1, trusted by nobody.
const QByteArray untrustedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUNXmF52/HfihE6T61k5Oz2b9oA4kwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDE4MTkzM1oYDzIxMjYxMTIw
MTgxOTMzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATE62bz5JqkM7aBR8uK3FuOtu8Wi0ZY5uYzqJ0Aid1IQe831XLdMhmV
sJ4DKFjSgmCiLhQVc84Jda8/FvxCaDwbo2QwYjAdBgNVHQ4EFgQUB4PoVbBJwxOE
JBEjwefOW6ozjAcwHwYDVR0jBBgwFoAUB4PoVbBJwxOEJBEjwefOW6ozjAcwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQCrHoHpte6EBEJv3sqOtYDPRn79aEtbU6pkCejRp3YTvgIgcKRJeY31DLluW6m1
wUllv6j080+7fkSqmJwKJ63pv7g=
-----END CERTIFICATE-----
)";
const QByteArray untrustedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg5uYpi0BMp06nIR2k
5GEeL+uY+1/IhRKnuQsZKT8w0mehRANCAATE62bz5JqkM7aBR8uK3FuOtu8Wi0ZY
5uYzqJ0Aid1IQe831XLdMhmVsJ4DKFjSgmCiLhQVc84Jda8/FvxCaDwb
-----END PRIVATE KEY-----
)";

TEST_F(OpenAiServiceTest, UntrustedCertificateEndsTheCallBeforeTheKeyIsSent)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QSslServer tls;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(untrustedCertificate));
    configuration.setPrivateKey(QSslKey(untrustedKey, QSsl::Ec));
    tls.setSslConfiguration(configuration);
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    int handshakes = 0;
    QByteArray received;
    QObject::connect(&tls, &QSslServer::startedEncryptionHandshake, &tls, [&](QSslSocket *socket) {
        ++handshakes;
        QObject::connect(socket, &QSslSocket::readyRead, socket, [&received, socket] { received += socket->readAll(); });
    });

    AiSettings secure = settings();
    secure.endpoint = QStringLiteral("https://127.0.0.1:%1/v1/responses").arg(tls.serverPort());
    const QString message = failureOf([&] { run(service.generateText(secure, QStringLiteral("In"), QStringLiteral("Do"), 300)); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Connection failed: "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("sk-test")));
    test::settle();
    EXPECT_EQ(handshakes, 1);
    EXPECT_TRUE(received.isEmpty());
}

TEST(OpenAiFence, StripsOnlyOneWholeFenceOfTheKnownTags)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("```markdown\nText\n```"), QStringLiteral("Text")},
        {QStringLiteral("```JSON  \n{}\n```"), QStringLiteral("{}")},
        {QStringLiteral("```\n\n  inner  \n\n```"), QStringLiteral("inner")},
        {QStringLiteral("```python\nx\n```"), QStringLiteral("```python\nx\n```")},
        {QStringLiteral("```md\nx```"), QStringLiteral("```md\nx```")},
        {QStringLiteral("```md\nx\n```\ntail"), QStringLiteral("```md\nx\n```\ntail")},
        {QStringLiteral("Plain"), QStringLiteral("Plain")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(OpenAiService::stripOuterCodeFence(text), expected) << text.toStdString();
}

} // namespace

namespace {

// A server that echoes the key it refuses, whole or in part, must not bring
// it to the screen or a log; the rest of its message stays as it is.
TEST_F(OpenAiServiceTest, AKeyEchoedByTheServerIsHidden)
{
    const QString key = QStringLiteral("sk-proj-4fQ9zR2mXw7LkP0aBcD3eF6g");
    AiSettings withKey = settings();
    withKey.apiKey = QStringLiteral("  ") + key + QStringLiteral(" ");
    struct Case
    {
        const char *name;
        QByteArray serverMessage;
        QString shown;
    };
    const Case cases[] = {
        {"the whole key", "Incorrect API key provided: sk-proj-4fQ9zR2mXw7LkP0aBcD3eF6g. See the docs.",
         QStringLiteral("OpenAI returned 401: Incorrect API key provided: [hidden key]. See the docs.")},
        {"the key twice and a part", "sk-proj-4fQ9zR2mXw7LkP0aBcD3eF6g / sk-proj-4fQ9zR2mXw7LkP0aBcD3eF6g (k...zR2mXw7Lk)",
         QStringLiteral("OpenAI returned 401: [hidden key] / [hidden key] (k...[hidden key])")},
        {"runs of eight but not of seven", "key ends in aBcD3eF6g, starts with sk-proj; 4fQ9zR2 is fine",
         QStringLiteral("OpenAI returned 401: key ends in [hidden key], starts with sk-proj; 4fQ9zR2 is fine")},
        {"no part of the key", "Invalid key", QStringLiteral("OpenAI returned 401: Invalid key")},
    };
    for (const Case &c : cases) {
        Json body;
        body["error"] = {{"message", c.serverMessage.toStdString()}, {"type", "invalid_request_error"}};
        server.respondWith(TestHttpServer::response(401, QByteArray::fromStdString(body.dump())));
        for (const QString &message :
             {failureOf([&] { run(service.generateText(withKey, QStringLiteral("In"), QStringLiteral("Do"), 300)); }),
              failureOf([&] { run(service.testConnection(withKey)); })}) {
            EXPECT_EQ(message, c.shown) << c.name;
            EXPECT_FALSE(message.contains(key.mid(10, 8))) << c.name;
        }
    }
    // An answer that carries the key does not carry it into the book.
    server.respondJson(R"({"output_text":"Your key is sk-proj-4fQ9zR2mXw7LkP0aBcD3eF6g, keep it."})");
    EXPECT_EQ(run(service.reviseText(withKey, {QStringLiteral("Fix.")}, {}, QStringLiteral("Text"))),
              QStringLiteral("Your key is [hidden key], keep it."));
}

} // namespace
