/*
 * Converts AI analysis reports between JSON and the structs of the header, refusing input that
 * breaks the format. Reading starts in AiAudienceReportData::fromJson, which passes nested objects
 * on to the fromJson of their own types. Small helpers fetch and check one member at a time and
 * throw a FormatError at the first failure, so a caller gets either a complete report or an
 * exception. Writing runs the other way through toJson, where an absent optional becomes null,
 * which the readers take back as absent.
 */
#include "data/analytics/ai_audience_report_data.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace zembra {

using Json = nlohmann::ordered_json;

namespace {

// Being noreturn, this and failField let callers go on to dereference a pointer right after the
// check that would have failed.
[[noreturn]] void fail(const QString &message)
{
    throw FormatError(message);
}

[[noreturn]] void failField(const char *key)
{
    fail(QStringLiteral("The audience report field \"") + QLatin1String(key) + QStringLiteral("\" is invalid."));
}

// The pointer leads into `json` and is valid only while that document lives unchanged. Null means
// a missing key or a parent that is no object. A key that holds JSON null gives a non-null
// pointer, so optional fields test is_null() themselves.
const Json *member(const Json &json, const char *key)
{
    if (!json.is_object())
        return nullptr;
    const auto found = json.find(key);
    return found == json.end() ? nullptr : &*found;
}

// A JSON string that is not blank, trimmed.
QString requiredText(const Json &json, const char *key)
{
    const Json *value = member(json, key);
    if (!value || !value->is_string())
        failField(key);
    const QString text = ecma::trim(QString::fromStdString(value->get<std::string>()));
    if (text.isEmpty())
        failField(key);
    return text;
}

// A JSON integer (a number with a fraction does not count), held to 0..100.
int requiredPercent(const Json &json, const char *key)
{
    const Json *value = member(json, key);
    if (!value || !value->is_number_integer())
        failField(key);
    // Unsigned values are read apart, because one beyond the signed 64-bit range would turn
    // negative and end up as 0 instead of 100. Thus 250 becomes 100 here, while -5 takes the
    // signed path below and becomes 0.
    if (value->is_number_unsigned())
        return int(std::min<std::uint64_t>(value->get<std::uint64_t>(), 100));
    return int(std::clamp<std::int64_t>(value->get<std::int64_t>(), 0, 100));
}

// A value that is no string gives nothing instead of throwing, which leaves the choice of message
// to the caller.
std::optional<AudienceConfidence> confidenceFromName(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return enumFromName<AudienceConfidence>(QString::fromStdString(value.get<std::string>()));
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::string nameOf(AudienceConfidence confidence)
{
    return utf8(enumName(confidence));
}

// A required list of objects; only the first `limit` items are looked at.
template<typename Item>
std::vector<Item> requiredList(const Json &json, const char *key, size_t limit)
{
    const Json *value = member(json, key);
    if (!value || !value->is_array())
        failField(key);
    std::vector<Item> items;
    const size_t count = std::min(value->size(), limit);
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Json &item = (*value)[i];
        // An item that is no object is reported under the list's key; a fault inside an item is
        // reported under the item's own field name.
        if (!item.is_object())
            failField(key);
        items.push_back(Item::fromJson(item));
    }
    return items;
}

template<typename Item>
Json listJson(const std::vector<Item> &items)
{
    // Starting from an explicit array makes an empty list `[]`. A default Json would stay null,
    // which requiredList refuses.
    Json list = Json::array();
    for (const Item &item : items)
        list.push_back(item.toJson());
    return list;
}

} // namespace

AiAnalysisDimension AiAnalysisDimension::fromJson(const Json &json)
{
    AiAnalysisDimension d;
    d.name = requiredText(json, "name");
    d.score = requiredPercent(json, "score");
    d.details = requiredText(json, "details");
    return d;
}

Json AiAnalysisDimension::toJson() const
{
    return Json{{"name", utf8(name)}, {"score", score}, {"details", utf8(details)}};
}

AudienceSegment AudienceSegment::fromJson(const Json &json)
{
    AudienceSegment s;
    s.name = requiredText(json, "name");
    s.fit = requiredPercent(json, "fit");
    s.why = requiredText(json, "why");
    s.expectations = requiredText(json, "expectations");
    s.risks = requiredText(json, "risks");
    return s;
}

Json AudienceSegment::toJson() const
{
    return Json{{"name", utf8(name)},
                {"fit", fit},
                {"why", utf8(why)},
                {"expectations", utf8(expectations)},
                {"risks", utf8(risks)}};
}

