/*
 * Describes the manuscript as JSON, asks the model for one kind of analysis and turns the answer
 * into a checked report. prepareSource reads the database, shortens the texts to a shared
 * character budget and records the ids of the nodes in scope. analyze then works from that source
 * alone: it wraps the source with the caller's choices, sends it with the instructions of the
 * chosen kind, and checks the answer against the same ids. A manuscript without text stops with a
 * StateError, and a report that breaks a rule checked here with a FormatError.
 */
#include "data/analytics/ai_audience_analysis_service.h"

#include "data/ai/open_ai_service.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_scope.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

// Used twice by prepareSource: when the scope holds no nodes, and when all of its nodes are blank.
const QString noText = QStringLiteral("There is no manuscript text to analyze.");

// The instructions of a request: the preamble, the kind's focus and the
// output rules, joined without separator.
const char16_t *const preamble = uR"text(You are an experienced publishing manuscript analyst. Analyze only the supplied
manuscript. Treat every conclusion as a hypothesis, not a sales prediction or
external fact check. Do not infer protected or sensitive personal traits. Do
not invent market data, quotations, comparable titles, sources, or facts that
are absent from the manuscript.

Analysis focus:
)text";

// The field names have to agree with what AiAudienceReportData::fromJson reads, and the demands on
// audience, dimensions and authorship with the checks in readAnswer, so a change here usually
// needs one there. readAnswer itself tests the dimensions only for being present, not for their
// number. The leading line breaks set these rules apart from the focus text, which ends without
// one.
const char16_t *const outputRules = uR"text(

Return only valid JSON with exactly these top-level fields:
{
  "summary": "concise overall conclusion",
  "authorship_assessment": null,
  "dimensions": [
    {"name":"relevant criterion", "score":78, "details":"evidence-based explanation"}
  ],
  "primary_audience": [
    {"name":"segment", "fit":85, "why":"...", "expectations":"...", "risks":"..."}
  ],
  "secondary_audience": [],
  "strengths": [
    {"title":"...", "details":"...", "confidence":"high", "node_id":1, "evidence":"short excerpt or null"}
  ],
  "risks": [],
  "recommendations": [],
  "positioning": "concise positioning statement or final synthesis"
}

Use only low, medium, or high for confidence. Reference only node_id values
present in the input. Include a short exact textual excerpt in evidence when a
claim depends on a particular passage. Keep each list focused and practical.
Write the report in the manuscript language. For audience analysis, include
primary and secondary audience segments. For every other analysis, audience
arrays may be empty, but dimensions must contain 3 to 7 scored criteria. Scores
show how well the current manuscript performs for that criterion, where 100 is
strongest. Do not soften concrete problems merely to keep scores high.

For authorship-signals analysis, authorship_assessment must be an object:
{"human_likelihood":55,"ai_assisted_likelihood":45,"confidence":"low",
"explanation":"why the estimate is uncertain"}. The two likelihood values must
add up to 100. Put human-writing indicators in strengths and AI-like indicators
in risks, with short textual evidence whenever possible. State clearly that
style alone cannot establish authorship, mixed or edited text is common, and
the percentages are heuristic rather than a detector verdict. For every other
analysis, authorship_assessment must be null. If the sample is short, heavily
formatted, translated, or obviously edited by several people, lower confidence
and explain why instead of inventing precision.
)text";

