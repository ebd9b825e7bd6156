/*
 * Tests how the JSON text of an AI answer becomes an AiAudienceReportData. A valid answer is built
 * as JSON, altered by a test, dumped to text and passed to readAnswer with an analysis kind and
 * the node ids that insights may point to. The result is then compared with expected values, or
 * the call must throw a FormatError with an exact message. Together the tests pin down trimming,
 * clamping, the order in which faults are reported, rules that depend on the kind, list limits and
 * the key order written back.
 */
#include "data/analytics/ai_audience_analysis_service.h"
#include "data/analytics/ai_audience_report_data.h"
#include "support/expect_error.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace zembra;
using zembra::testing::expectError;
using Json = nlohmann::ordered_json;

namespace {

Json insight(const std::string &title = "Hook", Json nodeId = nullptr)
{
    return Json{{"title", title}, {"details", "Opens strong"}, {"confidence", "high"}, {"node_id", nodeId},
                {"evidence", "It was night."}};
}

Json segment(const std::string &name = "Young adults")
{
    return Json{{"name", name}, {"fit", 85}, {"why", "Pace"}, {"expectations", "Romance"}, {"risks", "Length"}};
}

// A complete, valid answer for every kind but the authorship one.
Json validAnswer()
{
    // The padded summary gives the reader something to trim. One-element lists go through
    // Json::array because bare braces around a single value can be taken as a copy of it instead
    // of a list. The null assessment is what makes this answer fail for authorshipSignals.
    return Json{{"summary", "  A clear book. "},
                {"authorship_assessment", nullptr},
                {"dimensions", Json::array({Json{{"name", "Clarity"}, {"score", 78}, {"details", "Plain prose"}}})},
                {"primary_audience", Json::array({segment()})},
                {"secondary_audience", Json::array()},
                {"strengths", Json::array({insight()})},
                {"risks", Json::array()},
                {"recommendations", Json::array()},
                {"positioning", "Upmarket"}};
}

// Dumps the JSON so that readAnswer parses it from text. The default ids 1 and 2 are the known
// sections: an insight with node_id 2 passes, one with 99 is refused.
AiAudienceReportData read(const Json &json, AiAnalysisKind kind = AiAnalysisKind::basicReview,
                          const QSet<qint64> &nodeIds = {1, 2})
{
    return AiAudienceAnalysisService::readAnswer(kind, QString::fromStdString(json.dump()), nodeIds);
}

} // namespace

TEST(AiAudienceReportDataTest, ReadsTrimmedTextsAndClampsNumbers)
{
    Json json = validAnswer();
    // Whole numbers outside 0 to 100 are moved to the nearest end and not refused: 140 becomes 100
    // and -5 becomes 0. A string or a fraction such as 85.5 throws instead.
    json["primary_audience"][0]["fit"] = 140;
    json["dimensions"][0]["score"] = -5;
    // Blank evidence counts as absent; the second insight keeps its text as a contrast.
    json["strengths"][0]["evidence"] = " \t";
    json["strengths"].push_back(insight("Second", 2));
    const AiAudienceReportData report = read(json);
    EXPECT_EQ(report.summary, QStringLiteral("A clear book."));
    EXPECT_EQ(report.primaryAudience[0].fit, 100);
    EXPECT_EQ(report.dimensions[0].score, 0);
    EXPECT_EQ(report.strengths[0].evidence, std::nullopt);
    EXPECT_EQ(report.strengths[1].nodeId, 2);
    EXPECT_EQ(report.strengths[1].confidence, AudienceConfidence::high);
    EXPECT_EQ(report.strengths[1].evidence, QStringLiteral("It was night."));
}

