/*
 * Turns a book node or planning item into the reference that stands for it until a card exists,
 * and carries that reference through a drag as JSON. The builders copy id, title and summary and
 * pick a colour by type. The encoder and the decoder share the same keys, so one renamed on a
 * single side makes decoding answer none. The mime functions wrap this pair under one format name:
 * a drop goes from payload to bytes to a checked reference, or to nothing.
 */
#include "features/idea_map/idea_map_reference.h"

#include "features/idea_map/idea_map_card_rules.h"

#include <QMimeData>
#include <nlohmann/json.hpp>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char *kBookNode = "bookNode";
constexpr const char *kPlanningItem = "planningItem";

} // namespace

namespace {

// The icon a card of the item would show.
QString iconFor(IdeaMapCardKind kind, qint64 id, IdeaMapReferences references)
{
    // cardIcon works from a card, so a temporary one carries the id in the field that belongs to
    // its kind.
    IdeaMapCard card;
    card.kind = kind;
    (kind == IdeaMapCardKind::bookNode ? card.bookNodeId : card.planningItemId) = id;
    return idea_map_rules::cardIcon(card, references);
}

} // namespace

IdeaMapReference ideaMapReferenceForNode(const BookNode &node)
{
    const qint64 color = node.nodeType == BookNodeType::scene ? 0xFFFFE8CC : 0xFFDCEEF4;
    return {IdeaMapCardKind::bookNode, node.id, node.title, node.summary.value_or(QString()), color,
            iconFor(IdeaMapCardKind::bookNode, node.id, IdeaMapReferences::from({node}, {}))};
}

IdeaMapReference ideaMapReferenceForPlanningItem(const PlanningItem &item)
{
    // An opaque colour such as 0xFFFFF2B8 is above the signed 32-bit range, which is why colours
    // are held as qint64.
    qint64 color = 0xFFFFF2B8;
    switch (item.type) {
    case PlanningItemType::character:
        color = 0xFFDFF2E1;
        break;
    case PlanningItemType::location:
        color = 0xFFE4E0F5;
        break;
    case PlanningItemType::plotThread:
        color = 0xFFFFE1D8;
        break;
    // A note keeps the colour set before the switch.
    case PlanningItemType::note:
        break;
    }
    return {IdeaMapCardKind::planningItem, item.id, item.name, item.summary.value_or(QString()), color,
            iconFor(IdeaMapCardKind::planningItem, item.id, IdeaMapReferences::from({}, {item}))};
}

QByteArray encodeIdeaMapReference(const IdeaMapReference &reference)
{
    Json json;
    json["kind"] = reference.kind == IdeaMapCardKind::planningItem ? kPlanningItem : kBookNode;
    json["referenceId"] = reference.referenceId;
    json["title"] = reference.title.toStdString();
    json["body"] = reference.body.toStdString();
    json["colorValue"] = reference.colorValue;
    json["icon"] = reference.icon.toStdString();
    return QByteArray::fromStdString(json.dump());
}

std::optional<IdeaMapReference> decodeIdeaMapReference(const QByteArray &bytes)
{
    // With exceptions turned off, a failed parse gives a discarded value. That is not an object,
    // so malformed and empty input both stop at the next check.
    const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto text = [&json](const char *key) -> std::optional<QString> {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_string())
            return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    const auto integer = [&json](const char *key) -> std::optional<qint64> {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_number_integer())
            return std::nullopt;
        return found->get<qint64>();
    };
    const auto kind = text("kind");
    const auto id = integer("referenceId");
    const auto title = text("title");
    const auto body = text("body");
    const auto color = integer("colorValue");
    const auto icon = text("icon");
    // All six fields must be present with the right JSON type, though title, body and icon may be
    // empty strings. The id must be positive and the colour must fit in 32 bits: 0xFFFFFFFF
    // passes, 0x100000000 does not.
    if (!kind || !id || !title || !body || !color || !icon || *id <= 0 || *color < 0 || *color > 0xFFFFFFFF)
        return std::nullopt;
    IdeaMapReference reference{IdeaMapCardKind::bookNode, *id, *title, *body, *color, *icon};
    // The kind was preset to bookNode, so any other text has to be refused here or it would pass
    // as a node.
    if (*kind == QLatin1String(kPlanningItem))
        reference.kind = IdeaMapCardKind::planningItem;
    else if (*kind != QLatin1String(kBookNode))
        return std::nullopt;
    return reference;
}

QMimeData *ideaMapReferenceMimeData(const IdeaMapReference &reference)
{
    // Created without an owner: the caller must delete it or hand it to something that takes it
    // over, as QDrag does.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kIdeaMapReferenceMimeType), encodeIdeaMapReference(reference));
    return mime;
}

std::optional<IdeaMapReference> ideaMapReferenceFrom(const QMimeData *mime)
{
    const QString type = QString::fromLatin1(kIdeaMapReferenceMimeType);
    if (!mime || !mime->hasFormat(type))
        return std::nullopt;
    return decodeIdeaMapReference(mime->data(type));
}

} // namespace zembra
