#pragma once

#include "data/records/planning_records.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace zembra {

// How one kind of planning item is named and drawn: the pane's English title,
// the English label of one item and the Material icon.
struct PlanningKindLook
{
    const char *paneTitle;
    const char *itemLabel;
    // The title of the dialog that creates one.
    const char *newItemTitle;
    const char *icon;
    // The draft dialog's label of the name field: a person's name is not a
    // thing's title in Russian.
    const char *nameLabel;
};

PlanningKindLook planningKindLook(PlanningItemType type);

// One attribute field of a kind of item: the key in the stored attribute map,
// the English label and how many lines the draft dialog gives it.
struct PlanningAttributeField
{
    const char *key;
    const char *label;
    int lines;
};

// The attribute fields of a kind, in the order the dialog shows them (plot
// threads and notes have none).
std::span<const PlanningAttributeField> planningAttributeFields(PlanningItemType type);
// The English label of an attribute key, or the key itself when the kind has
// no field of that key.
QString planningAttributeLabel(PlanningItemType type, const QString &key);

// What the draft dialog answers: the name trimmed and never empty, the
// summary and details trimmed or none when blank, and the non-blank attribute
// values trimmed, in the order of the kind's fields.
struct PlanningDraft
{
    PlanningItemType type = PlanningItemType::character;
    QString name;
    std::optional<QString> summary;
    std::optional<QString> details;
    StringMap attributes;

    bool operator==(const PlanningDraft &) const = default;
};

// Builds the draft from the dialog's texts (one per attribute field, in field
// order); none when the name is blank.
std::optional<PlanningDraft> makePlanningDraft(PlanningItemType type, const QString &name, const QString &summary,
                                               const QString &details, const std::vector<QString> &attributeTexts);

// The summary or details to store when an item is edited: the draft's text,
// or the empty text when the author emptied a stored one (the store keeps the
// stored text when given none), or none when there was nothing to clear.
std::optional<QString> editedPlanningText(const std::optional<QString> &drafted, const std::optional<QString> &stored);

// What the relationship dialog answers: the other character, the trimmed
// label (never empty) and the trimmed details or none.
struct RelationshipDraft
{
    qint64 characterId = 0;
    QString label;
    std::optional<QString> details;

    bool operator==(const RelationshipDraft &) const = default;
};

// The characters a new relationship of `character` may join: the others of
// the list, in its order, without those it is already related to. A
// character is never offered a relationship with itself.
std::vector<PlanningItem> relationshipCandidates(const PlanningItem &character,
                                                 const std::vector<PlanningItem> &characters,
                                                 const std::vector<CharacterRelationship> &relationships);
// The id of the other character of a relationship, seen from one of its two.
qint64 otherCharacterId(const CharacterRelationship &relationship, qint64 characterId);
// The name of a character of the list, or none when the id is not in it.
std::optional<QString> characterName(const std::vector<PlanningItem> &characters, qint64 id);

// What the new plot thread dialog answers: the trimmed name (never empty)
// and the trimmed summary or none.
struct PlotThreadDraft
{
    QString name;
    std::optional<QString> summary;

    bool operator==(const PlotThreadDraft &) const = default;
};

} // namespace zembra
