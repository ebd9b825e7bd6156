/*
 * Decides how a card or group is coloured, labelled and counted as shown, from the arguments alone
 * and with no state kept between calls. A card that refers to a book node or planning item is
 * looked up in IdeaMapReferences first, and the card's own title and text step in when that finds
 * nothing. visibleCards brings the parts together: it drops cards centred in a collapsed group,
 * applies the filter, and then searches the resolved texts, so a search finds what the card
 * displays and not what its record stores.
 */
#include "features/idea_map/idea_map_card_rules.h"

#include "theme/app_theme.h"
#include "theme/book_node_style.h"
#include "theme/color_scheme.h"

#include <array>

namespace zembra {

// The records are copied, so the result does not follow later changes to the two vectors. emplace
// keeps the first record when an id occurs twice.
IdeaMapReferences IdeaMapReferences::from(const std::vector<BookNode> &nodes, const std::vector<PlanningItem> &items)
{
    IdeaMapReferences references;
    for (const BookNode &node : nodes)
        references.nodes.emplace(node.id, node);
    for (const PlanningItem &item : items)
        references.planningItems.emplace(item.id, item);
    return references;
}

namespace idea_map_rules {

namespace {

// The pointer leads into the map of references and is good while that map lives unchanged. It is
// null for another kind of card, a card without an id, or an id that the map no longer holds, and
// callers then use their fallback.
const BookNode *nodeOf(const IdeaMapCard &card, const IdeaMapReferences &references)
{
    if (card.kind != IdeaMapCardKind::bookNode || !card.bookNodeId)
        return nullptr;
    const auto found = references.nodes.find(*card.bookNodeId);
    return found == references.nodes.end() ? nullptr : &found->second;
}

const PlanningItem *itemOf(const IdeaMapCard &card, const IdeaMapReferences &references)
{
    if (card.kind != IdeaMapCardKind::planningItem || !card.planningItemId)
        return nullptr;
    const auto found = references.planningItems.find(*card.planningItemId);
    return found == references.planningItems.end() ? nullptr : &found->second;
}

bool admitted(const IdeaMapCard &card, IdeaMapFilter filter)
{
    switch (filter) {
    case IdeaMapFilter::all:
        return true;
    case IdeaMapFilter::notes:
        // A note with an image is left out here and appears under images instead, where a card of
        // any kind passes as long as it has an image.
        return card.kind == IdeaMapCardKind::note && !card.imageId;
    case IdeaMapFilter::structure:
        return card.kind == IdeaMapCardKind::bookNode;
    case IdeaMapFilter::planning:
        return card.kind == IdeaMapCardKind::planningItem;
    case IdeaMapFilter::images:
        return card.imageId.has_value();
    }
    return true;
}

} // namespace

QColor argbColor(qint64 argb)
{
    // The mask keeps the low 32 bits, so a negative number works too: -1 becomes 0xFFFFFFFF,
    // opaque white. fromRgba keeps the alpha, which the QColor(QRgb) constructor would drop.
    return QColor::fromRgba(QRgb(quint32(argb & 0xFFFFFFFF)));
}

qint64 argbValue(const QColor &color)
{
    return qint64(color.rgba());
}

QColor readableForeground(const QColor &color)
{
    // Rebuilding the colour from rgb() drops its alpha, so the contrast is measured against the
    // full colour.
    const QColor opaque = QColor(color.rgb());
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(opaque, black) >= contrastRatio(opaque, white) ? black : white;
}

QColor selectionColor(const QColor &color, const ColorScheme &scheme, bool preferTertiary)
{
    const QColor opaque = QColor(color.rgb());
    const QColor primary = scheme.color(ColorRole::primary);
    const QColor secondary = scheme.color(ColorRole::secondary);
    // A scheme without a tertiary colour offers secondary twice, which does no harm because an
    // equal ratio never replaces the best one below.
    const QColor tertiary = scheme.color(ColorRole::tertiary).isValid() ? scheme.color(ColorRole::tertiary) : secondary;
    const std::array<QColor, 3> candidates = preferTertiary ? std::array{tertiary, primary, secondary}
                                                            : std::array{primary, secondary, tertiary};
    QColor best = candidates[0];
    double bestRatio = contrastRatio(opaque, best);
    // The comparison is strict, so the earlier candidate wins a tie. The order chosen by
    // preferTertiary therefore matters between equal ratios and nowhere else.
    for (size_t i = 1; i < candidates.size(); ++i) {
        const double ratio = contrastRatio(opaque, candidates[i]);
        if (ratio > bestRatio) {
            best = candidates[i];
            bestRatio = ratio;
        }
    }
    // With ratios of 2.1, 2.8 and 1.5 the best is 2.8, still under 3, so black or white is used
    // instead.
    return bestRatio >= 3 ? best : readableForeground(color);
}

QColor tintOver(const QColor &color, double opacity, const QColor &surface)
{
    return compositeOver(QColor(color.rgb()), opacity, surface);
}

QString cardTitle(const IdeaMapCard &card, const IdeaMapReferences &references)
{
    if (const BookNode *node = nodeOf(card, references))
        return node->title;
    if (const PlanningItem *item = itemOf(card, references))
        return item->name;
    return card.title;
}

QString cardBody(const IdeaMapCard &card, const IdeaMapReferences &references)
{
    // A node without a summary falls through both tests, since itemOf answers null for a book node
    // card, and the card's own text is shown.
    if (const BookNode *node = nodeOf(card, references); node && node->summary)
        return *node->summary;
    if (const PlanningItem *item = itemOf(card, references); item && item->summary)
        return *item->summary;
    return card.body;
}

QString cardIcon(const IdeaMapCard &card, const IdeaMapReferences &references)
{
    switch (card.kind) {
    case IdeaMapCardKind::note:
        return QStringLiteral("sticky_note_2");
    case IdeaMapCardKind::planningItem: {
        const PlanningItem *item = itemOf(card, references);
        // A missing item is treated as a planning note and gets the lightbulb, not the sticky note
        // of a plain note card.
        switch (item ? item->type : PlanningItemType::note) {
        case PlanningItemType::character:
            return QStringLiteral("person");
        case PlanningItemType::location:
            return QStringLiteral("place");
        case PlanningItemType::plotThread:
            return QStringLiteral("timeline");
        case PlanningItemType::note:
            return QStringLiteral("lightbulb");
        }
        break;
    }
    case IdeaMapCardKind::bookNode: {
        const BookNode *node = nodeOf(card, references);
        return nodeTypeIcon(node ? node->nodeType : BookNodeType::chapter, BookNodeIconSet::ideaMap);
    }
    }
    return QStringLiteral("sticky_note_2");
}

QPointF cardCentre(const IdeaMapCard &card)
{
    return {card.x + card.width / 2, card.y + card.height / 2};
}

bool groupContains(const IdeaMapGroup &group, const IdeaMapCard &card)
{
    // The centre alone decides: a card at x 100 with width 200 has its centre at 200 and so
    // belongs, on that axis, to a group starting at 200, though half of it lies outside. Where
    // groups overlap, a card can belong to several.
    const QPointF c = cardCentre(card);
    return group.x <= c.x() && c.x() <= group.x + group.width && group.y <= c.y() && c.y() <= group.y + group.height;
}

std::vector<qint64> cardsInGroup(const IdeaMapGroup &group, const std::vector<IdeaMapCard> &cards)
{
    std::vector<qint64> ids;
    for (const IdeaMapCard &card : cards) {
        if (groupContains(group, card))
            ids.push_back(card.id);
    }
    return ids;
}

namespace {

// Whether a card's title and text, read as one ("title text"), hold the
// query, ignoring case. The texts are searched where they lie: a card's text
// may be megabytes long, and copying it for every card at every keystroke
// would stall the window.
bool holdsQuery(const QString &title, const QString &body, const QString &query)
{
    if (title.contains(query, Qt::CaseInsensitive) || body.contains(query, Qt::CaseInsensitive))
        return true;
    // A match across the space between title and text.
    const qsizetype reach = query.size() - 1;
    // A match across the space takes at most size - 1 characters from either side. For "red fox"
    // that is 6, so "The big red" and "fox runs" give "ig red fox ru", which holds the query. An
    // empty query has already matched above, so reach is never negative.
    const QString seam = title.right(reach) + QLatin1Char(' ') + body.left(reach);
    return seam.contains(query, Qt::CaseInsensitive);
}

} // namespace

std::vector<IdeaMapCard> visibleCards(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapGroup> &groups,
                                      IdeaMapFilter filter, const QString &searchQuery,
                                      const IdeaMapReferences &references)
{
    // The pointers refer to the caller's groups and are used within this call only.
    std::vector<const IdeaMapGroup *> collapsed;
    for (const IdeaMapGroup &group : groups) {
        if (group.collapsed)
            collapsed.push_back(&group);
    }
    const QString query = searchQuery.toLower();
    std::vector<IdeaMapCard> visible;
    visible.reserve(cards.size());
    for (const IdeaMapCard &card : cards) {
        bool hidden = false;
        for (const IdeaMapGroup *group : collapsed) {
            if (groupContains(*group, card)) {
                hidden = true;
                break;
            }
        }
        // The cheap tests come first, so texts are resolved and searched just for the cards that
        // are left.
        if (hidden || !admitted(card, filter))
            continue;
        if (!query.isEmpty() && !holdsQuery(cardTitle(card, references), cardBody(card, references), query))
            continue;
        visible.push_back(card);
    }
    return visible;
}

} // namespace idea_map_rules

} // namespace zembra
