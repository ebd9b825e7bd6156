#pragma once

#include "data/records/planning_records.h"

#include <QWidget>
#include <optional>
#include <vector>

class QCheckBox;

namespace zembra {

// What the details area shows of the selected item.
struct PlanningDetailsState
{
    PlanningItem item;
    bool linked = false;
    std::vector<BookNode> usedIn;
    std::vector<CharacterRelationship> relationships;
    // The book's characters (empty unless the pane shows characters).
    std::vector<PlanningItem> characters;
    std::optional<BookNode> selectedNode;
};

// The details of one planning item: its header with the idea map, edit and
// delete buttons, the "Linked to" checkbox of the selected section, where it
// is used, a character's relationships, the summary, the attributes and the
// details text.
class PlanningDetails : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int headerIconSize = 28;

    explicit PlanningDetails(const PlanningDetailsState &state, QWidget *parent = nullptr);

    QCheckBox *linkedBox() const { return _linked; }

signals:
    void showOnIdeaMapRequested();
    void editRequested();
    void deleteRequested();
    void manageRelationshipsRequested();
    void linkedChanged(bool linked);

private:
    QCheckBox *_linked = nullptr;
};

} // namespace zembra
