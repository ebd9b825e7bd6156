#pragma once

#include "data/util/enum_names.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zembra {

// The nine kinds of AI manuscript analysis, each one request.
enum class AiAnalysisKind {
    basicReview,
    audience,
    engagement,
    structureLogic,
    genreExpectations,
    argumentEvidence,
    publishingPosition,
    storyConsistency,
    authorshipSignals
};

template<> struct EnumNames<AiAnalysisKind> {
    static constexpr const char *typeName = "AiAnalysisKind";
    static constexpr std::array<const char *, 9> names{
        "basicReview",       "audience",           "engagement",       "structureLogic",   "genreExpectations",
        "argumentEvidence",  "publishingPosition", "storyConsistency", "authorshipSignals"};
};

enum class AudienceDocumentKind { fiction, nonfiction, article };

template<> struct EnumNames<AudienceDocumentKind> {
    static constexpr const char *typeName = "AudienceDocumentKind";
    static constexpr std::array<const char *, 3> names{"fiction", "nonfiction", "article"};
};

enum class AudienceConfidence { low, medium, high };

template<> struct EnumNames<AudienceConfidence> {
    static constexpr const char *typeName = "AudienceConfidence";
    static constexpr std::array<const char *, 3> names{"low", "medium", "high"};
};

// The report of an AI analysis as the model returns it and as it is stored.
// Every reader takes a JSON object and checks it strictly (a FormatError with
// a fixed English message names the first field that fails); every writer
// gives the same keys back in the same order.
struct AiAnalysisDimension
{
    QString name;
    int score = 0; // 0..100
    QString details;

    static AiAnalysisDimension fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AiAnalysisDimension &) const = default;
};

struct AudienceSegment
{
    QString name;
    int fit = 0; // 0..100
    QString why;
    QString expectations;
    QString risks;

    static AudienceSegment fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AudienceSegment &) const = default;
};

struct AudienceInsight
{
    QString title;
    QString details;
    AudienceConfidence confidence = AudienceConfidence::low;
    // The manuscript section the insight is about.
    std::optional<qint64> nodeId;
    std::optional<QString> evidence;

    static AudienceInsight fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AudienceInsight &) const = default;
};

// The two likelihoods always add up to 100.
struct AiAuthorshipAssessment
{
    int humanLikelihood = 0;
    int aiAssistedLikelihood = 0;
    AudienceConfidence confidence = AudienceConfidence::low;
    QString explanation;

    static AiAuthorshipAssessment fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AiAuthorshipAssessment &) const = default;
};

struct AiAudienceReportData
{
    // Only the first items of a list are read at all; later ones are
    // neither checked nor kept.
    static constexpr size_t maxDimensions = 10;
    static constexpr size_t maxSegments = 8;
    static constexpr size_t maxInsights = 12;

    QString summary;
    std::optional<AiAuthorshipAssessment> authorshipAssessment;
    std::vector<AiAnalysisDimension> dimensions;
    std::vector<AudienceSegment> primaryAudience;
    std::vector<AudienceSegment> secondaryAudience;
    std::vector<AudienceInsight> strengths;
    std::vector<AudienceInsight> risks;
    std::vector<AudienceInsight> recommendations;
    QString positioning;

    static AiAudienceReportData fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AiAudienceReportData &) const = default;
};

} // namespace zembra
