#pragma once

#include "data/records/collection_records.h"
#include "features/collections/add_to_collection_command.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QStackedWidget;

namespace zembra {

class CollectionEntryList;
class CollectionListView;
class CollectionsPrompts;
class CollectionsToolbar;
class IconButton;
class LocalizedText;
class ProjectCollectionsRepository;

// The collections mode's main area: the book's manual collections and saved
// searches beside (or, when narrow, under a drop-down of) the entries of the
// selected one. Manual collections take chosen sections in an order of the
// author's; saved searches list what matches their query and filters.
//
// The window builds it while a book is open, with that book's collections,
// the node list (the choice of the member dialog), the open-node callback
// and the message bar; another book gets a new workspace. It reads and
// writes only through the repository and shows a failed write in the
// message bar, then reloads what is stored.
class CollectionsWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideLayoutMinWidth = 760;
    static constexpr int listColumnWidth = 270;

    CollectionsWorkspace(ProjectCollectionsRepository &collections, CollectionsPrompts &prompts,
                         std::vector<BookNode> nodes, std::function<void(qint64 nodeId)> openNode,
                         CollectionsMessageSink showMessage, QWidget *parent = nullptr);

    // A new node list changes only the member dialog's choice; nothing is read.
    void setNodes(std::vector<BookNode> nodes);

    // ---- state, as shown ----
    const std::vector<ProjectCollection> &collections() const { return _collections; }
    const std::vector<ProjectCollectionEntry> &entries() const;
    std::optional<qint64> selectedId() const { return _selectedId; }
    std::optional<ProjectCollection> selectedCollection() const;
    const std::optional<QString> &lastError() const { return _lastError; }
    bool isLoading() const { return _loading; }
    bool isWideLayout() const { return _wide; }
    // The line under the selected collection's title.
    UiText selectedSummary() const;

    // ---- commands ----
    // Reads the list and the entries of the preferred collection, else the
    // one selected, else the most recently updated.
    void loadCollections(std::optional<qint64> preferredId = std::nullopt);
    void selectCollection(qint64 id);
    void createCollection(ProjectCollectionKind kind);
    void editSelectedCollection();
    void deleteSelectedCollection();
    void manageCollectionNodes();
    // `to` is the entry's place once taken out at `from`.
    void reorderEntries(int from, int to);
    void removeEntry(qint64 nodeId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _showError(const std::exception &error);
    void _applyLayout();
    void _redraw();
    void _redrawPane();
    bool _isManualSelection() const;

    ProjectCollectionsRepository &_store;
    CollectionsPrompts &_prompts;
    std::vector<BookNode> _nodes;
    std::function<void(qint64)> _openNode;
    CollectionsMessageSink _showMessage;

    std::vector<ProjectCollection> _collections;
    std::optional<qint64> _selectedId;
    bool _loading = true;
    std::optional<QString> _lastError;
    bool _wide = true;

    CollectionsToolbar *_toolbar = nullptr;
    QStackedWidget *_bodyPages = nullptr;
    QWidget *_listColumn = nullptr;
    QStackedWidget *_listPages = nullptr;
    CollectionListView *_list = nullptr;
    QWidget *_columnDivider = nullptr;
    QWidget *_compactBar = nullptr;
    QComboBox *_compactChoice = nullptr;
    QWidget *_compactDivider = nullptr;
    QStackedWidget *_panePages = nullptr;
    QLabel *_paneIcon = nullptr;
    LocalizedText *_paneTitle = nullptr;
    LocalizedText *_paneSummary = nullptr;
    IconButton *_refreshSearch = nullptr;
    IconButton *_chooseMembers = nullptr;
    QStackedWidget *_entryPages = nullptr;
    CollectionEntryList *_entryList = nullptr;
};

} // namespace zembra
