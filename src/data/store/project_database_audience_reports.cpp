/*
 * Keeps audience reports as rows of ai_audience_reports and can turn report text into a note among
 * the book's nodes. Reports are handed out as raw rows, so decoding their columns is left to the
 * caller. Creating the note is a separate step that writes no link back to a report.
 */
#include "data/store/project_database.h"

#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

std::vector<SqlRow> ProjectDatabase::listAudienceReportRows()
{
    return sql::queryRows(database(), "SELECT * FROM ai_audience_reports ORDER BY created_at DESC, id DESC");
}

std::optional<SqlRow> ProjectDatabase::getAudienceReportRow(qint64 id)
{
    return sql::queryRow(database(), "SELECT * FROM ai_audience_reports WHERE id = ? LIMIT 1", id);
}

qint64 ProjectDatabase::insertAudienceReport(const AudienceReportRowValues &v)
{
    // Values bind by position, so the sixteen arguments must stay in the order of the column list;
    // created_at comes from the context's clock.
    return sql::insert(database(),
                       "INSERT INTO ai_audience_reports (scope_node_id, scope_title, analysis_kind, document_kind, "
                       "intended_audience, market, source_snapshot_json, source_truncated, source_word_count, "
                       "report_json, model, reasoning_effort, input_tokens, output_tokens, total_tokens, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       v.scopeNodeId, v.scopeTitle, v.analysisKind, v.documentKind, v.intendedAudience, v.market,
                       v.sourceSnapshotJson, v.sourceTruncated, v.sourceWordCount, v.reportJson, v.model,
                       v.reasoningEffort, v.inputTokens, v.outputTokens, v.totalTokens, m_context.now());
}

void ProjectDatabase::deleteAudienceReport(qint64 id)
{
    sql::execute(database(), "DELETE FROM ai_audience_reports WHERE id = ?", id);
}

qint64 ProjectDatabase::createReportNote(const QString &title, std::optional<qint64> parentId, const QString &summary,
                                         const QString &content, const QString &label, const QString &changeNote)
{
    return sql::inTransaction(database(), [&] {
        CreateNodeOptions node;
        node.parentId = parentId;
        node.summary = summary;
        // Keeps the note's words out of getProjectWordCount, which sums only nodes included in the
        // export.
        node.includeInExport = false;
        const qint64 noteId = createNode(title, BookNodeType::note, node);
        CreateVersionOptions version;
        version.changeNote = changeNote;
        version.source = VersionSource::ai;
        // The version refers to the node's id, so createNode has to run first.
        createVersion(content, label, noteId, version);
        return noteId;
    });
}

} // namespace zembra
