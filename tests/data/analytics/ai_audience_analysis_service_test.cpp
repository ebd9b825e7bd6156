/*
 * Checks how a book in the database becomes the text of an AI audience analysis request and how
 * the answer becomes a report. The first tests call the static functions of the service directly:
 * excerpt cutting, the choice of nodes, the request document and the snapshot that tells whether a
 * scope has changed. The fixture tests then run the whole call against a local HTTP server: the
 * test sets the canned answer, starts the analysis, waits for it, and looks at both the result and
 * the recorded request. The last test goes through the instruction text of each analysis kind.
 */
#include "ai/test_http_server.h"
#include "analytics/analytics_test_book.h"

#include "data/ai/open_ai_service.h"
#include "data/analytics/ai_audience_analysis_service.h"
#include "support/event_wait.h"
#include "support/expect_error.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace zembra;
using zembra::test::TestHttpServer;
using zembra::testing::AnalyticsTestBook;
using zembra::testing::expectError;
using zembra::testing::SectionOptions;
using Json = nlohmann::ordered_json;

namespace {

// Must match the text that balancedExcerpt() puts between the head and the tail, newlines
// included. Its 29 characters count against the limit, so the expected lengths below depend on
// them.
const QString marker = QStringLiteral("\n[... excerpt shortened ...]\n");

// Parses into ordered_json, which keeps the keys in document order, so a dump() of a part can be
// compared as text.
Json requestOf(const AiAudienceSource &source)
{
    return Json::parse(source.sourceJson.toStdString());
}

// The node at the index must exist: indexing a const Json past its end is undefined, not an
// exception.
QString contentOf(const Json &request, size_t index)
{
    return QString::fromStdString(request["nodes"][index]["content"].get<std::string>());
}

} // namespace

// A text within the limit comes back whole, and a limit of 40 gives a plain cut without the
// marker. From 41 on, the marker's 29 characters are taken off and the rest is split 70 to 30,
// with the head rounded down: 41 leaves 12, so 8 in front (8.4) and 4 behind; 129 leaves 100, so
// 70 and 30. In each case the result is exactly as long as the smaller of limit and text.
TEST(AiAudienceExcerptTest, BalancedExcerptArithmetic)
{
    // The letters run through the alphabet, so a head or tail that is cut one character off no
    // longer compares equal.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QChar(u'a' + i % 26);
    struct Case
    {
        qsizetype limit;
        QString expected;
    };
    const std::vector<Case> cases{
        {200, text},
        {500, text},
        {40, text.left(40)},
        {0, QString()},
        {41, text.left(8) + marker + text.right(4)},
        {129, text.left(70) + marker + text.right(30)},
    };
    for (const Case &c : cases) {
        const QString excerpt = AiAudienceAnalysisService::balancedExcerpt(text, c.limit);
        EXPECT_EQ(excerpt, c.expected) << c.limit;
        EXPECT_EQ(excerpt.size(), std::min<qsizetype>(c.limit, text.size())) << c.limit;
    }
    EXPECT_EQ(marker.size(), 29);
}

