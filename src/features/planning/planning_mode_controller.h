#pragma once

#include "data/records/planning_records.h"
#include "ui_kit/book_mode_controller.h"

#include <optional>

namespace zembra {

// One planning mode: characters, plot, locations or notes, each showing the
// planning items of its type. A jump with a planning item preselects it; the
// choice holds until another book is opened.
class PlanningModeController : public BookModeController
{
public:
    PlanningModeController(WorkspaceWindowContext &context, PlanningItemType type);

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
};

} // namespace zembra
