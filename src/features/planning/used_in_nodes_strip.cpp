#include "features/planning/used_in_nodes_strip.h"

#include "features/planning/planning_widgets.h"
#include "features/structure/book_node_status_style.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QVBoxLayout>

namespace zembra {

UsedInNodesStrip::UsedInNodesStrip(const std::vector<BookNode> &nodes, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("usedInNodesStrip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new LocalizedText(QStringLiteral("Used in"));
    applyTextStyle(heading, AppTextStyle::titleSmall);
    column->addWidget(heading);
    if (nodes.empty()) {
        auto *none = new LocalizedText(QStringLiteral("Not linked to structure yet"));
        none->setObjectName(QStringLiteral("usedInNodesNone"));
        applyTextStyle(none, AppTextStyle::bodySmall);
        setThemeForeground(none, ColorRole::onSurfaceVariant);
        column->addWidget(none);
        return;
    }
    auto *chips = new QWidget;
    auto *flow = new ChipFlowLayout(chipGap, chips);
    for (const BookNode &node : nodes) {
        auto *chip = new PlanningChip(bookNodeTypeIcon(node.nodeType), node.title);
        chip->setObjectName(QStringLiteral("usedInNodeChip"));
        flow->addWidget(chip);
    }
    column->addWidget(chips);
}

} // namespace zembra