TEST(AiAudienceSourceTest, SharesTheBudgetInReadingOrder)
{
    AnalyticsTestBook book;
    // Different letters in the two halves show that the head of the excerpt comes from the start
    // of the text and the tail from its end.
    const QString big = QString(100000, QLatin1Char('b')) + QString(100000, QLatin1Char('e'));
    const qint64 first = book.section(QStringLiteral("First"), QString(10, QLatin1Char('f')));
    const qint64 second = book.section(QStringLiteral("Second"), big);
    const qint64 third = book.section(QStringLiteral("Third"), QString(50, QLatin1Char('t')));

    const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*book.db);
    EXPECT_TRUE(source.sourceTruncated);
    EXPECT_EQ(source.nodeIds, (QSet<qint64>{first, second, third}));
    const Json request = requestOf(source);
    // An assertion, because the lines below index into the nodes.
    ASSERT_EQ(request["nodes"].size(), 3u);
    EXPECT_EQ(contentOf(request, 0).size(), 10);
    const QString shortened = contentOf(request, 1);
    // The numbers fit a budget of 100000 characters shared evenly among the nodes still to come.
    // First uses 10 and leaves 99990 for two nodes, so Second may have 49995. Without the marker
    // that is 49966, of which 70 percent, rounded down, is 34976 for the head, and 14990 remain
    // for the tail. Third's 50 characters fit into what is left.
    EXPECT_EQ(shortened.size(), 49995);
    EXPECT_EQ(shortened, big.left(34976) + marker + big.right(14990));
    EXPECT_EQ(contentOf(request, 2).size(), 50);

    // A book of exactly the budget is not truncated, though its first node
    // may use only half of the budget.
    AnalyticsTestBook fits;
    // 60000 and 40000 add up to exactly 100000. The first node is still cut to its share of 50000,
    // while the second fits whole into the 50000 that remain.
    fits.section(QStringLiteral("A"), QString(60000, QLatin1Char('a')));
    fits.section(QStringLiteral("B"), QString(40000, QLatin1Char('b')));
    const AiAudienceSource whole = AiAudienceAnalysisService::prepareSource(*fits.db);
    EXPECT_FALSE(whole.sourceTruncated);
    EXPECT_EQ(contentOf(requestOf(whole), 0).size(), 50000);
    EXPECT_EQ(contentOf(requestOf(whole), 1).size(), 40000);
}

TEST(AiAudienceSourceTest, WritesTheRequestDocumentAndTheSnapshot)
{
    AnalyticsTestBook book(QStringLiteral("Sea Book"));
    const qint64 chapter = book.section(QStringLiteral("Chapter"), QStringLiteral("# Heading\n\nText *here*."),
                                        {.summary = std::nullopt});
    const qint64 scene = book.section(QStringLiteral("Scene"), QStringLiteral("Waves."),
                                      {.type = BookNodeType::scene, .parent = chapter});
    // Neither this note nor the section excluded from export may appear in the nodes, the word
    // count or the snapshot.
    book.section(QStringLiteral("Idea"), QStringLiteral("Not in the manuscript."), {.type = BookNodeType::note});
    book.section(QStringLiteral("Hidden"), QStringLiteral("Excluded."), {.includeInExport = false});

    const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*book.db);
    EXPECT_EQ(source.scopeNodeId, std::nullopt);
    EXPECT_EQ(source.scopeTitle, QStringLiteral("Sea Book"));
    // Counted on the plain text without the Markdown signs: "Heading", "Text" and "here" in the
    // chapter, "Waves" in the scene.
    EXPECT_EQ(source.sourceWordCount, 4);
    // Compared as text, so the order of the keys and the compact form count as well. The scene
    // comes right after its parent with depth 1, and a missing summary or genre is written as
    // null, not left out.
    EXPECT_EQ(source.sourceJson,
              QStringLiteral(R"({"project":{"title":"Sea Book","genre":null,"language_code":"en"},"scope":"Sea Book",)"
                             R"("source_truncated":false,"nodes":[{"node_id":%1,"title":"Chapter","summary":null,"depth":0,)"
                             R"("content":"Heading\n\nText here."},{"node_id":%2,"title":"Scene","summary":"Summary",)"
                             R"("depth":1,"content":"Waves."}]})")
                  .arg(chapter)
                  .arg(scene));
    // Ids, uuids and times are read back from the database, since the snapshot has to name the
    // current version of each node.
    const auto chapterVersion = book.db->getCurrentVersion(chapter);
    const auto sceneVersion = book.db->getCurrentVersion(scene);
    const QString uuid1 = book.db->listNodes()[0].nodeUuid;
    // Index 3 and not 1: listNodes() also returns the note and the excluded section, and here the
    // nested scene comes after them, unlike in the request document.
    const QString uuid2 = book.db->listNodes()[3].nodeUuid;
    EXPECT_EQ(source.sourceSnapshotJson,
              QStringLiteral(R"([{"node_id":%1,"node_uuid":"%2","title":"Chapter","summary":null,"version_id":%3,)"
                             R"("version_updated_at":%4},{"node_id":%5,"node_uuid":"%6","title":"Scene","summary":"Summary",)"
                             R"("version_id":%7,"version_updated_at":%8}])")
                  .arg(chapter)
                  .arg(uuid1)
                  .arg(chapterVersion->id)
                  .arg(chapterVersion->updatedAt)
                  .arg(scene)
                  .arg(uuid2)
                  .arg(sceneVersion->id)
                  .arg(sceneVersion->updatedAt));

    // The subtree of one node, with that node's title.
    const AiAudienceSource sub = AiAudienceAnalysisService::prepareSource(*book.db, scene);
    EXPECT_EQ(sub.scopeNodeId, scene);
    EXPECT_EQ(sub.scopeTitle, QStringLiteral("Scene"));
    EXPECT_EQ(sub.nodeIds, QSet<qint64>{scene});
}

