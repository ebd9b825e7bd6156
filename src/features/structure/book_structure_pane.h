#pragma once

#include "data/records/records.h"
#include "features/structure/structure_actions.h"
#include "session/structure_drop.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QStackedLayout;
class QWidget;

namespace zembra {

class IconButton;
class LocalizedText;
class StructureTreeView;

// What the structure pane's controls do; without them the controls show
// disabled.
class BookStructurePaneActions
{
public:
    virtual ~BookStructurePaneActions() = default;
    virtual void select(const BookNode &node) = 0;
    virtual void toggleCollapsed(const BookNode &node) = 0;
    virtual void move(qint64 draggedNodeId, qint64 targetNodeId, StructureDropZone zone) = 0;
    virtual void changeStatus(const BookNode &node, BookNodeStatus status) = 0;
    virtual void rootAction(RootNodeCreationAction action) = 0;
    virtual void addChild() = 0;
    virtual void exportSelected(StructureExportFormat format) = 0;
    virtual void preview() = 0;
    virtual void toggleIncludeInExport() = 0;
    virtual void toggleTitleInExport() = 0;
    virtual void toggleStartOnNewPage() = 0;
    virtual void deleteSelected() = 0;
    virtual void import() = 0;
};

struct BookStructurePaneInputs
{
    std::optional<QString> projectPath;
    // Every untrashed item of the book, in any order.
    std::vector<BookNode> nodes;
    std::optional<qint64> selectedNodeId;
    std::optional<BookNode> selectedNode;
    QSet<qint64> collapsedNodeIds;
    BookStructurePaneActions *actions = nullptr;
    // Root actions offered but not available yet (the AI branch actions
    // until their dialogs exist).
    QSet<RootNodeCreationAction> unavailableRootActions;
};

// The book's structure in the library pane: a toolbar for creating,
// importing, exporting and deleting items, the state buttons of the selected
// item and the collapsible tree. It keeps no state of its own: the window
// rebuilds it from the session after every change and every action goes to
// its actions.
class BookStructurePane : public QWidget
{
    Q_OBJECT

public:
    explicit BookStructurePane(BookStructurePaneInputs inputs, QWidget *parent = nullptr);

    const BookStructurePaneInputs &inputs() const { return _inputs; }
    void setInputs(BookStructurePaneInputs inputs);
    // Whether the pane draws the two nodes alike: it reads their place in
    // the tree, kind, title, status and export settings, not their summary,
    // goal or time stamps (a save changes only the latter).
    static bool drawsAlike(const BookNode &a, const BookNode &b);
    static bool drawsAlike(const std::vector<BookNode> &a, const std::vector<BookNode> &b);

    StructureTreeView *tree() const { return _tree; }
    QMenu *rootMenu() const { return _rootMenu; }
    QMenu *exportMenu() const { return _exportMenu; }

private:
    void rebuild();

    BookStructurePaneInputs _inputs;
    IconButton *_rootButton;
    IconButton *_importButton;
    IconButton *_childButton;
    IconButton *_exportButton;
    IconButton *_deleteButton;
    QMenu *_rootMenu;
    QMenu *_exportMenu;
    QWidget *_stateRow;
    IconButton *_previewButton;
    IconButton *_includeButton;
    IconButton *_titleButton;
    IconButton *_pageBreakButton;
    QStackedLayout *_listStack;
    LocalizedText *_emptyText;
    StructureTreeView *_tree;
};

} // namespace zembra
