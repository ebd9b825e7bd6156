#pragma once

#include "data/store/sql_row.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// The columns of a new row of `ai_audience_reports`; the store adds the id
// and the time of saving. The report itself arrives already written as JSON:
// its model belongs to the analytics, which reads the rows back.
struct AudienceReportRowValues
{
    std::optional<qint64> scopeNodeId;
    QString scopeTitle;
    QString analysisKind;
    QString documentKind;
    QString intendedAudience;
    QString market;
    QString sourceSnapshotJson;
    bool sourceTruncated = false;
    qint64 sourceWordCount = 0;
    QString reportJson;
    QString model;
    std::optional<QString> reasoningEffort;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> totalTokens;
};

// The stored AI audience reports, as raw rows. ProjectDatabase implements it;
// the analytics' report repository turns the rows into reports.
class ProjectAudienceReportRepository
{
public:
    virtual ~ProjectAudienceReportRepository() = default;
    // Every row, newest first (creation time, then id, both descending).
    virtual std::vector<SqlRow> listAudienceReportRows() = 0;
    virtual std::optional<SqlRow> getAudienceReportRow(qint64 id) = 0;
    // Inserts one row with the time of saving; answers its id.
    virtual qint64 insertAudienceReport(const AudienceReportRowValues &values) = 0;
    // An unknown id deletes nothing.
    virtual void deleteAudienceReport(qint64 id) = 0;
    // A note made from a report: the node (a note, never exported, the last
    // child of its parent or at the top level) and its first version, of
    // source ai, written together in one transaction. Answers the node's id.
    virtual qint64 createReportNote(const QString &title, std::optional<qint64> parentId, const QString &summary,
                                    const QString &content, const QString &label, const QString &changeNote) = 0;
};

} // namespace zembra