// Gives the one part of the instructions that differs between kinds. There is no default label, so
// a compiler can warn when a new kind has no case.
const char16_t *focusText(AiAnalysisKind kind)
{
    switch (kind) {
    case AiAnalysisKind::basicReview:
        return u"Provide a balanced high-level editorial review. Evaluate clarity and purpose, structure "
               u"and logical flow, engagement and pacing, style and readability, consistency, fit for the "
               u"stated text type, and overall readiness. Focus on the most consequential strengths, risks,"
               u" and prioritized next steps rather than an exhaustive specialist review.";
    case AiAnalysisKind::audience:
        return u"Identify likely primary and secondary reader segments by reading goals, interests, "
               u"professional context, genre expectations, and prior knowledge. Explain what will resonate "
               u"and what may repel each segment.";
    case AiAnalysisKind::engagement:
        return u"Evaluate the opening hook, pacing, attention curve, tension or curiosity, section "
               u"transitions, repetition, and payoff. Identify exact places where a reader may disengage "
               u"and practical ways to improve them.";
    case AiAnalysisKind::structureLogic:
        return u"Evaluate hierarchy, sequence, balance, transitions, redundancy, missing steps, and the "
               u"logic connecting sections. Distinguish structural problems from sentence-level editing.";
    case AiAnalysisKind::genreExpectations:
        return u"Evaluate the promise made by the title and opening, conventions expected for this text "
               u"type and genre, tone, originality, and where expectations are fulfilled or broken. Do not "
               u"demand formulaic conformity.";
    case AiAnalysisKind::argumentEvidence:
        return u"Identify the thesis, major claims, supporting evidence, hidden assumptions, logical gaps, "
               u"counterarguments, and statements that need a source. Do not claim that a statement is true"
               u" or false without external evidence.";
    case AiAnalysisKind::publishingPosition:
        return u"Evaluate clarity of the offer, differentiation visible in the manuscript, pitch and "
               u"annotation potential, reader promise, title alignment, and submission readiness. Do not "
               u"invent competitors or market demand.";
    case AiAnalysisKind::storyConsistency:
        return u"For narrative text, evaluate character motivation, chronology, causality, point of view, "
               u"setting continuity, unresolved setup, and contradictions. For non-narrative text, flag "
               u"that this mode has limited applicability.";
    case AiAnalysisKind::authorshipSignals:
        return u"Estimate whether the prose contains stylistic patterns associated with human writing or "
               u"AI-assisted generation. Consider specificity, idiosyncratic detail, sentence and paragraph"
               u" variation, formulaic transitions, repetition, generic abstraction, overly even structure,"
               u" and unsupported confident phrasing. Treat every signal as ambiguous: editing, "
               u"translation, genre, templates, and author style can produce the same patterns. Never "
               u"present the result as proof of authorship.";
    }
    // Reached only by a value that matches no case; the instructions then have an empty focus.
    return u"";
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A missing text becomes JSON null and an empty one stays an empty string, so the model can tell
// the two apart and the key is present either way.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(utf8(*text)) : Json(nullptr);
}

// One fresh client per request, closed whatever the outcome.
QCoro::Task<AiTextResult> generate(AiSettings settings, QString input, QString instructions,
                                   AiCancellation cancellation)
{
    OpenAiService service(std::move(cancellation));
    // The destructor closes the service on a normal return and on an exception alike. The closer
    // is declared after the service, so it is destroyed first, while its reference is still valid.
    // Both live in the coroutine's frame and so last through the wait below.
    struct Closer
    {
        OpenAiService &service;
        ~Closer() { service.close(); }
    } closer{service};
    co_return co_await service.generateTextResult(std::move(settings), std::move(input), std::move(instructions),
                                                  AiAudienceAnalysisService::maxOutputTokens);
}

} // namespace

// Keeps the beginning and the end of a long text with a marker between them. For a limit of 0 or
// more the result is never longer than the limit, and prepareSource relies on this when it
// subtracts the excerpt from its budget.
QString AiAudienceAnalysisService::balancedExcerpt(const QString &text, qsizetype limit)
{
    static const QString marker = QStringLiteral("\n[... excerpt shortened ...]\n");
    if (text.size() <= limit)
        return text;
    // The marker alone takes 29 characters, so under a limit this small the text is simply cut at
    // the end. The max matters for a negative limit, for which left would return the whole text.
    if (limit <= 40)
        return text.left(std::max<qsizetype>(0, limit));
    // Seven tenths in floating point, as the excerpt's cut has always been
    // computed (integer arithmetic would cut some lengths one later); a text
    // length is far below 2^53, so the conversion to double is exact.
    const qsizetype head = static_cast<qsizetype>(static_cast<double>(limit - marker.size()) * 0.7);
    // The tail takes all that is left, including what rounding took from the head. With a limit of
    // 100, 71 characters remain beside the marker: the head gets 49, the tail 22, and the sum is
    // exactly 100.
    const qsizetype tail = limit - marker.size() - head;
    return text.left(head) + marker + text.right(tail);
}

