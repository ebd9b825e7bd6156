#pragma once

#include "data/records/image_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/idea_map/idea_map_focus_target.h"
#include "l10n/ui_text.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QStackedWidget;

namespace zembra {

class BackgroundJobs;
class FilePanels;
class IconButton;
class IdeaMapBoardController;
class IdeaMapCanvas;
class IdeaMapExchangeCommands;
class IdeaMapProjectItemsPanel;
class IdeaMapStructureCommands;
class IdeaMapInspector;
class WorkspaceSaveRegistry;
class IdeaMapPrompts;
class IdeaMapToolbar;
class IdeaMapWorkspaceController;
class ProjectIdeaMapRepository;
class ProjectPlanningRepository;
class ProjectStructureRepository;
class ProjectVersionRepository;
class RichClipboard;

struct IdeaMapWorkspaceInputs
{
    std::shared_ptr<ProjectIdeaMapRepository> database;
    std::vector<BookNode> nodes;
    std::function<void(qint64 nodeId)> openNode;
    std::function<void()> refreshNodes;
    std::function<void(const PlanningItem &)> openPlanningItem;
    std::optional<IdeaMapFocusTarget> focusTarget;
    std::function<void()> focusHandled;
    // The project's planning items (the cards that show them, the reveal).
    std::shared_ptr<ProjectPlanningRepository> planning;
    // The map's questions; none: the real dialogs.
    IdeaMapPrompts *prompts = nullptr;
    // Where the real dialogs keep their typed input when the program ends.
    WorkspaceSaveRegistry *saves = nullptr;
    // Asks for an image of the project (none: cancelled).
    std::function<std::optional<BookImageAsset>()> pickImage;
    std::function<void(const UiText &)> showMessage;
    // A message that stays until taken away with the same text, and its end.
    std::function<void(const UiText &)> showLastingMessage;
    std::function<void(const UiText &)> clearLastingMessage;
    // The book's structure and versions in the same project (structure from
    // the map); without them those commands do nothing.
    std::shared_ptr<ProjectStructureRepository> structure;
    std::shared_ptr<ProjectVersionRepository> versions;
    // The file panels of the picture and exchange file; none: no export or import.
    FilePanels *filePanels = nullptr;
    // The system clipboard; none: no copy and paste.
    RichClipboard *clipboard = nullptr;
    // The window's background jobs (their progress shows in the window);
    // none: the workspace runs its own.
    BackgroundJobs *jobs = nullptr;
    // The project's file, where the import writes large pictures through a
    // connection of its own; empty: everything is written through database.
    QString projectPath;
};

// The idea map mode's screen: while the map is read a progress indicator,
// after a failed read a "Retry" button, and then the toolbar above the
// canvas with the inspector at its right. It is made when the mode is shown
// and dropped when the user leaves it, so each visit reads the project
// afresh; another project (another database) starts from scratch.
class IdeaMapWorkspace : public QWidget
{
    Q_OBJECT
public:
    explicit IdeaMapWorkspace(IdeaMapWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~IdeaMapWorkspace() override;

    const IdeaMapWorkspaceInputs &inputs() const { return m_inputs; }
    // The window's inputs as they are now.
    void setInputs(IdeaMapWorkspaceInputs inputs);

    // None before a project is given.
    IdeaMapWorkspaceController *controller() const { return m_controller.get(); }
    IdeaMapToolbar *toolbar() const { return m_toolbar; }
    IdeaMapInspector *inspector() const { return m_inspector; }
    IdeaMapCanvas *canvas() const { return m_canvas; }
    IdeaMapExchangeCommands *exchangeCommands() const { return m_exchange.get(); }
    IdeaMapStructureCommands *structureCommands() const { return m_structure.get(); }
    IdeaMapProjectItemsPanel *projectItems() const { return m_projectItems; }
    bool projectItemsVisible() const { return m_projectItemsVisible; }
    void setProjectItemsVisible(bool visible);
    bool inspectorVisible() const { return m_inspectorVisible; }
    void setInspectorVisible(bool visible);

public slots:
    // The window's standard edit actions. The Edit menu sends them to the
    // focused widget and on up through its parents, so they reach the map
    // from the canvas, the inspector and the toolbar alike; a text field on
    // the way (the search field) takes them first. "delete" arrives as
    // deleteSelection, delete being no name a slot can have.
    void undo();
    void redo();
    void copy();
    void paste();
    void duplicate();
    void deleteSelection();

protected:
    // The map's keys that no control inside the workspace took (Delete on a
    // button of the inspector, Ctrl+D on the toolbar).
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Runs an action on the shown board; a failure goes to the message bar.
    void onBoard(const std::function<void(IdeaMapBoardController &)> &action);
    void build();
    void showState();
    // The state, the boards, the nodes or the planning items changed.
    void redraw();
    // The board's content, selection or modes changed.
    void boardChanged();
    void run(QCoro::Task<> task);
    void focusAfterLayout(qint64 cardId);

    IdeaMapWorkspaceInputs m_inputs;
    std::unique_ptr<IdeaMapPrompts> m_ownPrompts;
    std::unique_ptr<BackgroundJobs> m_ownJobs;
    std::unique_ptr<IdeaMapWorkspaceController> m_controller;
    // They work on the controller, so they go before it.
    std::unique_ptr<IdeaMapExchangeCommands> m_exchange;
    std::unique_ptr<IdeaMapStructureCommands> m_structure;
    QStackedWidget *m_pages = nullptr;
    QPointer<QWidget> m_ready;
    IdeaMapToolbar *m_toolbar = nullptr;
    IdeaMapInspector *m_inspector = nullptr;
    IdeaMapCanvas *m_canvas = nullptr;
    QWidget *m_inspectorPanel = nullptr;
    IconButton *m_showInspector = nullptr;
    bool m_inspectorVisible = true;
    IdeaMapProjectItemsPanel *m_projectItems = nullptr;
    QWidget *m_projectItemsPanel = nullptr;
    IconButton *m_showProjectItems = nullptr;
    bool m_projectItemsVisible = true;
};

} // namespace zembra
