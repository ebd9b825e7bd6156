#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "session/project_repositories.h"
#include "session/workspace_mode_controller.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zembra {

// What a mode controller may ask of the window: the open book as the session
// holds it, the moves between screens (a jump is a request handed to the
// target mode) and the message bar. The window implements it; tests fake it.
class WorkspaceWindowContext : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- the open book ----
    // The open book as its file; none without a book.
    virtual std::shared_ptr<ProjectFileRepository> project() const = 0;
    // The open book under the repository interface of one area.
    template<typename Repository>
    std::shared_ptr<Repository> repository() const
    {
        return projectRepository<Repository>(project());
    }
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
    // The same, staying until taken away with the same text (or closed).
    virtual void showLastingText(const QString &text) { showMessage(text); }
    virtual void clearLastingText(const QString &text) { (void)text; }

signals:
    // The book, its nodes or the selection changed.
    void projectChanged();
    // Another book was opened (or the same one again): requests made for the
    // previous one are void.
    void projectReplaced();
};

} // namespace zembra
