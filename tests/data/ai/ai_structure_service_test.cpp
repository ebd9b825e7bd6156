#include "ai/test_http_server.h"

#include "data/ai/ai_structure_service.h"
#include "data/ai/open_ai_service.h"
#include "support/event_wait.h"
#include "support/expect_error.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace zembra;
using zembra::test::TestHttpServer;
using zembra::testing::expectError;
using Json = nlohmann::ordered_json;

namespace {

QByteArray answerBody(const std::string &answer)
{
    return QByteArray::fromStdString(Json{{"output_text", answer}}.dump());
}

Json sentBody(const TestHttpServer &server)
{
    return Json::parse(server.requests().back().body.toStdString());
}

StructureBranchNode branchNode(const QString &key, std::optional<QString> parent, BookNodeType type,
                               std::optional<QString> summary = std::nullopt)
{
    StructureBranchNode node;
    node.key = key;
    node.parentKey = std::move(parent);
    node.type = type;
    node.title = QStringLiteral("Title ") + key;
    node.summary = std::move(summary);
    node.content = QStringLiteral("Text of ") + key;
    node.includeInExport = type != BookNodeType::note;
    node.includeTitleInExport = false;
    node.startOnNewPage = !node.parentKey;
    node.status = BookNodeStatus::ready;
    return node;
}

// A three-item branch as a capture gives it.
StructureBranch sourceBranch()
{
    return StructureBranch({branchNode(QStringLiteral("node-1"), std::nullopt, BookNodeType::chapter, QStringLiteral("Sum 1")),
                            branchNode(QStringLiteral("node-2"), QStringLiteral("node-1"), BookNodeType::scene),
                            branchNode(QStringLiteral("node-3"), QStringLiteral("node-1"), BookNodeType::note,
                                       QStringLiteral("Sum 3"))});
}

class AiStructureServiceTest : public ::testing::Test
{
protected:
    AiSettings settings() const
    {
        AiSettings value;
        value.endpoint = server.url();
        value.model = QStringLiteral("gpt-test");
        value.apiKey = QStringLiteral("sk-test");
        value.timeoutSeconds = 30;
        return value;
    }

    StructureBranch article(int targetWords, const QString &topic = QStringLiteral(" The Sea "))
    {
        return test::awaitTask(service.generateArticle(settings(), QStringLiteral(" Facts only. "),
                                                       QStringLiteral(" English "), targetWords, topic));
    }

    TestHttpServer server;
    AiStructureService service;
};

const std::string articleAnswer = R"({"nodes":[
  {"key":"a","parent_key":null,"type":"chapter","title":"The Sea ","summary":null,"content":" Intro "},
  {"key":"b","parent_key":"a","type":"section","title":"Waves","summary":"About waves","content":"Waves."},
  {"key":"c","parent_key":"b","type":"scene","title":"Storm","content":"Storm."}
]})";

TEST_F(AiStructureServiceTest, ArticleRequestAndBranch)
{
    server.respondJson(answerBody("```json\n" + articleAnswer + "\n```"));
    const StructureBranch branch = article(1500);

    const Json body = sentBody(server);
    EXPECT_EQ(body["input"], R"({"topic":"The Sea","language":"English","target_word_count":1500,"brief":"Facts only."})");
    EXPECT_EQ(body["max_output_tokens"], 3000);
    EXPECT_TRUE(body["instructions"].get<std::string>().starts_with("You are an expert long-form article writer."));
    EXPECT_FALSE(body.contains("reasoning"));

    ASSERT_EQ(branch.size(), 3);
    const auto &nodes = branch.nodes();
    EXPECT_EQ(branch.root().key, QStringLiteral("a"));
    // Texts are taken as they are; only the root starts a new page.
    EXPECT_EQ(nodes[0].title, QStringLiteral("The Sea "));
    EXPECT_EQ(nodes[0].content, QStringLiteral(" Intro "));
    EXPECT_EQ(nodes[0].summary, std::nullopt);
    EXPECT_TRUE(nodes[0].startOnNewPage);
    EXPECT_EQ(nodes[1].parentKey, QStringLiteral("a"));
    EXPECT_EQ(nodes[1].type, BookNodeType::section);
    EXPECT_EQ(nodes[1].summary, QStringLiteral("About waves"));
    EXPECT_FALSE(nodes[1].startOnNewPage);
    EXPECT_EQ(nodes[2].type, BookNodeType::scene);
    for (const StructureBranchNode &node : branch) {
        EXPECT_TRUE(node.includeInExport);
        EXPECT_TRUE(node.includeTitleInExport);
        EXPECT_EQ(node.status, BookNodeStatus::drafting);
    }
}

TEST_F(AiStructureServiceTest, ArticleLengthAndBudgetAreHeldInRange)
{
    server.respondJson(answerBody(articleAnswer));
    const std::tuple<int, int, int> cases[] = {{200, 300, 2048}, {12000, 10000, 24000}, {5000, 5000, 10000},
                                               {20000, 10000, 32768}};
    for (const auto &[requested, sent, tokens] : cases) {
        article(requested);
        const Json input = Json::parse(sentBody(server)["input"].get<std::string>());
        EXPECT_EQ(input["target_word_count"], sent) << requested;
        EXPECT_EQ(sentBody(server)["max_output_tokens"], tokens) << requested;
    }
}

