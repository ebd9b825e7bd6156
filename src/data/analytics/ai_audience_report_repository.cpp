/*
 * Converts finished audience analyses into database rows and back, and compares a stored report
 * with the present manuscript. Saving inserts a row, reads it again and decodes it with the same
 * function that listing uses, so both give a report in the same form. The staleness check builds
 * the source anew and compares it with the snapshot kept at saving. The repository holds
 * references to its two data sources, which must outlive it.
 */
#include "data/analytics/ai_audience_report_repository.h"

#include "data/store/project_database.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <nlohmann/json.hpp>

namespace zembra {

using Json = nlohmann::ordered_json;

AiAudienceReport AiAudienceReport::fromMap(const SqlRow &row)
{
    Json json;
    try {
        json = Json::parse(row.requiredText(u"report_json").toStdString());
    } catch (const Json::parse_error &error) {
        // The parser's exception is turned into the project's own error type because list()
        // catches ZembraError; a raw JSON exception would pass that handler and end the whole
        // listing.
        throw FormatError(QString::fromUtf8(error.what()));
    }
    if (!json.is_object())
        throw FormatError(QStringLiteral("The stored audience report is invalid."));

    AiAudienceReport r;
    r.id = row.requiredInt(u"id");
    r.scopeNodeId = row.optionalInt(u"scope_node_id");
    r.scopeTitle = row.requiredText(u"scope_title");
    // Rows from before the kinds existed are audience reports.
    const std::optional<QString> kind = row.optionalText(u"analysis_kind");
    // Only NULL takes the fallback; a kind name that is present but unknown still raises an error.
    r.analysisKind = kind ? requireEnum<AiAnalysisKind>(*kind) : AiAnalysisKind::audience;
    r.documentKind = requireEnum<AudienceDocumentKind>(row.requiredText(u"document_kind"));
    r.intendedAudience = row.requiredText(u"intended_audience");
    r.market = row.requiredText(u"market");
    r.sourceSnapshotJson = row.requiredText(u"source_snapshot_json");
    r.sourceTruncated = row.flag(u"source_truncated");
    r.sourceWordCount = row.requiredInt(u"source_word_count");
    r.report = AiAudienceReportData::fromJson(json);
    r.model = row.requiredText(u"model");
    r.reasoningEffort = aiReasoningEffortFromStorage(row.optionalText(u"reasoning_effort"));
    r.inputTokens = row.optionalInt(u"input_tokens");
    r.outputTokens = row.optionalInt(u"output_tokens");
    r.totalTokens = row.optionalInt(u"total_tokens");
    r.createdAt = row.requiredInt(u"created_at");
    return r;
}

AiAudienceReportRepository::AiAudienceReportRepository(ProjectAudienceReportRepository &reports,
                                                       ProjectManuscriptRepository &manuscript)
    : m_reports(reports), m_manuscript(manuscript)
{
}

// The one database object serves as both repositories. That conversion needs the full class
// definition, which is why its header is included here while the class header merely declares the
// name.
AiAudienceReportRepository::AiAudienceReportRepository(ProjectDatabase &database)
    : AiAudienceReportRepository(database, database)
{
}

std::vector<AiAudienceReport> AiAudienceReportRepository::list(std::vector<AiAudienceReportReadFailure> *failures)
{
    std::vector<AiAudienceReport> reports;
    // The query runs outside the try block, so its errors reach the caller, while a decoding error
    // costs just the one row.
    for (const SqlRow &row : m_reports.listAudienceReportRows()) {
        try {
            reports.push_back(AiAudienceReport::fromMap(row));
        } catch (const ZembraError &error) {
            // The id is read separately because decoding may have failed before or at that column;
            // a NULL id is reported as 0.
            if (failures)
                failures->push_back(AiAudienceReportReadFailure{row.optionalInt(u"id").value_or(0), error.message()});
        }
    }
    return reports;
}

AiAudienceReport AiAudienceReportRepository::save(AiAnalysisKind analysisKind, AudienceDocumentKind documentKind,
                                                  const QString &intendedAudience, const QString &market,
                                                  const AiAudienceAnalysisResult &result,
                                                  const AiSettings &settings, const AiAudienceSource &source)
{
    AudienceReportRowValues values;
    values.scopeNodeId = source.scopeNodeId;
    values.scopeTitle = source.scopeTitle;
    // The enum names become stored data that fromMap() looks up again, so renaming one would make
    // existing rows unreadable.
    values.analysisKind = enumName(analysisKind);
    values.documentKind = enumName(documentKind);
    values.intendedAudience = ecma::trim(intendedAudience);
    values.market = ecma::trim(market);
    // Stored exactly as received, unlike the trimmed texts around it, because isStale() compares
    // this string character by character.
    values.sourceSnapshotJson = source.sourceSnapshotJson;
    values.sourceTruncated = source.sourceTruncated;
    values.sourceWordCount = source.sourceWordCount;
    values.reportJson = QString::fromStdString(result.report.toJson().dump());
    values.model = ecma::trim(settings.model);
    values.reasoningEffort = storageValue(settings.reasoningEffort);
    values.inputTokens = result.inputTokens;
    values.outputTokens = result.outputTokens;
    values.totalTokens = result.totalTokens;
    // No creation time is set in the values. The id and the time in the returned report come from
    // the row read back below.
    const qint64 id = m_reports.insertAudienceReport(values);
    const std::optional<SqlRow> row = m_reports.getAudienceReportRow(id);
    if (!row)
        throw StateError(QStringLiteral("The saved audience report could not be read back."));
    return AiAudienceReport::fromMap(*row);
}

void AiAudienceReportRepository::deleteReport(qint64 id)
{
    m_reports.deleteAudienceReport(id);
}

bool AiAudienceReportRepository::isStale(const AiAudienceReport &report)
{
    try {
        // An empty scope id asks for the source of the whole book. Any difference in the snapshot
        // string, however small, makes the report stale.
        const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(m_manuscript, report.scopeNodeId);
        return source.sourceSnapshotJson != report.sourceSnapshotJson;
    } catch (const StateError &) {
        // The scope is gone, is now a folder or a note, or has no text.
        return true;
    }
}

} // namespace zembra
