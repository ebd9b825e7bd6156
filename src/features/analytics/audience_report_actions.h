#pragma once

#include "data/analytics/ai_audience_report_export_service.h"
#include "data/analytics/ai_audience_report_repository.h"

#include <QString>

#include <optional>

namespace zembra {

class ProjectAudienceReportRepository;

// What the author can do with a stored AI report besides reading it: keep it
// (or one insight of it) as a note in the book, and export it. Headings and
// labels are written in the interface language in force; texts of the
// report as stored.
namespace audience_report_actions {

// The stored text of a note holding the whole report.
QString reportNoteContent(const AiAudienceReport &report);
// The whole report as a note under its scope (at the top level for the whole
// book); answers the note's id.
qint64 createReportNote(ProjectAudienceReportRepository &store, const AiAudienceReport &report);
// A working note from an insight, as the last child of the section it names;
// none (and nothing written) when it names no section.
std::optional<qint64> createInsightNote(ProjectAudienceReportRepository &store, const AiAudienceReport &report,
                                        const AudienceInsight &insight);

// Every label of an exported report, translated.
AiAudienceReportExportLabels exportLabels();
// Builds the file, asks where to save it and writes it there (the PDF is then
// opened); the saved path, or none when the author cancelled.
std::optional<QString> exportMarkdown(const AiAudienceReportExportService &exporter, const AiAudienceReport &report,
                                      bool stale);
std::optional<QString> exportPdf(const AiAudienceReportExportService &exporter, const AiAudienceReport &report,
                                 bool stale);

} // namespace audience_report_actions

} // namespace zembra