TEST_F(AiStructureServiceTest, RefusedRequestsSendNothing)
{
    expectError<FormatError>([&] { article(1000, QStringLiteral(" \n")); }, QStringLiteral("Enter an article topic or title."));
    expectError<FormatError>(
        [&] { test::awaitTask(service.translateBranch(settings(), sourceBranch(), QStringLiteral("  "))); },
        QStringLiteral("Choose a target language."));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(AiStructureServiceTest, ClientErrorsPassThrough)
{
    server.respondWith(TestHttpServer::response(500, "<html></html>", "text/html"));
    expectError<OpenAiException>([&] { article(1000); }, QStringLiteral("OpenAI returned HTTP 500."));
}

TEST(AiStructureAnswers, ArticleAnswersThatAreRefused)
{
    const QString noItems = QStringLiteral("AI response does not contain structure items.");
    const QString oneRoot = QStringLiteral("The generated article must contain one article root.");
    const QString unsupported = QStringLiteral("The generated article contains an unsupported item type.");
    const QString invalid = QStringLiteral("The generated article structure is invalid.");
    const QString wrongType = QStringLiteral("AI returned a structure item with a field of the wrong type.");
    const std::pair<const char *, QString> cases[] = {
        {"not JSON at all", QStringLiteral("AI returned invalid structure JSON.")},
        {R"({"nodes":[)", QStringLiteral("AI returned invalid structure JSON.")},
        {"[]", noItems},
        {"{}", noItems},
        {R"({"nodes":null})", noItems},
        {R"({"nodes":{"a":1}})", noItems},
        {R"({"nodes":[1]})", QStringLiteral("AI returned an invalid structure item.")},
        {R"({"nodes":[]})", oneRoot},
        {R"({"nodes":[{"key":"a","parent_key":null,"type":"Chapter","title":"T","content":"C"}]})", unsupported},
        {R"({"nodes":[{"key":"a","parent_key":null,"type":"part","title":"T","content":"C"}]})", unsupported},
        {R"({"nodes":[{"key":"a","parent_key":null,"type":"chapter","title":"T"}]})", invalid},
        {R"({"nodes":[{"key":null,"parent_key":null,"type":"chapter","title":"T","content":"C"}]})", invalid},
        {R"({"nodes":[{"key":1,"parent_key":null,"type":"chapter","title":"T","content":"C"}]})", wrongType},
        {R"({"nodes":[{"key":"a","parent_key":null,"type":"chapter","title":"T","content":"C","summary":[]}]})", wrongType},
        {R"({"nodes":[{"key":"a","parent_key":null,"type":"chapter","title":"T","content":"C"},
                      {"key":"b","parent_key":null,"type":"chapter","title":"T","content":"C"}]})", oneRoot},
        {R"({"nodes":[{"key":"a","parent_key":null,"type":"section","title":"T","content":"C"}]})", oneRoot},
        // An empty parent key is a parent key: this branch has no root.
        {R"({"nodes":[{"key":"a","parent_key":"","type":"chapter","title":"T","content":"C"}]})", oneRoot},
    };
    for (const auto &[answer, message] : cases) {
        SCOPED_TRACE(answer);
        expectError<FormatError>([&] { AiStructureService::articleFromAnswer(QString::fromUtf8(answer)); }, message);
    }
}

TEST_F(AiStructureServiceTest, TranslationRequestCarriesTheBranchInOrder)
{
    server.respondJson(answerBody(R"({"nodes":[
        {"key":"node-1","title":"Kapitel","summary":null,"content":"Text 1"},
        {"key":"node-2","title":"Szene","summary":"Neu","content":"Text 2"},
        {"key":"node-3","title":"Notiz","summary":null,"content":"Text 3"}]})"));
    const StructureBranch translated =
        test::awaitTask(service.translateBranch(settings(), sourceBranch(), QStringLiteral(" German ")));

    const std::string input =
        R"({"target_language":"German","nodes":[{"key":"node-1","title":"Title node-1","summary":"Sum 1","content":"Text of node-1"},)"
        R"({"key":"node-2","title":"Title node-2","summary":null,"content":"Text of node-2"},)"
        R"({"key":"node-3","title":"Title node-3","summary":"Sum 3","content":"Text of node-3"}]})";
    EXPECT_EQ(sentBody(server)["input"], input);
    EXPECT_EQ(sentBody(server)["max_output_tokens"], 2048);
    EXPECT_TRUE(sentBody(server)["instructions"].get<std::string>().starts_with("You are a professional literary translator."));

    const StructureBranch source = sourceBranch();
    ASSERT_EQ(translated.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const auto &from = source.nodes()[size_t(i)];
        const auto &to = translated.nodes()[size_t(i)];
        EXPECT_EQ(to.key, from.key);
        EXPECT_EQ(to.parentKey, from.parentKey);
        EXPECT_EQ(to.type, from.type);
        EXPECT_EQ(to.includeInExport, from.includeInExport);
        EXPECT_EQ(to.includeTitleInExport, from.includeTitleInExport);
        EXPECT_EQ(to.startOnNewPage, from.startOnNewPage);
        EXPECT_EQ(to.status, BookNodeStatus::drafting);
    }
    EXPECT_EQ(translated.nodes()[0].title, QStringLiteral("Kapitel"));
    EXPECT_EQ(translated.nodes()[0].summary, QStringLiteral("Sum 1")); // null keeps the source's
    EXPECT_EQ(translated.nodes()[1].summary, QStringLiteral("Neu"));
    EXPECT_EQ(translated.nodes()[2].content, QStringLiteral("Text 3"));
}

