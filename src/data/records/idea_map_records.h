/*
 * Holds the plain value types of the idea map: boards, the cards and groups placed on them, and
 * the connections between cards. Cards, groups and connections refer to their board by id rather
 * than by pointer, so records can be copied freely. The fromMap functions build them from rows,
 * and copyWith derives moved or resized copies. The two change structs describe partial updates,
 * with none marking a field that is not given.
 */
#pragma once

#include "data/records/records.h"

#include <QString>
#include <optional>

namespace zembra {

// What an idea map card stands for: a free note, a node of the book or a
// planning item.
enum class IdeaMapCardKind { note, bookNode, planningItem };

// The names stand in the order of the enumerators, so bookNode, value 1, is names[1]; keep both
// lists in step when adding a kind.
template<> struct EnumNames<IdeaMapCardKind> {
    static constexpr const char *typeName = "IdeaMapCardKind";
    static constexpr std::array<const char *, 3> names{"note", "bookNode", "planningItem"};
};

// Colours are 32-bit ARGB values kept as integers.
inline constexpr qint64 kDefaultIdeaMapCardColor = 0xFFFFF4C0;
// The top byte is the alpha: 0x33 is 51 of 255, one fifth opaque, whereas the card colour's 0xFF
// is fully opaque.
inline constexpr qint64 kDefaultIdeaMapGroupColor = 0x334E9F75;
inline constexpr double kDefaultIdeaMapGroupWidth = 620;
inline constexpr double kDefaultIdeaMapGroupHeight = 420;

// IdeaMapGroup::bounds fills this by position, so the fields must stay in the order x, y, width,
// height.
struct RectBounds
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const RectBounds &) const = default;
};

struct IdeaMapBoard
{
    qint64 id = 0;
    QString title;
    bool isDefault = false;

    static IdeaMapBoard fromMap(const SqlRow &row);
    bool operator==(const IdeaMapBoard &) const = default;
};

// The kind and the optional ids are separate fields, so code that fills a card must keep them in
// agreement.
struct IdeaMapCard
{
    qint64 id = 0;
    qint64 boardId = 0;
    IdeaMapCardKind kind = IdeaMapCardKind::note;
    std::optional<qint64> bookNodeId;
    std::optional<qint64> planningItemId;
    std::optional<qint64> imageId;
    double x = 0;
    double y = 0;
    // Unlike a group, a new card has no default size and covers no area until one is set.
    double width = 0;
    double height = 0;
    QString title;
    QString body;
    qint64 colorValue = kDefaultIdeaMapCardColor;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // A copy with the given geometry or colour; everything else is kept.
    IdeaMapCard copyWith(std::optional<double> newX = std::nullopt, std::optional<double> newY = std::nullopt,
                         std::optional<double> newWidth = std::nullopt,
                         std::optional<double> newHeight = std::nullopt,
                         std::optional<qint64> newColorValue = std::nullopt) const;
    static IdeaMapCard fromMap(const SqlRow &row);
    // Compares all fields, with exact doubles and including updatedAt, so two cards that differ
    // only in their times are unequal.
    bool operator==(const IdeaMapCard &) const = default;
};

struct IdeaMapGroup
{
    qint64 id = 0;
    qint64 boardId = 0;
    QString title;
    double x = 0;
    double y = 0;
    double width = kDefaultIdeaMapGroupWidth;
    double height = kDefaultIdeaMapGroupHeight;
    qint64 colorValue = kDefaultIdeaMapGroupColor;
    bool collapsed = false;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // The frame's rectangle, whether collapsed or not.
    RectBounds bounds() const { return {x, y, width, height}; }
    // Takes geometry only; unlike a card's copyWith, it cannot change the colour.
    IdeaMapGroup copyWith(std::optional<double> newX = std::nullopt, std::optional<double> newY = std::nullopt,
                          std::optional<double> newWidth = std::nullopt,
                          std::optional<double> newHeight = std::nullopt) const;
    static IdeaMapGroup fromMap(const SqlRow &row);
    bool operator==(const IdeaMapGroup &) const = default;
};

// The ends are compared in order, so a connection from 1 to 2 differs from one from 2 to 1 even
// when directed is false.
struct IdeaMapConnection
{
    qint64 id = 0;
    qint64 boardId = 0;
    qint64 fromCardId = 0;
    qint64 toCardId = 0;
    bool directed = true;
    QString label;
    qint64 createdAt = 0;

    static IdeaMapConnection fromMap(const SqlRow &row);
    bool operator==(const IdeaMapConnection &) const = default;
};

// The fields of a card that updateIdeaMapCard may change; only the given ones
// are written.
struct IdeaMapCardChanges
{
    std::optional<double> x = std::nullopt;
    std::optional<double> y = std::nullopt;
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    // An empty text counts as given, which sets it apart from none.
    std::optional<QString> title = std::nullopt;
    std::optional<QString> body = std::nullopt;
    std::optional<qint64> colorValue = std::nullopt;
};

// The fields of a group that updateIdeaMapGroup may change.
struct IdeaMapGroupChanges
{
    // All fields start as none, so a caller sets just those it wants changed, such as collapsed
    // alone.
    std::optional<QString> title = std::nullopt;
    std::optional<double> x = std::nullopt;
    std::optional<double> y = std::nullopt;
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<qint64> colorValue = std::nullopt;
    std::optional<bool> collapsed = std::nullopt;
};

} // namespace zembra