// A scope without text is an error, not an empty source. That holds for a node with no version as
// well as for one whose Markdown is just blank lines and a rule. A folder and an unknown id each
// have a message of their own.
TEST(AiAudienceSourceTest, ScopesWithoutTextAndWithoutTitle)
{
    AnalyticsTestBook book(std::nullopt);
    const qint64 folder = book.section(QStringLiteral("Folder"), std::nullopt, {.type = BookNodeType::folder});
    const qint64 noVersion = book.section(QStringLiteral("Empty"), std::nullopt);
    const qint64 blank = book.section(QStringLiteral("Blank"), QStringLiteral("  \n\n---\n"));
    const QString noText = QStringLiteral("There is no manuscript text to analyze.");
    expectError<StateError>([&] { AiAudienceAnalysisService::prepareSource(*book.db); }, noText);
    expectError<StateError>([&] { AiAudienceAnalysisService::prepareSource(*book.db, noVersion); }, noText);
    expectError<StateError>([&] { AiAudienceAnalysisService::prepareSource(*book.db, blank); }, noText);
    expectError<StateError>([&] { AiAudienceAnalysisService::prepareSource(*book.db, folder); },
                            QStringLiteral("Folders cannot be exported."));
    expectError<StateError>([&] { AiAudienceAnalysisService::prepareSource(*book.db, 999); },
                            QStringLiteral("The selected structure item no longer exists."));

    // With one section that has text, the same book can be prepared despite the folder and the
    // empty sections. Having no title, it gets the general scope title, while the title in the
    // project object stays null.
    book.section(QStringLiteral("Text"), QStringLiteral("Now some text."));
    const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*book.db);
    EXPECT_EQ(source.scopeTitle, QStringLiteral("Whole book"));
    EXPECT_EQ(requestOf(source)["project"].dump(), R"({"title":null,"genre":null,"language_code":null})");

    // Only the top of a scope shows even when it is excluded from export.
    AnalyticsTestBook other;
    const qint64 excluded = other.section(QStringLiteral("Excluded"), QStringLiteral("Text."), {.includeInExport = false});
    EXPECT_EQ(AiAudienceAnalysisService::prepareSource(*other.db, excluded).nodeIds, QSet<qint64>{excluded});
    expectError<StateError>([&] { AiAudienceAnalysisService::prepareSource(*other.db); }, noText);
}

