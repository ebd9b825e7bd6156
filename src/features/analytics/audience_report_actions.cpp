/*
 * Turns a stored report, or one insight of it, into Markdown notes and hands reports to the export
 * service with translated labels. Both note functions end in the same store call and differ in
 * title, parent node and content. Labels and headings pass through uiText at the moment of the
 * call, while the report's own texts go in unchanged.
 */
#include "features/analytics/audience_report_actions.h"

#include "data/analytics/ai_audience_report_labels.h"
#include "data/store/repositories/project_audience_report_repository.h"
#include "l10n/app_localizations.h"

#include <QStringList>

namespace zembra::audience_report_actions {

namespace {

QString noteLabel()
{
    return uiText(QStringLiteral("AI analysis note"));
}

QString noteChange()
{
    return uiText(QStringLiteral("Created from AI analysis report"));
}

// Appends one "## " section with a blank line before and after its heading. An empty list adds
// nothing, not even the heading. An insight "Pace" with details "Slow start" becomes "- **Pace:**
// Slow start"; its evidence, if present, follows as a list item nested by the two-space indent.
void addInsights(QStringList &lines, const QString &heading, const std::vector<AudienceInsight> &insights)
{
    if (insights.empty())
        return;
    lines << QString() << QStringLiteral("## ") + uiText(heading) << QString();
    for (const AudienceInsight &insight : insights) {
        lines << QStringLiteral("- **") + insight.title + QStringLiteral(":** ") + insight.details;
        if (insight.evidence)
            lines << QStringLiteral("  - ") + uiText(QStringLiteral("Evidence")) + QStringLiteral(": ") +
                         *insight.evidence;
    }
}

QString kindLabel(const AiAudienceReport &report)
{
    return uiText(label(report.analysisKind));
}

} // namespace

// Joins the sections in a fixed order: summary, strengths, risks, recommendations, positioning.
// The middle three vanish when empty, but summary and positioning keep their headings even without
// text. Headings other than the summary's depend on the analysis kind.
QString reportNoteContent(const AiAudienceReport &report)
{
    const AiAudienceReportHeadings headings = AiAudienceReportHeadings::of(report.analysisKind);
    QStringList lines;
    lines << QStringLiteral("## ") + uiText(QStringLiteral("Summary")) << QString() << report.report.summary;
    addInsights(lines, headings.strengths, report.report.strengths);
    addInsights(lines, headings.risks, report.report.risks);
    addInsights(lines, headings.recommendations, report.report.recommendations);
    lines << QString() << QStringLiteral("## ") + uiText(headings.positioning) << QString()
          << report.report.positioning;
    return lines.join(u'\n');
}

qint64 createReportNote(ProjectAudienceReportRepository &store, const AiAudienceReport &report)
{
    const QString title = kindLabel(report) + QStringLiteral(" - ") + uiText(QStringLiteral("AI analysis report"));
    return store.createReportNote(title, report.scopeNodeId, report.report.summary, reportNoteContent(report),
                                  noteLabel(), noteChange());
}

// The note's parent is the insight's own section, not the report's scope, so an insight without a
// section returns before the store is touched.
std::optional<qint64> createInsightNote(ProjectAudienceReportRepository &store, const AiAudienceReport &report,
                                        const AudienceInsight &insight)
{
    if (!insight.nodeId)
        return std::nullopt;
    // Details "Slow start" with evidence "He waited" give three lines: "Slow start", an empty one
    // and "> He waited", a Markdown quote.
    QStringList lines{insight.details};
    if (insight.evidence)
        lines << QString() << QStringLiteral("> ") + *insight.evidence;
    return store.createReportNote(kindLabel(report) + QStringLiteral(": ") + insight.title, insight.nodeId,
                                  insight.details, lines.join(u'\n'), noteLabel(), noteChange());
}

AiAudienceReportExportLabels exportLabels()
{
    AiAudienceReportExportLabels labels = AiAudienceReportExportLabels::english();
    // Each field holds its English text, which serves as the lookup key and is overwritten by the
    // translation. A label added to the struct must be listed here too, or it is exported
    // untranslated.
    for (QString *text :
         {&labels.title, &labels.disclaimer, &labels.authorshipDisclaimer, &labels.created, &labels.scope,
          &labels.analysisType, &labels.textType, &labels.model, &labels.reasoningEffort, &labels.sourceWords,
          &labels.tokenUsage, &labels.status, &labels.currentSnapshot, &labels.outdated, &labels.excerptAnalyzed,
          &labels.summary, &labels.authorshipEstimate, &labels.likelyHuman, &labels.likelyAiAssisted,
          &labels.dimensions, &labels.score, &labels.primaryAudience, &labels.secondaryAudience, &labels.resonates,
          &labels.audienceRisks, &labels.strengths, &labels.risks, &labels.humanSignals, &labels.aiSignals,
          &labels.recommendations, &labels.positioning, &labels.conclusion, &labels.limitationsConclusion,
          &labels.fit, &labels.why, &labels.expects, &labels.risk, &labels.confidence, &labels.sectionId,
          &labels.evidence, &labels.intendedAudience, &labels.languageOrMarket})
        *text = uiText(*text);
    return labels;
}

namespace {

// Handed to the exporter as a function pointer, so that it can translate a confidence level
// wherever it meets one.
QString confidenceLabel(AudienceConfidence confidence)
{
    return uiText(label(confidence));
}

} // namespace

std::optional<QString> exportMarkdown(const AiAudienceReportExportService &exporter, const AiAudienceReport &report,
                                      bool stale)
{
    return exporter.exportMarkdown(kindLabel(report), &confidenceLabel, uiText(label(report.documentKind)),
                                   exportLabels(), uiText(label(report.reasoningEffort)), report, stale);
}

std::optional<QString> exportPdf(const AiAudienceReportExportService &exporter, const AiAudienceReport &report,
                                 bool stale)
{
    return exporter.exportPdf(kindLabel(report), &confidenceLabel, uiText(label(report.documentKind)), exportLabels(),
                              uiText(label(report.reasoningEffort)), report, stale);
}

} // namespace zembra::audience_report_actions