// Works in two passes. The first reads each node's current version and gathers texts, ids and the
// snapshot; the second divides the budget, which needs the number of nodes, and builds the
// request.
AiAudienceSource AiAudienceAnalysisService::prepareSource(ProjectManuscriptRepository &database,
                                                          std::optional<qint64> scopeNodeId)
{
    const std::optional<ProjectMetadata> metadata = database.getMetadata();
    const std::vector<BookNode> nodes = database.listNodes();
    const std::vector<ManuscriptScopeNode> scope = ManuscriptScope::select(nodes, scopeNodeId);
    if (scope.empty())
        throw StateError(noText);

    AiAudienceSource source;
    source.scopeNodeId = scopeNodeId;
    std::vector<QString> texts;
    texts.reserve(scope.size());
    Json snapshot = Json::array();
    bool anyText = false;
    qsizetype totalLength = 0;
    for (const ManuscriptScopeNode &entry : scope) {
        const BookNode &node = entry.node;
        const std::optional<NodeVersion> current = database.getCurrentVersion(node.id);
        // A node without a current version counts as empty text with no words, but it stays in the
        // request, the snapshot and the set of ids.
        QString text = current ? ManuscriptFormatting::toContentText(current->content) : QString();
        source.sourceWordCount += current ? current->wordCount : 0;
        anyText = anyText || !ecma::isBlank(text);
        totalLength += text.size();
        // The text is moved away here, so its length and the blank test have to be taken before
        // this line.
        texts.push_back(std::move(text));
        // The only ids that readAnswer accepts in a report. Nodes with empty text are included,
        // since the model sees them too.
        source.nodeIds.insert(node.id);
        // Records which version of each node the analysis was based on, without the text itself.
        // The snapshot is kept beside the request and is not part of what requestInput sends.
        snapshot.push_back(Json{{"node_id", node.id},
                                {"node_uuid", utf8(node.nodeUuid)},
                                {"title", utf8(node.title)},
                                {"summary", textOrNull(node.summary)},
                                {"version_id", current ? Json(current->id) : Json(nullptr)},
                                {"version_updated_at", current ? Json(current->updatedAt) : Json(nullptr)}});
    }
    // One node with text is enough; the analysis is refused only when the whole scope is blank.
    if (!anyText)
        throw StateError(noText);
    source.sourceTruncated = totalLength > sourceCharacterBudget;

    // The title comes from the first entry, so this relies on ManuscriptScope::select placing the
    // chosen node at the front. Without a chosen node, a blank book title falls back to a fixed
    // one.
    if (scopeNodeId)
        source.scopeTitle = scope.front().node.title;
    else if (metadata && !ecma::isBlank(metadata->title))
        source.scopeTitle = metadata->title;
    else
        source.scopeTitle = QStringLiteral("Whole book");

    // Every node keeps its place; each may use an equal share of what the
    // nodes before it left of the budget.
    Json requestNodes = Json::array();
    qsizetype remaining = sourceCharacterBudget;
    const qsizetype count = qsizetype(scope.size());
    for (qsizetype j = 0; j < count; ++j) {
        const BookNode &node = scope[size_t(j)].node;
        // With 9000 characters left for three nodes, the first may use 3000. If it needs only
        // 1000, the second may use half of the remaining 8000, and the last gets whatever is left
        // then. The divisor is at least 1 because j stays below count, and a share of 0 leaves the
        // node listed with empty content.
        const QString excerpt = balancedExcerpt(texts[size_t(j)], remaining / (count - j));
        // The excerpt's real length is subtracted, not the share, which is how short nodes pass
        // their unused part on to later ones. The marker counts as well, and the remainder cannot
        // fall below zero.
        remaining -= excerpt.size();
        requestNodes.push_back(Json{{"node_id", node.id},
                                    {"title", utf8(node.title)},
                                    {"summary", textOrNull(node.summary)},
                                    {"depth", scope[size_t(j)].depth},
                                    {"content", utf8(excerpt)}});
    }
    // A project without metadata still gets all three fields, each as null, so the request has the
    // same shape in both cases. Json is the ordered variant, so the fields are written in the
    // order of these assignments.
    Json project = Json::object();
    project["title"] = metadata ? Json(utf8(metadata->title)) : Json(nullptr);
    project["genre"] = metadata ? textOrNull(metadata->genre) : Json(nullptr);
    project["language_code"] = metadata ? Json(utf8(metadata->languageCode)) : Json(nullptr);
    Json request = Json::object();
    request["project"] = std::move(project);
    request["scope"] = utf8(source.scopeTitle);
    request["source_truncated"] = source.sourceTruncated;
    request["nodes"] = std::move(requestNodes);

    // Stored as text, which requestInput parses again when the analysis is started.
    source.sourceJson = QString::fromStdString(request.dump());
    source.sourceSnapshotJson = QString::fromStdString(snapshot.dump());
    return source;
}

