#pragma once

#include "data/library/library_database.h"
#include "data/records/records.h"
#include "data/records/search_records.h"
#include "features/structure/book_structure_pane.h"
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

class IconButton;
class RecentProjectsDialog;
class WorkspacePrompts;

// What the library pane's controls do: the structure's actions, the
// search, the selection and the recent books.
class LibraryPaneActions : public BookStructurePaneActions
{
public:
    virtual void setSearchText(const QString &text) = 0;
    virtual void runSearch() = 0;
    virtual void selectNode(qint64 nodeId) = 0;
    virtual void openLibraryProject(const LibraryProject &project) = 0;
    // Answers the recent list after the removal (unchanged when it failed).
    virtual QCoro::Task<std::vector<LibraryProject>> forgetLibraryProject(LibraryProject project) = 0;
};

struct LibraryPaneInputs
{
    std::vector<LibraryProject> recentProjects;
    std::optional<QString> projectPath;
    std::vector<BookNode> nodes;
    std::optional<qint64> selectedNodeId;
    std::optional<BookNode> selectedNode;
    QSet<qint64> collapsedNodeIds;
    QString searchText;
    std::vector<SearchHit> searchHits;
    // Where the recent books dialog asks before removing an entry.
    WorkspacePrompts *prompts = nullptr;
    LibraryPaneActions *actions = nullptr;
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
// holds no state of its own; the window rebuilds it whenever what it shows
// changed.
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
    // Takes the inputs and rebuilds only when the pane would show them
    // otherwise than the last (a save changes a node's time stamp, which no
    // row shows); answers whether it rebuilt.
    bool refresh(LibraryPaneInputs inputs);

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