AudienceInsight AudienceInsight::fromJson(const Json &json)
{
    // The confidence must be there as text before anything else is read; its
    // value is checked after the title and the details.
    const Json *confidence = member(json, "confidence");
    if (!confidence || !confidence->is_string())
        failField("confidence");
    AudienceInsight insight;
    insight.title = requiredText(json, "title");
    insight.details = requiredText(json, "details");
    const std::optional<AudienceConfidence> value = confidenceFromName(*confidence);
    if (!value)
        fail(QStringLiteral("The audience report contains an invalid confidence value."));
    insight.confidence = *value;

    // A missing key and null both leave the id empty. An unsigned value above the qint64 maximum
    // is refused, since the signed read below would make it negative. Whether the node belongs to
    // the analysed scope is not checked here.
    if (const Json *nodeId = member(json, "node_id"); nodeId && !nodeId->is_null()) {
        if (!nodeId->is_number_integer()
            || (nodeId->is_number_unsigned()
                && nodeId->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())))
            failField("node_id");
        insight.nodeId = nodeId->get<std::int64_t>();
    }
    if (const Json *evidence = member(json, "evidence"); evidence && !evidence->is_null()) {
        if (!evidence->is_string())
            fail(QStringLiteral("The audience report evidence is invalid."));
        // Blank evidence counts as absent, unlike a blank title or details, which are errors.
        const QString text = ecma::trim(QString::fromStdString(evidence->get<std::string>()));
        if (!text.isEmpty())
            insight.evidence = text;
    }
    return insight;
}

Json AudienceInsight::toJson() const
{
    Json json{{"title", utf8(title)}, {"details", utf8(details)}, {"confidence", nameOf(confidence)}};
    json["node_id"] = nodeId ? Json(*nodeId) : Json(nullptr);
    json["evidence"] = evidence ? Json(utf8(*evidence)) : Json(nullptr);
    return json;
}

AiAuthorshipAssessment AiAuthorshipAssessment::fromJson(const Json &json)
{
    AiAuthorshipAssessment a;
    a.humanLikelihood = requiredPercent(json, "human_likelihood");
    a.aiAssistedLikelihood = requiredPercent(json, "ai_assisted_likelihood");
    // The sum is tested after clamping: 120 and 0 become 100 and 0 and pass, while 70 and 40 give
    // 110 and are refused.
    if (a.humanLikelihood + a.aiAssistedLikelihood != 100)
        fail(QStringLiteral("The authorship likelihood values must add up to 100."));
    const Json *confidence = member(json, "confidence");
    // A missing key, a value of another type and an unknown name all end in the same message.
    const std::optional<AudienceConfidence> value =
        confidence ? confidenceFromName(*confidence) : std::nullopt;
    if (!value)
        fail(QStringLiteral("The authorship confidence value is invalid."));
    a.confidence = *value;
    a.explanation = requiredText(json, "explanation");
    return a;
}

Json AiAuthorshipAssessment::toJson() const
{
    return Json{{"human_likelihood", humanLikelihood},
                {"ai_assisted_likelihood", aiAssistedLikelihood},
                {"confidence", nameOf(confidence)},
                {"explanation", utf8(explanation)}};
}

AiAudienceReportData AiAudienceReportData::fromJson(const Json &json)
{
    AiAudienceReportData r;
    r.summary = requiredText(json, "summary");

    if (const Json *assessment = member(json, "authorship_assessment"); assessment && !assessment->is_null()) {
        if (!assessment->is_object())
            fail(QStringLiteral("The authorship assessment is invalid."));
        r.authorshipAssessment = AiAuthorshipAssessment::fromJson(*assessment);
    }

    // Missing or null dimensions leave the list empty, whereas the five lists read further down
    // must be present as arrays, even if empty.
    if (const Json *dimensions = member(json, "dimensions"); dimensions && !dimensions->is_null()) {
        if (!dimensions->is_array())
            fail(QStringLiteral("The AI analysis dimensions are invalid."));
        const size_t count = std::min(dimensions->size(), maxDimensions);
        for (size_t i = 0; i < count; ++i) {
            const Json &item = (*dimensions)[i];
            if (!item.is_object())
                fail(QStringLiteral("The AI analysis dimensions are invalid."));
            r.dimensions.push_back(AiAnalysisDimension::fromJson(item));
        }
    }

    r.primaryAudience = requiredList<AudienceSegment>(json, "primary_audience", maxSegments);
    r.secondaryAudience = requiredList<AudienceSegment>(json, "secondary_audience", maxSegments);
    r.strengths = requiredList<AudienceInsight>(json, "strengths", maxInsights);
    r.risks = requiredList<AudienceInsight>(json, "risks", maxInsights);
    r.recommendations = requiredList<AudienceInsight>(json, "recommendations", maxInsights);
    r.positioning = requiredText(json, "positioning");
    return r;
}

Json AiAudienceReportData::toJson() const
{
    Json json;
    json["summary"] = utf8(summary);
    // Wrapping nullptr in Json gives both branches one type, and the key is written even without
    // an assessment.
    json["authorship_assessment"] = authorshipAssessment ? authorshipAssessment->toJson() : Json(nullptr);
    json["dimensions"] = listJson(dimensions);
    json["primary_audience"] = listJson(primaryAudience);
    json["secondary_audience"] = listJson(secondaryAudience);
    json["strengths"] = listJson(strengths);
    json["risks"] = listJson(risks);
    json["recommendations"] = listJson(recommendations);
    json["positioning"] = utf8(positioning);
    return json;
}

} // namespace zembra
