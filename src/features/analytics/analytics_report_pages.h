#pragma once

#include "data/analytics/book_analytics_records.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace zembra {

// The five report pages of the book analysis. They only read the report;
// a section or finding that belongs to a node opens it through openNode.
namespace analytics_pages {

using OpenNode = std::function<void(qint64 nodeId)>;

QWidget *overview(const BookAnalyticsReport &report);
QWidget *text(const BookAnalyticsReport &report, const OpenNode &openNode);
QWidget *structure(const BookAnalyticsReport &report, const OpenNode &openNode);
QWidget *story(const BookAnalyticsReport &report, const OpenNode &openNode);
QWidget *findings(const std::vector<BookAnalyticsFinding> &findings, const OpenNode &openNode);

// The object name of the metric card with this label; the card carries its
// shown value and caption as the properties "value" and "caption".
QString metricCardName(const QString &label);

} // namespace analytics_pages

} // namespace zembra
