#pragma once

#include "data/ai/ai_settings.h"
#include "data/analytics/ai_audience_analysis_service.h"
#include "data/analytics/ai_audience_report_data.h"
#include "data/store/repositories/project_audience_report_repository.h"
#include "data/store/repositories/project_manuscript_repository.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

class ProjectDatabase;

// One stored AI analysis report (a row of `ai_audience_reports`).
struct AiAudienceReport
{
    qint64 id = 0;
    // Absent for the whole book, and once the scope node was deleted for good.
    std::optional<qint64> scopeNodeId;
    QString scopeTitle;
    AiAnalysisKind analysisKind = AiAnalysisKind::audience;
    AudienceDocumentKind documentKind = AudienceDocumentKind::fiction;
    QString intendedAudience;
    QString market;
    QString sourceSnapshotJson;
    bool sourceTruncated = false;
    qint64 sourceWordCount = 0;
    AiAudienceReportData report;
    QString model;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> totalTokens;
    // Milliseconds since the epoch; shown in local time.
    qint64 createdAt = 0;

    // Decodes the report JSON first ("The stored audience report is invalid."
    // when it is no JSON object, the decoder's error when it is no JSON),
    // then reads the columns; a required column that is NULL or of another
    // type, or an unknown kind name, raises an ArgumentError.
    static AiAudienceReport fromMap(const SqlRow &row);
    bool operator==(const AiAudienceReport &) const = default;
};

// A stored row that could not be read as a report.
struct AiAudienceReportReadFailure
{
    qint64 id = 0;
    QString message;

    bool operator==(const AiAudienceReportReadFailure &) const = default;
};

// Keeps every completed audience analysis in the project file, reads the
// reports back and tells whether a report still matches the manuscript.
// Reports are written once and never changed.
class AiAudienceReportRepository
{
public:
    AiAudienceReportRepository(ProjectAudienceReportRepository &reports, ProjectManuscriptRepository &manuscript);
    explicit AiAudienceReportRepository(ProjectDatabase &database);

    // Every report, newest first. A row that cannot be read is left out so
    // that the others stay available; it is described in `failures` when
    // given. Errors of the database pass to the caller.
    std::vector<AiAudienceReport> list(std::vector<AiAudienceReportReadFailure> *failures = nullptr);
    // Stores one result with the time of saving and answers it as a later
    // list shows it.
    AiAudienceReport save(AiAnalysisKind analysisKind, AudienceDocumentKind documentKind,
                          const QString &intendedAudience, const QString &market,
                          const AiAudienceAnalysisResult &result, const AiSettings &settings,
                          const AiAudienceSource &source);
    // An unknown id deletes nothing.
    void deleteReport(qint64 id);
    // True when the present manuscript of the report's scope no longer gives
    // the stored snapshot, or the scope is gone, cannot be analysed or has no
    // text any more. Database errors pass to the caller.
    bool isStale(const AiAudienceReport &report);

private:
    ProjectAudienceReportRepository &m_reports;
    ProjectManuscriptRepository &m_manuscript;
};

} // namespace zembra
