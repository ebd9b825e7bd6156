/*
 * Lays out one item from top to bottom out of a state passed in once. Parts without data or not
 * meant for the item's kind are left out, while the usage strip and the details box are there for
 * each item. The widget changes no data: buttons and the checkbox only emit signals, and the owner
 * is expected to act on them. The state is not kept, so showing another item or fresh data takes a
 * new widget.
 */
#include "features/planning/planning_details.h"

#include "features/planning/character_relationships_strip.h"
#include "features/planning/planning_attributes.h"
#include "features/planning/planning_item_texts.h"
#include "features/planning/planning_widgets.h"
#include "features/planning/used_in_nodes_strip.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {

PlanningDetails::PlanningDetails(const PlanningDetailsState &state, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planningDetails"));
    const PlanningItem &item = state.item;
    const PlanningKindLook look = planningKindLook(item.type);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(spacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(planningIcon(QString::fromLatin1(look.icon), headerIconSize, ColorRole::primary));
    auto *name = new LocalizedText(UiText::verbatim(item.name));
    name->setObjectName(QStringLiteral("planningDetailsName"));
    // A long name is cut short, so it does not push the three buttons out of the header.
    name->setElided(true);
    applyTextStyle(name, AppTextStyle::headlineSmall);
    // The font is read after the text style has been applied, so bold is added to that style and
    // does not replace it.
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    header->addWidget(name, 1);
    auto *map = new IconButton(QStringLiteral("bubble_chart"), QStringLiteral("Show in idea map"),
                               [this] { emit showOnIdeaMapRequested(); });
    map->setObjectName(QStringLiteral("planningShowInIdeaMap"));
    auto *edit = new IconButton(QStringLiteral("edit"), QStringLiteral("Edit"), [this] { emit editRequested(); });
    edit->setObjectName(QStringLiteral("planningEdit"));
    auto *remove =
        new IconButton(QStringLiteral("delete"), QStringLiteral("Delete"), [this] { emit deleteRequested(); });
    remove->setObjectName(QStringLiteral("planningDelete"));
    header->addWidget(map);
    header->addWidget(edit);
    header->addWidget(remove);
    column->addLayout(header);

    // Without a selected section there is nothing to link to, so no checkbox is made and
    // linkedBox() returns null; callers must check for that.
    if (state.selectedNode) {
        const UiText linkedTo = UiText::withValues(QStringLiteral("Linked to \"{title}\""),
                                                   {{QStringLiteral("title"), state.selectedNode->title}});
        _linked = new QCheckBox(linkedTo.translated());
        _linked->setObjectName(QStringLiteral("planningLinkedTo"));
        // A plain QCheckBox does not translate itself, so its text is set again on a language
        // change. The box is the context object of the connection, which therefore ends with it
        // and never calls into a deleted box. The callback owns a copy of the text with the title
        // filled in.
        connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, _linked,
                [box = _linked, linkedTo] { box->setText(linkedTo.translated()); });
        // The state is set before toggled is connected. In the other order, showing an item that
        // is already linked would emit linkedChanged(true) as if the user had ticked the box.
        _linked->setChecked(state.linked);
        connect(_linked, &QCheckBox::toggled, this, [this](bool on) { emit linkedChanged(on); });
        column->addWidget(_linked);
    }

    auto *label = new LocalizedText(QString::fromUtf8(look.itemLabel));
    label->setObjectName(QStringLiteral("planningDetailsLabel"));
    applyTextStyle(label, AppTextStyle::labelLarge);
    setThemeForeground(label, ColorRole::primary);
    column->addWidget(label);

    column->addWidget(new UsedInNodesStrip(state.usedIn));
    // Relationships are shown for characters alone; for other kinds the lists in the state are
    // ignored. The strip's signal is passed on as this widget's own, so the owner need not know
    // the strip.
    if (item.type == PlanningItemType::character) {
        auto *strip = new CharacterRelationshipsStrip(item, state.relationships, state.characters);
        connect(strip, &CharacterRelationshipsStrip::manageRequested, this,
                &PlanningDetails::manageRelationshipsRequested);
        column->addWidget(strip);
    }
    // A summary that is absent and one that is empty are treated alike: no label is added, and so
    // no gap is left in the column.
    if (item.summary && !item.summary->isEmpty()) {
        auto *summary = new LocalizedText(UiText::verbatim(*item.summary));
        summary->setObjectName(QStringLiteral("planningDetailsSummary"));
        summary->setWordWrap(true);
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        applyTextStyle(summary, AppTextStyle::titleMedium);
        column->addWidget(summary);
    }
    // An empty list would otherwise leave an empty coloured box.
    if (!item.attributes.empty())
        column->addWidget(new PlanningAttributes(item));

    // Tests the optional before the text, so it is dereferenced below only when it holds
    // something. Stored text is shown verbatim; the "No details yet." text is a key to translate
    // and gets the muted colour.
    const bool hasDetails = item.details && !item.details->isEmpty();
    auto *details = new LocalizedText(hasDetails ? UiText::verbatim(*item.details) : UiText("No details yet."));
    details->setObjectName(QStringLiteral("planningDetailsText"));
    details->setWordWrap(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (!hasDetails)
        setThemeForeground(details, ColorRole::onSurfaceVariant);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("planningDetailsBox"));
    // The callback captures the box and not this widget, as the style belongs to the box; the
    // selector must match the object name given to it.
    followTheme(box, [box]() {
        box->setStyleSheet(QStringLiteral("QFrame#planningDetailsBox { border: 1px solid %1; border-radius: 12px; }")
                               .arg(ThemeScope::instance().theme().color(ColorRole::outlineVariant).name()));
    });
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    boxLayout->addWidget(details);
    column->addWidget(box);
    // The stretch takes the height left over, so a short item stays at the top and its parts are
    // not spread apart.
    column->addStretch(1);
}

} // namespace zembra
