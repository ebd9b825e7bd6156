/*
 * Builds a heading and, beneath it, one chip for each node passed in, all within the constructor;
 * the nodes are read there and not kept, so a changed list needs a new strip.
 */
#include "features/planning/used_in_nodes_strip.h"

#include "features/planning/planning_widgets.h"
#include "theme/book_node_style.h"
#include "l10n/app_localizations.h"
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
    std::vector<PlanningChipText> chips;
    chips.reserve(nodes.size());
    // Keeps the order of the nodes and drops no duplicates; an empty list leaves chips empty, and
    // planningChips then answers with the "Not linked" line instead.
    for (const BookNode &node : nodes)
        chips.push_back({nodeTypeIcon(node.nodeType), node.title});
    column->addWidget(planningChips(std::move(chips), QStringLiteral("usedInNodeChips"),
                                    uiKey("Not linked to structure yet"), QStringLiteral("usedInNodesNone")));
}

} // namespace zembra