TEST(AiAudienceSourceTest, TheSnapshotChangesWithTheScopeOnly)
{
    AnalyticsTestBook book;
    const qint64 a = book.section(QStringLiteral("A"), QStringLiteral("Text A."));
    const qint64 b = book.section(QStringLiteral("B"), QStringLiteral("Text B."));
    const qint64 excluded = book.section(QStringLiteral("C"), QStringLiteral("Text C."), {.includeInExport = false});
    // Prepares the source afresh on each call, so that it sees what the change before it did to
    // the database.
    const auto snapshot = [&](std::optional<qint64> scope) {
        return AiAudienceAnalysisService::prepareSource(*book.db, scope).sourceSnapshotJson;
    };
    struct Change
    {
        const char *name;
        std::function<void()> apply;
        bool wholeBookChanges;
        bool scopeAChanges;
    };
    // The changes are applied one after another to the same book, and each is compared with the
    // state just before it, so their order matters: the text of C must change while C is still
    // excluded, and marking it for export comes last.
    const std::vector<Change> changes{
        {"text of a node outside scope A", [&] { book.db->createVersion(QStringLiteral("New B."), QStringLiteral("2"), b); },
         true, false},
        {"text of an excluded node", [&] { book.db->createVersion(QStringLiteral("New C."), QStringLiteral("2"), excluded); },
         false, false},
        {"title in scope", [&] { book.db->updateNode(a, {.title = QStringLiteral("A2")}); }, true, true},
        {"summary in scope", [&] { book.db->updateNode(a, {.summary = QStringLiteral("New")}); }, true, true},
        {"new current version in scope",
         [&] {
             ++book.now;
             // The text is the same as before, so what differs in the snapshot is the version.
             // Saving identical text therefore still counts as a change of the scope.
             book.db->createVersion(QStringLiteral("Text A."), QStringLiteral("3"), a);
         },
         true, true},
        {"a node marked for export", [&] { book.db->setNodeIncludeInExport(true, excluded); }, true, false},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        const QString whole = snapshot(std::nullopt);
        const QString scopeA = snapshot(a);
        change.apply();
        EXPECT_EQ(snapshot(std::nullopt) != whole, change.wholeBookChanges);
        EXPECT_EQ(snapshot(a) != scopeA, change.scopeAChanges);
    }
}

namespace {

// The server runs on Qt signals in the thread of the test, so it can answer only while the wait
// for the analysis processes events. Its canned answer stays in force until the test sets another,
// which lets one test call run() several times.
class AiAudienceAnalyzeTest : public ::testing::Test
{
protected:
    AiSettings settings() const
    {
        AiSettings value;
        value.endpoint = server.url();
        value.model = QStringLiteral("gpt-test");
        value.apiKey = QStringLiteral("sk-test");
        value.timeoutSeconds = 30;
        value.reasoningEffort = AiReasoningEffort::low;
        return value;
    }

    // A minimal source made by hand, so these tests need no database. Node 7 is the one that the
    // strength in audienceAnswer refers to.
    AiAudienceSource source()
    {
        AiAudienceSource s;
        s.scopeTitle = QStringLiteral("Book");
        s.sourceJson = QStringLiteral(R"({"project":{"title":"Book"},"nodes":[{"node_id":7}]})");
        s.nodeIds = {7};
        return s;
    }

    // The spaces around the audience and the market are deliberate: the request must carry both
    // trimmed.
    AiAudienceAnalysisResult run(AiAnalysisKind kind)
    {
        return test::awaitTask(service.analyze(settings(), kind, AudienceDocumentKind::nonfiction,
                                               QStringLiteral("  Engineers "), QStringLiteral(" English "), source()));
    }

    // The model's answer travels as a JSON string inside the response, so it is escaped by dump()
    // even when it is JSON itself. The usage goes in unescaped and has to be valid JSON, or the
    // whole body is broken.
    static QByteArray answerBody(const std::string &answer, const std::string &usage = "null")
    {
        return QByteArray::fromStdString(R"({"output_text":)" + Json(answer).dump() + R"(,"usage":)" + usage + "}");
    }

    // Declared before the service, so it is destroyed after it and outlives any connection the
    // service still holds.
    TestHttpServer server;
    AiAudienceAnalysisService service;
};

// Valid for the audience kind with an empty list of dimensions; the basic review refuses the same
// text for lack of scores.
const std::string audienceAnswer =
    R"({"summary":"S","authorship_assessment":null,"dimensions":[],)"
    R"("primary_audience":[{"name":"Engineers","fit":90,"why":"W","expectations":"E","risks":"R"}],)"
    R"("secondary_audience":[],"strengths":[{"title":"T","details":"D","confidence":"low","node_id":7,"evidence":null}],)"
    R"("risks":[],"recommendations":[],"positioning":"P"})";

} // namespace