TEST(AiAudienceReportDataTest, EveryMessageOfTheReader)
{
    struct Case
    {
        const char *name;
        std::function<void(Json &)> change;
        QString message;
        AiAnalysisKind kind = AiAnalysisKind::basicReview;
    };
    // Nested fields are reported by their bare key, so a bad fit inside primary_audience[0] names
    // "fit" without a path or an index.
    const auto field = [](const char *key) {
        return QStringLiteral("The audience report field \"") + QLatin1String(key) + QStringLiteral("\" is invalid.");
    };
    // A row without a kind runs as basicReview. A list element that is not an object is blamed on
    // its list, as with the 1 in risks. The rows near the end are well formed but break a rule of
    // the kind: audience needs a primary audience, basicReview and engagement need dimensions,
    // authorshipSignals needs an assessment. Null dimensions count as none, so they fail by that
    // rule and not as an invalid type.
    const std::vector<Case> cases{
        {"summary missing", [](Json &j) { j.erase("summary"); }, field("summary")},
        {"summary blank", [](Json &j) { j["summary"] = " \u00a0"; }, field("summary")},
        {"summary not text", [](Json &j) { j["summary"] = 5; }, field("summary")},
        {"fit as text", [](Json &j) { j["primary_audience"][0]["fit"] = "85"; }, field("fit")},
        {"fit with a fraction", [](Json &j) { j["primary_audience"][0]["fit"] = 85.5; }, field("fit")},
        {"score missing", [](Json &j) { j["dimensions"][0].erase("score"); }, field("score")},
        {"segment list missing", [](Json &j) { j.erase("secondary_audience"); }, field("secondary_audience")},
        {"segment list not a list", [](Json &j) { j["primary_audience"] = Json::object(); }, field("primary_audience")},
        {"segment not an object", [](Json &j) { j["primary_audience"][0] = "x"; }, field("primary_audience")},
        {"insight list missing", [](Json &j) { j.erase("recommendations"); }, field("recommendations")},
        {"insight not an object", [](Json &j) { j["risks"] = Json::array({1}); }, field("risks")},
        {"insight title blank", [](Json &j) { j["strengths"][0]["title"] = ""; }, field("title")},
        {"confidence missing comes first",
         [](Json &j) {
             // Two faults at once show the order: a missing confidence is reported before the
             // blank title.
             j["strengths"][0].erase("confidence");
             j["strengths"][0]["title"] = "";
         },
         field("confidence")},
        {"confidence in capitals", [](Json &j) { j["strengths"][0]["confidence"] = "High"; },
         QStringLiteral("The audience report contains an invalid confidence value.")},
        {"title read before the confidence value",
         [](Json &j) {
             // "sure" is text, so it passes the first look at the field. Its value is judged after
             // details is read, so the missing details is reported first.
             j["strengths"][0]["confidence"] = "sure";
             j["strengths"][0].erase("details");
         },
         field("details")},
        {"evidence a number", [](Json &j) { j["strengths"][0]["evidence"] = 3; },
         QStringLiteral("The audience report evidence is invalid.")},
        {"node id text", [](Json &j) { j["strengths"][0]["node_id"] = "1"; }, field("node_id")},
        {"node id with a fraction", [](Json &j) { j["strengths"][0]["node_id"] = 1.5; }, field("node_id")},
        {"dimensions not a list", [](Json &j) { j["dimensions"] = "none"; },
         QStringLiteral("The AI analysis dimensions are invalid.")},
        {"dimension not an object", [](Json &j) { j["dimensions"][0] = 1; },
         QStringLiteral("The AI analysis dimensions are invalid.")},
        {"assessment not an object", [](Json &j) { j["authorship_assessment"] = "55%"; },
         QStringLiteral("The authorship assessment is invalid.")},
        {"likelihoods not 100",
         [](Json &j) {
             // 60 + 50 is 110, so the pair is refused although both values lie within 0 to 100.
             j["authorship_assessment"] = Json{{"human_likelihood", 60}, {"ai_assisted_likelihood", 50},
                                               {"confidence", "low"}, {"explanation", "x"}};
         },
         QStringLiteral("The authorship likelihood values must add up to 100.")},
        {"likelihood missing",
         [](Json &j) {
             j["authorship_assessment"] = Json{{"human_likelihood", 60}, {"confidence", "low"}, {"explanation", "x"}};
         },
         field("ai_assisted_likelihood")},
        {"assessment confidence",
         [](Json &j) {
             // 60 + 40 is 100, so the sum check cannot hide the confidence fault. Matching is
             // case-sensitive, and the message differs from the one for an insight.
             j["authorship_assessment"] = Json{{"human_likelihood", 60}, {"ai_assisted_likelihood", 40},
                                               {"confidence", "LOW"}, {"explanation", "x"}};
         },
         QStringLiteral("The authorship confidence value is invalid.")},
        {"positioning missing", [](Json &j) { j.erase("positioning"); }, field("positioning")},
        {"first failing field decides",
         [](Json &j) {
             // The dimensions are spoiled too, yet the summary is reported, because the reader
             // checks it earlier.
             j["dimensions"] = 1;
             j["summary"] = "";
         },
         field("summary")},
        {"audience without primary audience", [](Json &j) { j["primary_audience"] = Json::array(); },
         QStringLiteral("The audience report must contain a primary audience."), AiAnalysisKind::audience},
        {"review without dimensions", [](Json &j) { j.erase("dimensions"); },
         QStringLiteral("The AI analysis must contain scored dimensions.")},
        {"null dimensions are none", [](Json &j) { j["dimensions"] = nullptr; },
         QStringLiteral("The AI analysis must contain scored dimensions."), AiAnalysisKind::engagement},
        {"authorship without assessment", [](Json &) {},
         QStringLiteral("The authorship analysis must contain a likelihood estimate."),
         AiAnalysisKind::authorshipSignals},
        {"unknown section", [](Json &j) { j["recommendations"] = Json::array({insight("Far", 99)}); },
         QStringLiteral("The audience report references an unknown manuscript section.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh answer for each row keeps one change from leaking into the next.
        Json json = validAnswer();
        c.change(json);
        expectError<FormatError>([&] { read(json, c.kind); }, c.message);
    }
    // Text that does not parse and, below, valid JSON with a list at its root give the same
    // FormatError.
    expectError<FormatError>([] { AiAudienceAnalysisService::readAnswer(AiAnalysisKind::audience, QStringLiteral("not json"), {}); },
                             QStringLiteral("AI returned an invalid audience report."));
    expectError<FormatError>([] { AiAudienceAnalysisService::readAnswer(AiAnalysisKind::audience, QStringLiteral("[1]"), {}); },
                             QStringLiteral("AI returned an invalid audience report."));
}

TEST(AiAudienceReportDataTest, KindRulesAcceptWhatTheyDoNotCheck)
{
    // Audience reports need no dimensions; an engagement report may carry an
    // assessment, which is kept.
    Json audience = validAnswer();
    audience.erase("dimensions");
    EXPECT_TRUE(read(audience, AiAnalysisKind::audience).dimensions.empty());

    Json engagement = validAnswer();
    // 120 and -20 add up to 100, and so do the clamped values 100 and 0, so the sum rule holds
    // whether it is applied before or after clamping.
    engagement["authorship_assessment"] = Json{{"human_likelihood", 120}, {"ai_assisted_likelihood", -20},
                                               {"confidence", "medium"}, {"explanation", " Mixed "}};
    const AiAudienceReportData report = read(engagement, AiAnalysisKind::engagement);
    ASSERT_TRUE(report.authorshipAssessment);
    EXPECT_EQ(*report.authorshipAssessment,
              (AiAuthorshipAssessment{100, 0, AudienceConfidence::medium, QStringLiteral("Mixed")}));
}

TEST(AiAudienceReportDataTest, OnlyTheFirstItemsOfAListAreRead)
{
    // The limits are 12 insights, 10 dimensions and 8 segments. Each list is longer than its limit
    // and has a malformed element at the first index past it, so reading one element too many
    // would throw. S0 to S11 are the twelve insights kept.
    Json json = validAnswer();
    json["strengths"] = Json::array();
    for (int i = 0; i < 15; ++i)
        json["strengths"].push_back(insight("S" + std::to_string(i)));
    json["strengths"][12] = "malformed, never looked at";
    json["dimensions"] = Json::array();
    for (int i = 0; i < 11; ++i)
        json["dimensions"].push_back(Json{{"name", "D"}, {"score", i}, {"details", "d"}});
    json["dimensions"][10] = 1;
    json["primary_audience"] = Json::array();
    for (int i = 0; i < 9; ++i)
        json["primary_audience"].push_back(segment());
    json["primary_audience"][8] = nullptr;
    const AiAudienceReportData report = read(json);
    EXPECT_EQ(report.strengths.size(), 12u);
    EXPECT_EQ(report.strengths.back().title, QStringLiteral("S11"));
    EXPECT_EQ(report.dimensions.size(), 10u);
    EXPECT_EQ(report.primaryAudience.size(), 8u);
}

TEST(AiAudienceReportDataTest, WritesTheSameKeysInOrderAndReadsBackEqual)
{
    Json json = validAnswer();
    json["authorship_assessment"] = Json{{"human_likelihood", 55}, {"ai_assisted_likelihood", 45},
                                         {"confidence", "low"}, {"explanation", "Unclear"}};
    json["strengths"][0]["node_id"] = 1;
    const AiAudienceReportData report = read(json);
    const Json written = report.toJson();
    // Comparing the dumped text checks key order as well as content, since ordered_json keeps the
    // order of insertion. The raw string pieces join into one line without added spaces, the form
    // dump() gives by default.
    EXPECT_EQ(written.dump(),
              R"({"summary":"A clear book.","authorship_assessment":{"human_likelihood":55,"ai_assisted_likelihood":45,)"
              R"("confidence":"low","explanation":"Unclear"},"dimensions":[{"name":"Clarity","score":78,"details":"Plain prose"}],)"
              R"("primary_audience":[{"name":"Young adults","fit":85,"why":"Pace","expectations":"Romance","risks":"Length"}],)"
              R"("secondary_audience":[],"strengths":[{"title":"Hook","details":"Opens strong","confidence":"high","node_id":1,)"
              R"("evidence":"It was night."}],"risks":[],"recommendations":[],"positioning":"Upmarket"})");
    // fromJson gets neither a kind nor node ids, so this round trip does not depend on them.
    EXPECT_EQ(AiAudienceReportData::fromJson(written), report);
}
