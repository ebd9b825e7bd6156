#pragma once

#include "data/analytics/book_analytics_records.h"

#include <QString>

#include <functional>
#include <memory>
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

// A report page made a part at a time: the page comes first, without its
// content, and each part adds the next piece of it (a row of cards, a
// panel, a list), so that the workspace can spread a page over several
// turns of the event loop. Running every part in order gives the page the
// functions above build at once. The parts use the page and the report:
// they must not run once the page is gone.
struct PageParts
{
    QWidget *page = nullptr;
    std::vector<std::function<void()>> parts;
};

enum class Page { overview, text, structure, story, findings };

PageParts pageParts(Page page, std::shared_ptr<const BookAnalyticsReport> report, OpenNode openNode);

// The object name of the metric card with this label; the card carries its
// shown value and caption as the properties "value" and "caption".
QString metricCardName(const QString &label);

} // namespace analytics_pages

} // namespace zembra
