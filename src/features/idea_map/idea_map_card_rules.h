#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"

#include <QColor>
#include <QString>
#include <unordered_map>
#include <vector>

namespace zembra {

class ColorScheme;

// Which cards the toolbar's filter lets through.
enum class IdeaMapFilter { all, notes, structure, planning, images };

// What a card shows of the items it refers to: the book's nodes and the
// project's planning items by id.
struct IdeaMapReferences
{
    std::unordered_map<qint64, BookNode> nodes;
    std::unordered_map<qint64, PlanningItem> planningItems;

    static IdeaMapReferences from(const std::vector<BookNode> &nodes, const std::vector<PlanningItem> &items);
};

// The presentation rules of cards and groups that hold without a widget:
// readable colours on any user-chosen colour, the visible-card rule, the
// resolved title, text and icon of a card, and group membership.
namespace idea_map_rules {

// A stored 32-bit ARGB value as a colour with its four channels.
QColor argbColor(qint64 argb);
// The stored value of a colour.
qint64 argbValue(const QColor &color);

// Black or white, whichever contrasts more with the colour (a tie: black).
QColor readableForeground(const QColor &color);
// The frame colour of a selected card or group: the theme colour that reads
// best on it when that reaches a contrast of 3, else black or white.
QColor selectionColor(const QColor &color, const ColorScheme &scheme, bool preferTertiary = false);

// The colour at an opacity (replacing its alpha) composited over the surface.
QColor tintOver(const QColor &color, double opacity, const QColor &surface);

QString cardTitle(const IdeaMapCard &card, const IdeaMapReferences &references);
QString cardBody(const IdeaMapCard &card, const IdeaMapReferences &references);
// The Material icon name of a card's kind (a reference whose item is gone
// counts as a chapter or a note).
QString cardIcon(const IdeaMapCard &card, const IdeaMapReferences &references);

QPointF cardCentre(const IdeaMapCard &card);
// A card belongs to a group while its centre lies in the group's full frame,
// edges included; membership is never stored.
bool groupContains(const IdeaMapGroup &group, const IdeaMapCard &card);
// The ids of the cards in the group, in card order.
std::vector<qint64> cardsInGroup(const IdeaMapGroup &group, const std::vector<IdeaMapCard> &cards);

// The cards shown, in card order: not inside a collapsed group, let through
// by the filter, and matching the search (already trimmed; empty matches all).
std::vector<IdeaMapCard> visibleCards(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapGroup> &groups,
                                      IdeaMapFilter filter, const QString &searchQuery,
                                      const IdeaMapReferences &references);

} // namespace idea_map_rules

} // namespace zembra
