#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QMimeData;

namespace zembra {

// A book node or planning item before its card exists on a board: what the
// project items panel drags onto the canvas.
struct IdeaMapReference
{
    IdeaMapCardKind kind = IdeaMapCardKind::bookNode;
    qint64 referenceId = 0;
    QString title;
    QString body;
    qint64 colorValue = kDefaultIdeaMapCardColor;
    QString icon;

    bool operator==(const IdeaMapReference &) const = default;
};

// What a card for a node or a planning item starts with: its title, summary,
// the colour of its type and the icon of its type.
IdeaMapReference ideaMapReferenceForNode(const BookNode &node);
IdeaMapReference ideaMapReferenceForPlanningItem(const PlanningItem &item);

// The drag between the project items panel and the canvas carries one
// reference as a small JSON object under this MIME type.
inline constexpr const char *kIdeaMapReferenceMimeType = "application/x-zembra-idea-map-reference";

QByteArray encodeIdeaMapReference(const IdeaMapReference &reference);
// None for anything that is not a well-formed reference to a node or item.
std::optional<IdeaMapReference> decodeIdeaMapReference(const QByteArray &bytes);

// A drag payload for the reference, and the reference a drop carries.
QMimeData *ideaMapReferenceMimeData(const IdeaMapReference &reference);
std::optional<IdeaMapReference> ideaMapReferenceFrom(const QMimeData *mime);

} // namespace zembra