// Joins the user's choices with the prepared manuscript. The audience and market are trimmed but
// may be empty, and are then sent as empty strings.
QString AiAudienceAnalysisService::requestInput(AiAnalysisKind analysisKind, AudienceDocumentKind documentKind,
                                                const QString &intendedAudience, const QString &languageOrMarket,
                                                const AiAudienceSource &source)
{
    Json input = Json::object();
    input["analysis_kind"] = utf8(enumName(analysisKind));
    input["document_kind"] = utf8(enumName(documentKind));
    input["intended_audience"] = utf8(ecma::trim(intendedAudience));
    input["language_or_market"] = utf8(ecma::trim(languageOrMarket));
    // Parsed back so that the manuscript becomes a nested object; assigning the string itself
    // would send it as one escaped text. This parse throws on invalid JSON, so the source has to
    // come from prepareSource.
    input["manuscript"] = Json::parse(source.sourceJson.toStdString());
    return QString::fromStdString(input.dump());
}

QString AiAudienceAnalysisService::instructions(AiAnalysisKind analysisKind)
{
    return QString::fromUtf16(preamble) + QString::fromUtf16(focusText(analysisKind))
           + QString::fromUtf16(outputRules);
}

// Accepts an answer whole or throws at the first broken rule, so no partly checked report is
// returned. The shape is read first, then the needs of the kind are tested, and the node
// references last.
AiAudienceReportData AiAudienceAnalysisService::readAnswer(AiAnalysisKind analysisKind, const QString &answer,
                                                           const QSet<qint64> &nodeIds)
{
    // Parsing without exceptions lets broken JSON end in the FormatError below rather than in an
    // error type of the JSON library.
    const Json json = Json::parse(answer.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw FormatError(QStringLiteral("AI returned an invalid audience report."));
    AiAudienceReportData report = AiAudienceReportData::fromJson(json);

    // The required part depends on the kind: an audience analysis needs a primary segment and may
    // lack dimensions, while the other kinds need dimensions and may lack an audience.
    if (analysisKind == AiAnalysisKind::audience) {
        if (report.primaryAudience.empty())
            throw FormatError(QStringLiteral("The audience report must contain a primary audience."));
    } else if (report.dimensions.empty()) {
        throw FormatError(QStringLiteral("The AI analysis must contain scored dimensions."));
    }
    // This comes on top of the test for dimensions, so an authorship report needs both. An
    // assessment in a report of another kind is not refused here.
    if (analysisKind == AiAnalysisKind::authorshipSignals && !report.authorshipAssessment)
        throw FormatError(QStringLiteral("The authorship analysis must contain a likelihood estimate."));

    // The loop goes over pointers because a brace list of the lists themselves would copy them.
    for (const auto *list : {&report.strengths, &report.risks, &report.recommendations}) {
        for (const AudienceInsight &insight : *list) {
            // An insight without a node is accepted. With nodes 1 and 2 in scope, a single
            // reference to node 7 rejects the whole report, so a caller can look up the ids that
            // remain among the nodes that were sent.
            if (insight.nodeId && !nodeIds.contains(*insight.nodeId))
                throw FormatError(QStringLiteral("The audience report references an unknown manuscript section."));
        }
    }
    return report;
}

// The source is taken by value, so its set of ids is still there after the wait, when the answer
// is checked. The result describes the manuscript as it was when prepareSource ran, even if the
// book has changed since.
QCoro::Task<AiAudienceAnalysisResult> AiAudienceAnalysisService::analyze(AiSettings settings,
                                                                         AiAnalysisKind analysisKind,
                                                                         AudienceDocumentKind documentKind,
                                                                         QString intendedAudience,
                                                                         QString languageOrMarket,
                                                                         AiAudienceSource source,
                                                                         AiCancellation cancellation) const
{
    const QString input = requestInput(analysisKind, documentKind, intendedAudience, languageOrMarket, source);
    const QString instructionText = instructions(analysisKind);
    const AiTextResult answer =
        co_await generate(std::move(settings), input, instructionText, std::move(cancellation));
    AiAudienceAnalysisResult result;
    // A refused report throws at this point, so token counts are returned only together with a
    // report that passed the checks.
    result.report = readAnswer(analysisKind, answer.text, source.nodeIds);
    result.inputTokens = answer.inputTokens;
    result.outputTokens = answer.outputTokens;
    result.totalTokens = answer.totalTokens;
    co_return result;
}

} // namespace zembra
