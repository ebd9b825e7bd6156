#pragma once

#include "data/library/library_database.h"
#include "data/records/records.h"
#include "data/records/search_records.h"
#include "features/structure/structure_actions.h"
#include "session/structure_drop.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;

namespace zembra {

class BookStructurePane;
class IconButton;
class RecentProjectsDialog;
class WorkspacePrompts;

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
    // Where the recent books dialog asks before removing an entry.
    WorkspacePrompts *prompts = nullptr;
    std::function<void(const LibraryProject &)> openLibraryProject;
    // Answers the recent list after the removal (unchanged when it failed).
    std::function<QCoro::Task<std::vector<LibraryProject>>(LibraryProject)> forgetLibraryProject;
    std::function<void(qint64 nodeId)> selectNode;
    std::function<void(qint64 nodeId)> toggleNodeCollapsed;
    std::function<void(qint64 dragged, qint64 target, StructureDropZone zone)> moveNodeByDrop;
    std::function<void(qint64 nodeId, BookNodeStatus status)> changeNodeStatus;
    std::function<void(RootNodeCreationAction)> createRootNode;
    std::function<void()> createChildNode;
    std::function<void(StructureExportFormat)> exportSelectedNode;
    std::function<void()> showSelectedNodePreview;
    std::function<void()> importManuscriptSubtree;
    std::function<void()> toggleSelectedNodeExport;
    std::function<void()> toggleSelectedNodeTitleExport;
    std::function<void()> toggleSelectedNodePageBreak;
    std::function<void()> deleteSelectedNode;
    std::function<void()> runSearch;
    QSet<RootNodeCreationAction> unavailableRootActions;
};

// The button at the top of the library pane that names the open book.
class CurrentBookButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int height = 44;

    explicit CurrentBookButton(QWidget *parent = nullptr);
    // None: "No book open".
    void setBookTitle(std::optional<QString> title);
    QString shownTitle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> _title;
};

// The editor mode's left pane: the open book with the recent books dialog,
// the manuscript search with its hits, and the book's structure tree. It
// holds no state of its own; the window rebuilds it on every redraw.
class LibraryPane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int margin = 10;
    static constexpr int hitHeight = 54;
    static constexpr int hitListMaxHeight = 118;
    // The characters a hit's line keeps before the first match.
    static constexpr int hitContextLead = 24;

    // A hit's preview as its one line shows it: plain text on one line,
    // starting shortly before the first match of the query when the match
    // would otherwise lie beyond the line's end.
    static QString hitContext(const QString &storedPreview, const QString &query);

    explicit LibraryPane(LibraryPaneInputs inputs, QWidget *parent = nullptr);

    const LibraryPaneInputs &inputs() const { return _inputs; }
    void setInputs(LibraryPaneInputs inputs);
    void refresh(LibraryPaneInputs inputs) { setInputs(std::move(inputs)); }

    CurrentBookButton *currentBookButton() const { return _bookButton; }
    QLineEdit *searchField() const { return _searchField; }
    IconButton *searchButton() const { return _searchButton; }
    QListWidget *hitList() const { return _hits; }
    BookStructurePane *structurePane() const { return _structure; }
    // The recent books dialog while it is open.
    RecentProjectsDialog *recentProjectsDialog() const;
    void openRecentProjects();

private:
    void rebuild();
    // The recent entry of the open project, compared by exact path.
    std::optional<LibraryProject> currentBook() const;

    LibraryPaneInputs _inputs;
    CurrentBookButton *_bookButton;
    QLineEdit *_searchField;
    IconButton *_searchButton;
    QListWidget *_hits;
    BookStructurePane *_structure;
    QPointer<RecentProjectsDialog> _dialog;
    std::vector<SearchHit> _shownHits;
};

} // namespace zembra
