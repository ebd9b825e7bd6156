#pragma once

#include "data/ai/ai_cancellation.h"
#include "data/ai/ai_settings.h"
#include "data/analytics/ai_audience_report_data.h"
#include "data/store/repositories/project_manuscript_repository.h"

#include <QSet>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace zembra {

// The manuscript of one analysis run, read once and shared by every kind of
// the run: the request document sent to the model and a snapshot of what was
// read, against which a stored report is later found outdated.
struct AiAudienceSource
{
    // Absent for the whole book.
    std::optional<qint64> scopeNodeId;
    QString scopeTitle;
    // Compact JSON: the project, the scope and each node with its text
    // (shortened to the shared budget).
    QString sourceJson;
    // Compact JSON: each node's identity, title, summary and current version.
    QString sourceSnapshotJson;
    QSet<qint64> nodeIds;
    // The stored word counts of the scope nodes' current versions.
    qint64 sourceWordCount = 0;
    // The texts together exceed the character budget.
    bool sourceTruncated = false;

    bool operator==(const AiAudienceSource &) const = default;
};

struct AiAudienceAnalysisResult
{
    AiAudienceReportData report;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> totalTokens;

    bool operator==(const AiAudienceAnalysisResult &) const = default;
};

// Sends the text of the whole book, or of one subtree, to the Responses
// service for one kind of analysis and checks the JSON report it returns
// before anything is built from it. Holds no state.
class AiAudienceAnalysisService
{
public:
    // Characters of manuscript text one request may carry, shared by the nodes.
    static constexpr qsizetype sourceCharacterBudget = 100000;
    static constexpr int maxOutputTokens = 8192;

    // Reads the scope (ManuscriptScope rules, hidden nodes left out) and its
    // current texts. Raises StateError "There is no manuscript text to
    // analyze." for an empty scope or one whose texts are all blank, and
    // passes the scope's own state errors on.
    static AiAudienceSource prepareSource(ProjectManuscriptRepository &database,
                                          std::optional<qint64> scopeNodeId = std::nullopt);

    // One request through a fresh client, closed afterwards. The settings
    // already carry this run's model and effort. The client's errors pass
    // through unchanged; an unusable answer is a FormatError. A cancelled
    // token aborts the request under way.
    QCoro::Task<AiAudienceAnalysisResult> analyze(AiSettings settings, AiAnalysisKind analysisKind,
                                                  AudienceDocumentKind documentKind, QString intendedAudience,
                                                  QString languageOrMarket, AiAudienceSource source,
                                                  AiCancellation cancellation = {}) const;

    // The parts of a run that need no network.
    static QString requestInput(AiAnalysisKind analysisKind, AudienceDocumentKind documentKind,
                                const QString &intendedAudience, const QString &languageOrMarket,
                                const AiAudienceSource &source);
    static QString instructions(AiAnalysisKind analysisKind);
    // Decodes and checks the model's answer for the kind; insights may only
    // name nodes of the analysed scope.
    static AiAudienceReportData readAnswer(AiAnalysisKind analysisKind, const QString &answer,
                                           const QSet<qint64> &nodeIds);

    // The text whole when it fits; else its beginning and end around a
    // marker, exactly `limit` characters long (only the beginning for a
    // limit of 40 or less).
    static QString balancedExcerpt(const QString &text, qsizetype limit);
};

} // namespace zembra
