#pragma once

#include "data/library/library_database.h"
#include "data/records/records.h"
#include "data/records/search_records.h"
#include "features/structure/structure_drop.h"
#include "features/workspace/component_placeholder.h"

#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class QListWidget;

namespace zembra {

struct LibraryPaneInputs
{
    std::vector<LibraryProject> recentProjects;
    std::optional<QString> projectPath;
    std::vector<BookNode> nodes;
    std::optional<qint64> selectedNodeId;
    std::optional<BookNode> selectedNode;
    QSet<qint64> collapsedNodeIds;
    QString searchText;
    std::function<void(const QString &)> setSearchText;
    std::vector<SearchHit> searchHits;
    std::function<void(const LibraryProject &)> openLibraryProject;
    std::function<void(const LibraryProject &)> forgetLibraryProject;
    std::function<void(qint64 nodeId)> selectNode;
    std::function<void(qint64 nodeId)> toggleNodeCollapsed;
    std::function<void(qint64 dragged, qint64 target, StructureDropZone zone)> moveNodeByDrop;
    std::function<void(qint64 nodeId, BookNodeStatus status)> changeNodeStatus;
    std::function<void()> createRootNode;
    std::function<void()> createChildNode; // only while a node is selected
    std::function<void()> exportSelectedNode;
    std::function<void()> showSelectedNodePreview;
    std::function<void()> importManuscriptSubtree;
    std::function<void()> toggleSelectedNodeExport;
    std::function<void()> toggleSelectedNodeTitleExport;
    std::function<void()> toggleSelectedNodePageBreak;
    std::function<void()> deleteSelectedNode;
    std::function<void()> runSearch;
};

// The editor mode's left pane: recent books, the book's structure and the
// manuscript search. Until the structure tree is in place it lists the
// book's nodes in reading order, indented by depth, and selects the one
// clicked.
class LibraryPane : public InputsPlaceholder<LibraryPaneInputs>
{
public:
    explicit LibraryPane(LibraryPaneInputs inputs, QWidget *parent = nullptr);
    void refresh(LibraryPaneInputs inputs);

    QListWidget *nodeList() const { return _list; }

private:
    void rebuild();

    QListWidget *_list;
    std::vector<qint64> _shownIds;
};

} // namespace zembra