TEST_F(AiAudienceAnalyzeTest, SendsOneRequestAndReadsTheReport)
{
    // The answer is wrapped in a Markdown code fence, which the reader has to take off before
    // parsing.
    server.respondJson(answerBody("```json\n" + audienceAnswer + "\n```",
                                  R"({"input_tokens":120,"output_tokens":30,"total_tokens":150})"));
    const AiAudienceAnalysisResult result = run(AiAnalysisKind::audience);
    EXPECT_EQ(result.report.summary, QStringLiteral("S"));
    EXPECT_EQ(result.report.strengths.at(0).nodeId, 7);
    EXPECT_EQ(result.inputTokens, 120);
    EXPECT_EQ(result.outputTokens, 30);
    EXPECT_EQ(result.totalTokens, 150);

    ASSERT_EQ(server.requests().size(), 1u);
    const Json body = Json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(body["model"], "gpt-test");
    EXPECT_EQ(body["max_output_tokens"], 8192);
    EXPECT_EQ(body["reasoning"]["effort"], "low");
    // The input is itself a string of JSON, with the source document embedded as an object under
    // "manuscript" and not as an escaped string.
    EXPECT_EQ(body["input"],
              R"({"analysis_kind":"audience","document_kind":"nonfiction","intended_audience":"Engineers",)"
              R"("language_or_market":"English","manuscript":{"project":{"title":"Book"},"nodes":[{"node_id":7}]}})");
    const QString instructions = QString::fromStdString(body["instructions"].get<std::string>());
    EXPECT_TRUE(instructions.startsWith(QStringLiteral("You are an experienced publishing manuscript analyst.")));
    EXPECT_TRUE(instructions.contains(QStringLiteral(
        "Analysis focus:\nIdentify likely primary and secondary reader segments by reading goals, interests, "
        "professional context, genre expectations, and prior knowledge. Explain what will resonate and what may "
        "repel each segment.\n\nReturn only valid JSON with exactly these top-level fields:\n{\n")));
    // The request carries the instructions without the final newline that instructions() returns,
    // as the last test checks.
    EXPECT_TRUE(instructions.endsWith(QStringLiteral("and explain why instead of inventing precision.")));
}

// Three stages can fail: a well-formed report that lacks what the kind requires, an answer that is
// not JSON, and an HTTP error whose message is taken from the body. The first two give a
// FormatError, the last an OpenAiException with the status in its text.
TEST_F(AiAudienceAnalyzeTest, FailuresOfTheAnswerAndOfTheClient)
{
    server.respondJson(answerBody(audienceAnswer));
    expectError<FormatError>([&] { run(AiAnalysisKind::basicReview); },
                             QStringLiteral("The AI analysis must contain scored dimensions."));
    server.respondJson(answerBody("Sorry, I cannot help."));
    expectError<FormatError>([&] { run(AiAnalysisKind::audience); },
                             QStringLiteral("AI returned an invalid audience report."));
    server.respondWith(TestHttpServer::response(401, R"({"error":{"message":"Invalid key"}})"));
    expectError<OpenAiException>([&] { run(AiAnalysisKind::audience); },
                                 QStringLiteral("OpenAI returned 401: Invalid key"));
}

TEST(AiAudienceInstructionsTest, EveryKindHasItsOwnFocusBetweenTheFixedTexts)
{
    QSet<QString> seen;
    // The cast covers every kind only as long as the enum values run from 0 without gaps.
    for (size_t i = 0; i < enumCount<AiAnalysisKind>(); ++i) {
        const QString text = AiAudienceAnalysisService::instructions(AiAnalysisKind(i));
        // 16 is the length of "Analysis focus:\n", so the focus starts right behind the heading.
        // If the closing text is missing, focusEnd is -1 and the assertion below stops the test.
        const qsizetype focusStart = text.indexOf(QStringLiteral("Analysis focus:\n")) + 16;
        const qsizetype focusEnd = text.indexOf(QStringLiteral("\n\nReturn only valid JSON"));
        ASSERT_GT(focusEnd, focusStart);
        const QString focus = text.mid(focusStart, focusEnd - focusStart);
        EXPECT_FALSE(focus.contains(QLatin1Char('\n')));
        seen.insert(focus);
        EXPECT_TRUE(text.endsWith(QStringLiteral("precision.\n")));
    }
    // Equal focus texts fall together in the set, so 9 means nine different ones. A new kind with
    // its own focus needs this number raised.
    EXPECT_EQ(seen.size(), 9);
}
