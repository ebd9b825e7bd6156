/*
 * Holds the labels, icons and attribute fields of each kind of planning item, and turns dialog
 * texts into drafts. The field tables set the shared order: `makePlanningDraft` matches them to
 * the dialog's texts by index, and `planningAttributeLabel` searches them by key. The relationship
 * helpers work out who stands at the other end and who can still be joined. No function here keeps
 * state between calls.
 */
#include "features/planning/planning_item_texts.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <array>
#include <set>

namespace zembra {

namespace {

// The keys go into the attribute map, so renaming one would leave values stored under the old key
// without a label. The order of the entries must match the order of the texts given to
// `makePlanningDraft`.
constexpr std::array characterFields{
    PlanningAttributeField{"role", uiKey("Story role"), 1},
    PlanningAttributeField{"age", uiKey("Age"), 1},
    PlanningAttributeField{"appearance", uiKey("Appearance|character"), 2},
    PlanningAttributeField{"motivation", uiKey("Motivation"), 2},
    PlanningAttributeField{"goal", uiKey("Goal"), 2},
    PlanningAttributeField{"conflict", uiKey("Internal / external conflict"), 2},
    PlanningAttributeField{"arc", uiKey("Character arc"), 3},
};

constexpr std::array locationFields{
    PlanningAttributeField{"kind", uiKey("Location type"), 1},
    PlanningAttributeField{"region", uiKey("Region / world"), 1},
    PlanningAttributeField{"atmosphere", uiKey("Atmosphere"), 2},
    PlanningAttributeField{"significance", uiKey("Story significance"), 3},
};

std::optional<QString> trimmedOrNone(const QString &text)
{
    QString trimmed = ecma::trim(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

PlanningKindLook planningKindLook(PlanningItemType type)
{
    switch (type) {
    case PlanningItemType::character:
        return {uiKey("Cast"), uiKey("Character"), uiKey("New character"), "person", uiKey("Name|character")};
    case PlanningItemType::location:
        return {uiKey("Places"), uiKey("Location"), uiKey("New location"), "place", uiKey("Name")};
    case PlanningItemType::plotThread:
        return {uiKey("Plots"), uiKey("Plot thread"), uiKey("New plot thread"), "timeline", uiKey("Name")};
    case PlanningItemType::note:
        break;
    }
    // Notes are handled after the switch, so each path returns a value.
    return {uiKey("Notes"), uiKey("Project note"), uiKey("New project note"), "sticky_note_2",
            uiKey("Name")};
}

// The spans point at constants that live as long as the program, so callers may keep them.
std::span<const PlanningAttributeField> planningAttributeFields(PlanningItemType type)
{
    switch (type) {
    case PlanningItemType::character:
        return characterFields;
    case PlanningItemType::location:
        return locationFields;
    case PlanningItemType::plotThread:
    case PlanningItemType::note:
        break;
    }
    return {};
}

QString planningAttributeLabel(PlanningItemType type, const QString &key)
{
    for (const PlanningAttributeField &field : planningAttributeFields(type)) {
        if (key == QLatin1String(field.key))
            return QString::fromUtf8(field.label);
    }
    return key;
}

std::optional<PlanningDraft> makePlanningDraft(PlanningItemType type, const QString &name, const QString &summary,
                                               const QString &details, const std::vector<QString> &attributeTexts)
{
    PlanningDraft draft;
    draft.type = type;
    draft.name = ecma::trim(name);
    if (draft.name.isEmpty())
        return std::nullopt;
    draft.summary = trimmedOrNone(summary);
    draft.details = trimmedOrNone(details);
    const auto fields = planningAttributeFields(type);
    // Stops at the shorter of the two lists. For a location, the texts "Town", " " and "Fog" give
    // `kind` and `atmosphere`: the blank region is skipped, and `significance` has no text.
    for (size_t i = 0; i < fields.size() && i < attributeTexts.size(); ++i) {
        if (std::optional<QString> value = trimmedOrNone(attributeTexts[i]))
            draft.attributes.emplace_back(QString::fromLatin1(fields[i].key), *value);
    }
    return draft;
}

std::optional<QString> editedPlanningText(const std::optional<QString> &drafted, const std::optional<QString> &stored)
{
    if (drafted)
        return drafted;
    // An empty text and none differ here: a blank draft over a stored "Old" gives the empty text,
    // while over nothing it gives none.
    if (stored && !stored->isEmpty())
        return QString();
    return std::nullopt;
}

qint64 otherCharacterId(const CharacterRelationship &relationship, qint64 characterId)
{
    // An id that is neither of the two yields the first character, so callers pass one that
    // belongs to the relationship.
    return relationship.characterAId == characterId ? relationship.characterBId : relationship.characterAId;
}

std::optional<QString> characterName(const std::vector<PlanningItem> &characters, qint64 id)
{
    const auto found = std::find_if(characters.begin(), characters.end(),
                                    [id](const PlanningItem &item) { return item.id == id; });
    if (found == characters.end())
        return std::nullopt;
    return found->name;
}

std::vector<PlanningItem> relationshipCandidates(const PlanningItem &character,
                                                 const std::vector<PlanningItem> &characters,
                                                 const std::vector<CharacterRelationship> &relationships)
{
    // Expects relationships that involve `character`. For character 1 with pairs 1-2 and 3-1, the
    // set is 2 and 3, so a list of 1 to 4 leaves only 4.
    std::set<qint64> related;
    for (const CharacterRelationship &relationship : relationships)
        related.insert(otherCharacterId(relationship, character.id));
    std::vector<PlanningItem> candidates;
    for (const PlanningItem &other : characters) {
        if (other.id != character.id && !related.contains(other.id))
            candidates.push_back(other);
    }
    return candidates;
}

} // namespace zembra
