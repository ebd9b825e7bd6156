#pragma once

#include "features/idea_map/idea_map_prompts.h"
#include "features/idea_map/idea_map_reference.h"

#include <QDialog>
#include <optional>
#include <vector>

namespace zembra {

// "Add project item to map": the book's nodes (Structure) and the planning
// items (Planning) that the board does not show yet; a tap answers the item.
class IdeaMapReferenceDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kSize{620, 460};
    static constexpr int kBarWidth = 4;

    IdeaMapReferenceDialog(const std::vector<BookNode> &nodes, const std::vector<PlanningItem> &items,
                           const IdeaMapOnMapSet &onMap, QWidget *parent = nullptr);
    std::optional<IdeaMapReference> chosen() const { return m_chosen; }

    // The references a tab lists: nodes other than the book, items, neither on the map.
    static std::vector<IdeaMapReference> structureReferences(const std::vector<BookNode> &nodes,
                                                             const IdeaMapOnMapSet &onMap);
    static std::vector<IdeaMapReference> planningReferences(const std::vector<PlanningItem> &items,
                                                            const IdeaMapOnMapSet &onMap);

private:
    QWidget *list(const std::vector<IdeaMapReference> &references, const char *objectName);

    std::optional<IdeaMapReference> m_chosen;
};

} // namespace zembra
