#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "session/workspace_mode_controller.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class ProjectCollectionsRepository;
class ProjectDatabase;
class ProjectPlanningRepository;
class ProjectTextRepository;

// What a mode controller may ask of the window: the open book as the session
// holds it, the moves between screens (a jump is a request handed to the
// target mode) and the message bar. The window implements it; tests fake it.
class WorkspaceWindowContext : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- the open book ----
    virtual std::shared_ptr<ProjectDatabase> database() const = 0;
    // The open book's texts and images; none without a book.
    virtual std::shared_ptr<ProjectTextRepository> textRepository() const = 0;
    // The open book's collections; none without a book.
    virtual std::shared_ptr<ProjectCollectionsRepository> collectionsRepository() const = 0;
    // The open book's planning items, links, relationships and grids; none
    // without a book.
    virtual std::shared_ptr<ProjectPlanningRepository> planningRepository() const = 0;
    virtual std::vector<BookNode> nodes() const = 0;
    virtual std::optional<BookNode> selectedNode() const = 0;

    // ---- navigation ----
    // Selects the section (asking about unsaved text) and shows the editor.
    virtual void openNode(qint64 nodeId) = 0;
    // Shows the planning mode of the item's type with the item preselected.
    virtual void openPlanningItem(const PlanningItem &item) = 0;
    // Shows the item's card on the idea map.
    virtual void showPlanningItemOnIdeaMap(const PlanningItem &item) = 0;
    // Switches to a mode with a request, through the leave rules.
    virtual void switchMode(const QString &modeId, const WorkspaceModeRequest &request) = 0;
    // Reloads the nodes or the planning links after a screen changed them.
    virtual void refreshNodes() = 0;
    virtual void refreshPlanning() = 0;

    // ---- messages ----
    // Shows an English text in the message bar, translated.
    virtual void showMessage(const QString &text) = 0;

signals:
    // The book, its nodes or the selection changed.
    void projectChanged();
    // Another book was opened (or the same one again): requests made for the
    // previous one are void.
    void projectReplaced();
};

} // namespace zembra
