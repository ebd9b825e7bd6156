/*
 * Stacks a bold label and a selectable value for each attribute of an item, in stored order, on a
 * rounded themed background. The item is read only while the constructor runs, so a changed item
 * needs a new box.
 */
#include "features/planning/planning_attributes.h"

#include "features/planning/planning_item_texts.h"
#include "features/planning/planning_widgets.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QVBoxLayout>

namespace zembra {

PlanningAttributes::PlanningAttributes(const PlanningItem &item, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("planningAttributes"));
    followTheme(this, [this]() {
        setStyleSheet(QStringLiteral("QFrame#planningAttributes { border-radius: 12px; background: %1; }")
                          .arg(ThemeScope::instance().theme().color(ColorRole::surfaceContainerLow).name()));
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    // Counts by index because the divider depends on the position: it follows each value but the
    // last, so three attributes get two dividers and a single one gets none.
    for (size_t i = 0; i < item.attributes.size(); ++i) {
        const auto &[key, value] = item.attributes[i];
        auto *label = new LocalizedText(UiText(planningAttributeLabel(item.type, key)));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        column->addWidget(label);
        // The value is the user's own text, so it is passed verbatim and not as a key to
        // translate.
        auto *text = new LocalizedText(UiText::verbatim(value));
        text->setObjectName(QStringLiteral("planningAttributeValue"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
        if (i + 1 < item.attributes.size())
            column->addWidget(planningDivider(Qt::Horizontal));
    }
}

} // namespace zembra