TEST_F(AiStructureServiceTest, TranslationBudgetFollowsTheInputSize)
{
    StructureBranch big({branchNode(QStringLiteral("node-1"), std::nullopt, BookNodeType::chapter)});
    std::vector<StructureBranchNode> nodes = big.nodes();
    nodes[0].content = QString(10000, u'x');
    server.respondJson(answerBody(R"({"nodes":[{"key":"node-1","title":"T","summary":null,"content":"C"}]})"));
    test::awaitTask(service.translateBranch(settings(), StructureBranch(nodes), QStringLiteral("French")));
    const QString input = QString::fromStdString(sentBody(server)["input"].get<std::string>());
    EXPECT_EQ(sentBody(server)["max_output_tokens"], input.size() / 2);
    EXPECT_GT(input.size() / 2, 2048);
}

TEST(AiStructureAnswers, TranslationAnswers)
{
    const QString mismatch = QStringLiteral("The translated branch does not match the source structure.");
    const QString invalidKeys = QStringLiteral("The translated branch contains invalid keys.");
    const QString count = QStringLiteral("The translated branch has a different number of items.");
    const auto item = [](const char *key, const char *rest = R"("title":"T","summary":null,"content":"C")") {
        return std::string(R"({"key":)") + key + "," + rest + "}";
    };
    const auto answer = [](std::initializer_list<std::string> items) {
        std::string text = R"({"nodes":[)";
        for (const std::string &entry : items)
            text += (text.back() == '[' ? "" : ",") + entry;
        return QString::fromStdString(text + "]}");
    };
    const std::pair<QString, std::optional<QString>> cases[] = {
        {answer({item(R"("node-3")"), item(R"("node-1")"), item(R"("node-2")")}), std::nullopt},
        {answer({item(R"("node-1")"), item(R"("node-2")")}), count},
        {answer({item(R"("node-1")"), item(R"("node-1")"), item(R"("node-2")")}), invalidKeys},
        {answer({item(R"("node-1")"), item("7"), item(R"("node-2")")}), invalidKeys},
        {answer({item(R"("node-1")"), item(R"("node-2")"), item(R"("node-9")")}), mismatch},
        {answer({item(R"("node-1")"), item(R"("node-2")"), item(R"("node-3")", R"("title":"T","content":"C")")}), mismatch},
        {answer({item(R"("node-1")"), item(R"("node-2")"), item(R"("node-3")", R"("title":"T","summary":5,"content":"C")")}),
         mismatch},
        {answer({item(R"("node-1")"), item(R"("node-2")"), item(R"("node-3")", R"("title":null,"summary":null,"content":"C")")}),
         mismatch},
        {answer({item(R"("node-1")"), item(R"("node-2")"), item(R"("node-3")", R"("title":["T"],"summary":null,"content":"C")")}),
         QStringLiteral("AI returned a structure item with a field of the wrong type.")},
        {QStringLiteral("{\"nodes\":[\"node-1\"]}"), QStringLiteral("AI returned an invalid structure item.")},
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(text.toStdString());
        if (!message) {
            const StructureBranch translated = AiStructureService::translationFromAnswer(sourceBranch(), text);
            EXPECT_EQ(translated.nodes()[0].key, QStringLiteral("node-1"));
            EXPECT_EQ(translated.nodes()[2].key, QStringLiteral("node-3"));
        } else {
            expectError<FormatError>([&] { AiStructureService::translationFromAnswer(sourceBranch(), text); }, *message);
        }
    }
}

TEST(StructureBranchRecord, RootIsTheOneItemWithoutParent)
{
    EXPECT_EQ(sourceBranch().root().key, QStringLiteral("node-1"));
    const QString message = QStringLiteral("A structure branch must contain exactly one root.");
    expectError<FormatError>([] { StructureBranch().root(); }, message);
    expectError<FormatError>(
        [] {
            StructureBranch({branchNode(QStringLiteral("a"), std::nullopt, BookNodeType::chapter),
                             branchNode(QStringLiteral("b"), std::nullopt, BookNodeType::chapter)})
                .root();
        },
        message);
}

} // namespace
