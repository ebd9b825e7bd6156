/*
 * Builds the framed box once, inside the constructor: a heading row with an icon button, then a
 * row of chips worked out from the relationships passed in. The arguments are read only during
 * construction and none is kept, so a changed list needs a new strip. The strip stores nothing
 * itself; a press on the button only emits manageRequested() and leaves the work to whoever is
 * connected.
 */
#include "features/planning/character_relationships_strip.h"

#include "features/planning/planning_item_texts.h"
#include "features/planning/planning_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {

CharacterRelationshipsStrip::CharacterRelationshipsStrip(const PlanningItem &character,
                                                         const std::vector<CharacterRelationship> &relationships,
                                                         const std::vector<PlanningItem> &characters, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("characterRelationshipsStrip"));
    // The selector holds the object name set above, so the border stays on this frame and off
    // frames inside it. The two names must change together.
    followTheme(this, [this]() {
        setStyleSheet(QStringLiteral("QFrame#characterRelationshipsStrip { border: 1px solid %1; border-radius: 12px; }")
                          .arg(ThemeScope::instance().theme().color(ColorRole::outlineVariant).name()));
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding / 2, padding / 2, padding);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    auto *heading = new LocalizedText(QStringLiteral("Relationships"));
    applyTextStyle(heading, AppTextStyle::titleSmall);
    header->addWidget(heading, 1);
    auto *manage = new IconButton(QStringLiteral("hub"), QStringLiteral("Manage relationships"),
                                  [this] { emit manageRequested(); });
    manage->setObjectName(QStringLiteral("manageRelationships"));
    header->addWidget(manage);
    column->addLayout(header);
    std::vector<PlanningChipText> chips;
    for (const CharacterRelationship &relationship : relationships) {
        // A character that characterName() does not find is shown as "Unknown". With the name
        // "Anna" and the label "rivals" the chip reads "Anna · rivals".
        const QString other = characterName(characters, otherCharacterId(relationship, character.id))
                                  .value_or(uiText(QStringLiteral("Unknown")));
        chips.push_back({QStringLiteral("people"), other + QStringLiteral(" · ") + relationship.label});
    }
    // The text for an empty list goes along with the chips, so no relationships needs no branch
    // here.
    column->addWidget(planningChips(std::move(chips), QStringLiteral("characterRelationshipChips"),
                                    uiKey("No relationships yet"), QStringLiteral("characterRelationshipsNone")));
}

} // namespace zembra
