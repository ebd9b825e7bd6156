#pragma once

#include "data/records/planning_records.h"
#include "features/planning/planning_messages.h"

#include <QDialog>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace zembra {

class PlanningPrompts;
class ProjectPlanningRepository;

// The relationships of one character: the list with a delete button per row,
// "Add relationship" (with the characters it is not yet related to) and
// "Close".
class CharacterRelationshipsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 620;
    static constexpr int contentHeight = 400;

    CharacterRelationshipsDialog(ProjectPlanningRepository &store, PlanningPrompts &prompts, PlanningItem character,
                                 std::vector<PlanningItem> characters, PlanningMessages messages,
                                 QWidget *parent = nullptr);

    const std::vector<CharacterRelationship> &relationships() const { return _relationships; }

    // "Add relationship": asks for the other character and the label, then
    // stores the relationship; nothing when no other character is left.
    void add();
    void remove(const CharacterRelationship &relationship);

private:
    void _load();
    void _rebuild();

    ProjectPlanningRepository &_store;
    PlanningPrompts &_prompts;
    PlanningItem _character;
    std::vector<PlanningItem> _characters;
    PlanningMessages _messages;
    std::vector<CharacterRelationship> _relationships;
    QStackedWidget *_pages = nullptr;
    QVBoxLayout *_rows = nullptr;
};

} // namespace zembra
