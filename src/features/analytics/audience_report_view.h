#pragma once

#include "data/analytics/ai_audience_report_repository.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <functional>

namespace zembra {

// What the opened report offers; each is an operation of the AI tab.
struct AudienceReportPreviewActions
{
    std::function<void()> exportPdf;
    std::function<void()> exportMarkdown;
    // True when the report was deleted; the preview then closes.
    std::function<QCoro::Task<bool>()> deleteReport;
    // Called after the preview closed.
    std::function<void(qint64 nodeId)> openSection;
    std::function<void()> addReportNote;
    std::function<void(const AudienceInsight &insight)> createInsightNote;
};

namespace audience_report_view {

// The report laid out section by section in a scrolling column; insights
// that name a section offer a working note and the way to the section.
QWidget *view(const AiAudienceReport &report, bool stale, const std::function<void(qint64)> &openSection,
              const std::function<void(const AudienceInsight &)> &createInsightNote);

// "Input tokens: 12 · Output tokens: -" in the interface language.
QString tokenUsageDetails(const AiAudienceReport &report);

} // namespace audience_report_view

// A stored report over the whole window, with its actions in the bar. It
// shows the report and the staleness found when it was opened; it changes
// nothing itself.
class AudienceReportPreview : public QDialog
{
    Q_OBJECT

public:
    AudienceReportPreview(AiAudienceReport report, bool stale, AudienceReportPreviewActions actions,
                          QWidget *parent = nullptr);

    const AiAudienceReport &report() const { return _report; }
    bool stale() const { return _stale; }

    void deleteReport();
    void openSection(qint64 nodeId);

private:
    QCoro::Task<> runDelete();

    AiAudienceReport _report;
    bool _stale;
    AudienceReportPreviewActions _actions;
};

} // namespace zembra
