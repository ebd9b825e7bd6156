/*
 * Works out the texts, the icon name and the member positions that the collection views display,
 * from the values passed in and without keeping state between calls.
 */
#include "features/collections/collection_labels.h"

#include "data/text/manuscript_markers.h"
#include "data/util/ecma_whitespace.h"
#include "session/book_node_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/number_text.h"

#include <QSet>

namespace zembra {

namespace collection_look {

QString kindIcon(ProjectCollectionKind kind)
{
    return kind == ProjectCollectionKind::savedSearch ? QStringLiteral("saved_search") : QStringLiteral("bookmark");
}

// The entry count matters only for a manual collection. For a saved search, first does two jobs:
// it keeps the separator off the front and, if still true at the end, shows that there was no
// filter.
UiText summary(const ProjectCollection &collection, int loadedEntries)
{
    static const QString separator = QStringLiteral(" | ");
    if (collection.kind == ProjectCollectionKind::manual)
        return UiText(uiKey("Manual collection")) + separator + formatGroupedInteger(qint64(loadedEntries));
    UiText line;
    bool first = true;
    auto add = [&](const UiText &part) {
        if (!first)
            line = line + separator;
        line = line + part;
        first = false;
    };
    if (!collection.queryText.isEmpty())
        add(UiText::verbatim(QLatin1Char('"') + collection.queryText + QLatin1Char('"')));
    if (collection.nodeStatus)
        add(UiText(bookNodeStatusLabel(*collection.nodeStatus)));
    if (collection.nodeType)
        add(UiText(nodeTypeLabel(*collection.nodeType)));
    return first ? UiText(uiKey("All text sections")) : line;
}

QString previewLine(const QString &storedPreview)
{
    // The program's own markers (a paragraph's alignment, a colour) are not
    // text the author wrote: the preview leaves them out.
    const QString text = withoutFormatMarkers(storedPreview);
    QString line;
    line.reserve(text.size());
    // A space is written only when the next visible character arrives and the line has begun, so
    // blanks at either end vanish: "  a \n b " becomes "a b".
    bool inSpace = false;
    for (const QChar c : text) {
        if (ecma::isWhiteSpace(c)) {
            inSpace = true;
            continue;
        }
        if (inSpace && !line.isEmpty())
            line += QLatin1Char(' ');
        inSpace = false;
        line += c;
    }
    return line;
}

} // namespace collection_look

// Members 3, 1, 2 with nodes 1 to 4 and 1, 3, 4 chosen give 3, 1, 4. taken drops repeated ids and
// keeps the second pass from adding current members again.
std::vector<qint64> chosenMemberOrder(const std::vector<qint64> &currentMembers, const std::vector<BookNode> &nodes,
                                      const std::set<qint64> &chosen)
{
    std::vector<qint64> order;
    QSet<qint64> taken;
    for (const qint64 id : currentMembers) {
        if (chosen.contains(id) && !taken.contains(id)) {
            order.push_back(id);
            taken.insert(id);
        }
    }
    for (const BookNode &node : nodes) {
        if (chosen.contains(node.id) && !taken.contains(node.id)) {
            order.push_back(node.id);
            taken.insert(node.id);
        }
    }
    return order;
}

// Taking the entry out shifts later gaps down by one: from row 1, gap 3 becomes 2 and gap 0 stays
// 0.
int positionAfterDrop(int oldPosition, int dropGap)
{
    return dropGap > oldPosition ? dropGap - 1 : dropGap;
}

} // namespace zembra
