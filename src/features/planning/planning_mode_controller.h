#pragma once

#include "data/records/planning_records.h"
#include "ui_kit/book_mode_controller.h"

#include <memory>
#include <optional>

namespace zembra {

class PlanningPrompts;
class WorkspaceSaveRegistry;

// One planning mode: characters, plot, locations or notes, each showing the
// planning items of its type. A jump with a planning item preselects it; the
// choice holds until another book is opened.
class PlanningModeController : public BookModeController
{
public:
    // Without prompts the mode shows the real dialogs; its item dialog
    // registers with `saves`, so that what it holds is kept when the program
    // ends while it is open.
    PlanningModeController(WorkspaceWindowContext &context, PlanningItemType type, PlanningPrompts *prompts = nullptr,
                           WorkspaceSaveRegistry *saves = nullptr);
    ~PlanningModeController() override;

    PlanningItemType type() const { return _type; }
    std::optional<qint64> itemIdToShow() const { return _itemIdToShow; }
    // The id of the mode that shows items of a type.
    static QString modeIdFor(PlanningItemType type);

protected:
    void takeRequest(const WorkspaceModeRequest &request) override;
    void forgetRequests() override { _itemIdToShow.reset(); }
    QWidget *makeScreen(QWidget *parent) override;
    void refreshScreen(QWidget *screen) override;

private:
    PlanningItemType _type;
    std::optional<qint64> _itemIdToShow;
    std::unique_ptr<PlanningPrompts> _ownPrompts;
    PlanningPrompts *_prompts;
};

} // namespace zembra
