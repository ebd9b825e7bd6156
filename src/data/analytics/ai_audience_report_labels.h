#pragma once

#include "data/analytics/ai_audience_report_data.h"

#include <QString>

namespace zembra {

// The English texts under which the audience analysis shows its kinds and
// values; screens pass them through the translation lookup.
QString label(AiAnalysisKind kind);
QString label(AudienceDocumentKind kind);
QString label(AudienceConfidence confidence);
// The Material icon name of a kind in the report list.
QString iconName(AiAnalysisKind kind);

// The headings of a report's sections, which depend on its kind.
struct AiAudienceReportHeadings
{
    QString strengths;
    QString risks;
    QString recommendations;
    QString positioning;

    static AiAudienceReportHeadings of(AiAnalysisKind kind);
    bool operator==(const AiAudienceReportHeadings &) const = default;
};

// A report's time in local time as day.month.year hour:minute, for example
// 05.03.2025 09:07.
QString formatReportDate(qint64 millisecondsSinceEpoch);

} // namespace zembra
