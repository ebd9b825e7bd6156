/*
 * Shows the book's collections beside the entries of the selected one and carries out the changes
 * the user asks for. The constructor builds the wide and the compact layout together, and
 * _applyLayout() shows one of them by width. Most changes follow one path: ask through _prompts,
 * write to _store, then loadCollections() reads everything back and _redraw() updates the widgets.
 * _collections, _selectedId and the entry model are the shared state; the model holds the only
 * copy of the entries. Store errors are caught here and shown as a page or a message.
 */
#include "features/collections/collections_workspace.h"

#include "data/store/repositories/project_collections_repository.h"
#include "features/collections/collection_entry_list.h"
#include "features/collections/collection_labels.h"
#include "features/collections/collection_list.h"
#include "features/collections/collections_prompts.h"
#include "features/collections/collections_toolbar.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int headerPadding = 16;
constexpr int headerIconSize = 24;
constexpr int compactPadding = 12;

// The values of these four enums are the page indexes of their stacked widgets. QStackedWidget
// appends a page when the index is past its end, so pages must be inserted in enumerator order for
// the numbers to hold.
enum BodyPage { bodyErrorPage, bodyMainPage };
enum ListPage { listRowsPage, listEmptyPage };
enum PanePage { paneLoadingPage, paneEmptyPage, paneContentPage };
enum EntryPage { entryRowsPage, entryNoMatchesPage, entryNonePage };

QWidget *divider(Qt::Orientation orientation)
{
    // Only the thickness is fixed; the layout stretches the line in the other direction.
    auto *line = new QWidget;
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    return line;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

CollectionsWorkspace::CollectionsWorkspace(ProjectCollectionsRepository &collections, CollectionsPrompts &prompts,
                                           std::vector<BookNode> nodes, std::function<void(qint64)> openNode,
                                           CollectionsMessageSink showMessage, QWidget *parent)
    : QWidget(parent)
    , _store(collections)
    , _prompts(prompts)
    , _nodes(std::move(nodes))
    , _openNode(std::move(openNode))
    , _showMessage(std::move(showMessage))
{
    setObjectName(QStringLiteral("CollectionsWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The callbacks are matched to the fields of CollectionsToolbar::Actions by position, so their
    // order here must follow the struct: new collection, new saved search, edit, delete, refresh.
    // Refresh reads _selectedId at the time of the click and so keeps the current selection.
    _toolbar = new CollectionsToolbar(
        {[this]() { createCollection(ProjectCollectionKind::manual); },
         [this]() { createCollection(ProjectCollectionKind::savedSearch); }, [this]() { editSelectedCollection(); },
         [this]() { deleteSelectedCollection(); }, [this]() { loadCollections(_selectedId); }});
    column->addWidget(_toolbar);
    column->addWidget(divider(Qt::Horizontal));

    _bodyPages = new QStackedWidget;
    _bodyPages->setObjectName(QStringLiteral("collectionsBody"));
    auto *failed = new WorkspaceEmptyState(QStringLiteral("error_outline"),
                                           QStringLiteral("Collections could not be loaded"));
    failed->setObjectName(QStringLiteral("collectionsLoadError"));
    _bodyPages->insertWidget(bodyErrorPage, failed);
    auto *main = new QWidget;
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _bodyPages->insertWidget(bodyMainPage, main);
    column->addWidget(_bodyPages, 1);

    // The wide layout's list column.
    _listColumn = new QWidget;
    _listColumn->setObjectName(QStringLiteral("collectionsListColumn"));
    _listColumn->setFixedWidth(listColumnWidth);
    auto *listLayout = new QVBoxLayout(_listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    _listPages = new QStackedWidget;
    _list = new CollectionListView;
    _list->setObjectName(QStringLiteral("collectionsList"));
    connect(_list, &CollectionListView::collectionClicked, this, [this](qint64 id) { selectCollection(id); });
    _listPages->insertWidget(listRowsPage, _list);
    auto *noCollections = new WorkspaceEmptyState(QStringLiteral("bookmarks"),
                                                  QStringLiteral("Create a collection or saved search"));
    noCollections->setObjectName(QStringLiteral("collectionsListEmpty"));
    _listPages->insertWidget(listEmptyPage, noCollections);
    listLayout->addWidget(_listPages);
    row->addWidget(_listColumn);
    _columnDivider = divider(Qt::Vertical);
    row->addWidget(_columnDivider);

    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    row->addWidget(right, 1);

    // The compact layout's drop-down.
    _compactBar = new QWidget;
    _compactBar->setObjectName(QStringLiteral("collectionsCompactBar"));
    auto *compact = new QVBoxLayout(_compactBar);
    compact->setContentsMargins(compactPadding, compactPadding, compactPadding, compactPadding);
    compact->setSpacing(4);
    auto *choiceLabel = new LocalizedText(QStringLiteral("Collection"));
    applyTextStyle(choiceLabel, AppTextStyle::labelMedium);
    setThemeForeground(choiceLabel, ColorRole::onSurfaceVariant);
    compact->addWidget(choiceLabel);
    _compactChoice = new QComboBox;
    _compactChoice->setObjectName(QStringLiteral("collectionsCompactChoice"));
    // activated comes only from a choice by the user, not from filling the box in code. The
    // collection's id travels as the item's data.
    connect(_compactChoice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            selectCollection(_compactChoice->itemData(index).toLongLong());
    });
    compact->addWidget(_compactChoice);
    _compactDivider = divider(Qt::Horizontal);
    rightColumn->addWidget(_compactBar);
    rightColumn->addWidget(_compactDivider);

    // The selected collection.
    _panePages = new QStackedWidget;
    _panePages->setObjectName(QStringLiteral("collectionsPane"));
    _panePages->insertWidget(paneLoadingPage, workspaceLoadingPage(QStringLiteral("collectionsLoading")));
    auto *noSelection = new WorkspaceEmptyState(QStringLiteral("bookmarks"),
                                                QStringLiteral("Create a collection or saved search"));
    noSelection->setObjectName(QStringLiteral("collectionsPaneEmpty"));
    _panePages->insertWidget(paneEmptyPage, noSelection);
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("collectionsPaneHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(headerPadding, 12, headerPadding, 12);
    headerRow->setSpacing(12);
    _paneIcon = new QLabel;
    headerRow->addWidget(_paneIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _paneTitle = new LocalizedText;
    _paneTitle->setObjectName(QStringLiteral("collectionsPaneTitle"));
    _paneTitle->setElided(true);
    applyTextStyle(_paneTitle, AppTextStyle::titleMedium);
    QFont bold = _paneTitle->font();
    bold.setBold(true);
    _paneTitle->setFont(bold);
    titles->addWidget(_paneTitle);
    _paneSummary = new LocalizedText;
    _paneSummary->setObjectName(QStringLiteral("collectionsPaneSummary"));
    _paneSummary->setElided(true);
    applyTextStyle(_paneSummary, AppTextStyle::bodySmall);
    setThemeForeground(_paneSummary, ColorRole::onSurfaceVariant);
    titles->addWidget(_paneSummary);
    headerRow->addLayout(titles, 1);
    // Reloading lists the entries of the selected collection again, which is what brings a saved
    // search up to date.
    _refreshSearch = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh saved search"),
                                    [this]() { loadCollections(_selectedId); });
    _refreshSearch->setObjectName(QStringLiteral("collectionsRefreshSearch"));
    headerRow->addWidget(_refreshSearch);
    _chooseMembers = new IconButton(QStringLiteral("checklist"), QStringLiteral("Choose chapters"),
                                    [this]() { manageCollectionNodes(); });
    _chooseMembers->setObjectName(QStringLiteral("collectionsChooseMembers"));
    _chooseMembers->setVariant(IconButtonVariant::filledTonal);
    headerRow->addWidget(_chooseMembers);
    contentColumn->addWidget(header);
    contentColumn->addWidget(divider(Qt::Horizontal));

    _entryPages = new QStackedWidget;
    _entryList = new CollectionEntryList;
    _entryList->setObjectName(QStringLiteral("collectionEntries"));
    // The window may replace this screen while it opens the section: the
    // request leaves once the click is over.
    connect(_entryList, &CollectionEntryList::openRequested, this, [this](qint64 nodeId) {
        // Having this as the context also means that Qt drops the queued call if the workspace is
        // destroyed before it runs.
        QMetaObject::invokeMethod(this, [this, nodeId]() {
            if (_openNode)
                _openNode(nodeId);
        }, Qt::QueuedConnection);
    });
    connect(_entryList, &CollectionEntryList::removeRequested, this, [this](qint64 nodeId) { removeEntry(nodeId); });
    // The view only reports the wish to move or remove; the checks, the store write and the model
    // change happen in the workspace.
    connect(_entryList, &CollectionEntryList::reorderRequested, this,
            [this](int from, int to) { reorderEntries(from, to); });
    _entryPages->insertWidget(entryRowsPage, _entryList);
    auto *noMatches = new WorkspaceEmptyState(QStringLiteral("search_off"),
                                              QStringLiteral("No chapters match this saved search"));
    noMatches->setObjectName(QStringLiteral("collectionEntriesNoMatches"));
    _entryPages->insertWidget(entryNoMatchesPage, noMatches);
    auto *none = new WorkspaceEmptyState(QStringLiteral("bookmark_border"),
                                         QStringLiteral("No chapters in this collection"));
    none->setObjectName(QStringLiteral("collectionEntriesNone"));
    _entryPages->insertWidget(entryNonePage, none);
    contentColumn->addWidget(_entryPages, 1);
    _panePages->insertWidget(paneContentPage, content);
    rightColumn->addWidget(_panePages, 1);

    // The header icon is a pixmap in the theme's colour, so it must be drawn again when the theme
    // changes.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { _redrawPane(); });
    // These two calls come last because they touch widgets from all parts of the constructor. The
    // layout is set here so that the right parts are shown before the first resize event arrives.
    _applyLayout();
    loadCollections();
}

void CollectionsWorkspace::setNodes(std::vector<BookNode> nodes)
{
    // The nodes only feed the "Choose chapters" dialog. The entries on screen come from the store
    // and stay as they are until the next load.
    _nodes = std::move(nodes);
}

const std::vector<ProjectCollectionEntry> &CollectionsWorkspace::entries() const
{
    return _entryList->entryModel()->entries();
}

std::optional<ProjectCollection> CollectionsWorkspace::selectedCollection() const
{
    // Returns a copy, so callers can keep it across a dialog and a reload that replaces
    // _collections. With no selection the comparison with the empty optional is false for each
    // collection, and the result is nullopt.
    for (const ProjectCollection &collection : _collections) {
        if (collection.id == _selectedId)
            return collection;
    }
    return std::nullopt;
}

UiText CollectionsWorkspace::selectedSummary() const
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    // The count comes from the entry model, so the model must be filled before the summary is
    // drawn.
    return selected ? collection_look::summary(*selected, int(entries().size())) : UiText();
}

bool CollectionsWorkspace::_isManualSelection() const
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    // No selection counts as not manual.
    return selected && selected->kind == ProjectCollectionKind::manual;
}

// Reads the list and the entries afresh and settles the selection. A failed read leaves the
// previous collections, selection and entries in place together, because the members change only
// after both reads have succeeded.
void CollectionsWorkspace::loadCollections(std::optional<qint64> preferredId)
{
    _loading = true;
    _lastError.reset();
    try {
        std::vector<ProjectCollection> fresh = _store.listCollections();
        const auto names = [&fresh](std::optional<qint64> id) {
            return id && std::any_of(fresh.begin(), fresh.end(),
                                     [id](const ProjectCollection &collection) { return collection.id == *id; });
        };
        std::optional<qint64> chosen;
        // The first candidate that still exists wins: the preferred id, then the current
        // selection, then the first collection. With 7 preferred, 3 selected and collections 1 and
        // 3 in the store, 3 is chosen. An empty store leaves nothing chosen.
        for (const std::optional<qint64> candidate :
             {preferredId, _selectedId, fresh.empty() ? std::nullopt : std::optional<qint64>(fresh.front().id)}) {
            if (names(candidate)) {
                chosen = candidate;
                break;
            }
        }
        std::vector<ProjectCollectionEntry> entries;
        bool manual = false;
        if (chosen) {
            entries = _store.listCollectionEntries(*chosen);
            // The search can't come back empty, since names() has already found this id in the
            // same list.
            manual = std::find_if(fresh.begin(), fresh.end(), [&](const ProjectCollection &collection) {
                         return collection.id == *chosen;
                     })->kind == ProjectCollectionKind::manual;
        }
        _collections = std::move(fresh);
        _selectedId = chosen;
        _entryList->entryModel()->reset(std::move(entries), manual);
    } catch (const std::exception &error) {
        _lastError = errorText(error);
    }
    _loading = false;
    _redraw();
}

void CollectionsWorkspace::selectCollection(qint64 id)
{
    // Clicking the selected row again doesn't read the store; the refresh buttons are there for
    // that.
    if (_selectedId == id)
        return;
    // Set before the entries are read, because _isManualSelection() below looks at the new
    // selection.
    _selectedId = id;
    _loading = true;
    // Emptied before the read, so that if it fails the entries of the previous collection don't
    // stay under the new title.
    _entryList->entryModel()->reset({}, false);
    try {
        std::vector<ProjectCollectionEntry> entries = _store.listCollectionEntries(id);
        _entryList->entryModel()->reset(std::move(entries), _isManualSelection());
    } catch (const std::exception &error) {
        _lastError = errorText(error);
    }
    _loading = false;
    _redraw();
}

void CollectionsWorkspace::createCollection(ProjectCollectionKind kind)
{
    // The dialog runs its own event loop, in which this workspace may be destroyed. The pointer
    // then turns null, and no member may be touched after that. The other methods that ask through
    // _prompts do the same.
    const QPointer<CollectionsWorkspace> self(this);
    const std::optional<CollectionDraft> draft = _prompts.editCollection(this, kind, std::nullopt);
    if (!self || !draft)
        return;
    qint64 id = 0;
    try {
        id = _store.createCollection(draft->title, kind, draft->queryText, draft->nodeStatus, draft->nodeType);
    } catch (const std::exception &error) {
        // The error path reloads by itself and keeps the old selection, so there is no new id to
        // pass on.
        _showError(error);
        return;
    }
    // Preferring the new id makes the new collection the selected one.
    loadCollections(id);
}

void CollectionsWorkspace::editSelectedCollection()
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    if (!selected)
        return;
    const QPointer<CollectionsWorkspace> self(this);
    // The kind comes from the stored collection and isn't part of the update below, so editing
    // can't turn a manual collection into a saved search.
    const std::optional<CollectionDraft> draft = _prompts.editCollection(this, selected->kind, selected);
    if (!self || !draft)
        return;
    try {
        // The last two arguments are true where the draft has no filter. A draft with a status but
        // any type passes false and true, so that an absent type is told as a choice and not just
        // as a missing value.
        _store.updateCollection(selected->id, draft->title, draft->queryText, draft->nodeStatus, draft->nodeType,
                                !draft->nodeStatus, !draft->nodeType);
    } catch (const std::exception &error) {
        _showError(error);
        return;
    }
    loadCollections(selected->id);
}

void CollectionsWorkspace::deleteSelectedCollection()
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    if (!selected)
        return;
    const QPointer<CollectionsWorkspace> self(this);
    // The order matters: the question is asked first, and self is looked at only once the dialog
    // has closed.
    if (!_prompts.confirmDelete(this) || !self)
        return;
    try {
        _store.deleteCollection(selected->id);
    } catch (const std::exception &error) {
        _showError(error);
        return;
    }
    // Forgotten before the reload, so the deleted id is no longer the selection even if reading
    // fails. When reading succeeds, the first remaining collection is selected.
    _selectedId.reset();
    loadCollections();
}

void CollectionsWorkspace::manageCollectionNodes()
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    if (!selected || selected->kind != ProjectCollectionKind::manual)
        return;
    // Kept as a vector because the order of the members matters; the set made from it for the
    // dialog is sorted by id. Both the old order and the new choice go into chosenMemberOrder().
    std::vector<qint64> current;
    for (const ProjectCollectionEntry &entry : entries())
        current.push_back(entry.node.id);
    const QPointer<CollectionsWorkspace> self(this);
    const std::optional<std::set<qint64>> chosen =
        _prompts.chooseMembers(this, _nodes, std::set<qint64>(current.begin(), current.end()));
    if (!self || !chosen)
        return;
    try {
        _store.replaceCollectionNodes(selected->id, chosenMemberOrder(current, _nodes, *chosen));
    } catch (const std::exception &error) {
        _showError(error);
        return;
    }
    loadCollections(selected->id);
}

void CollectionsWorkspace::reorderEntries(int from, int to)
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    const int count = int(entries().size());
    // Moves that change nothing or point outside the list are dropped without a message, as are
    // moves in a saved search. With 3 entries the valid positions are 0 to 2.
    if (!selected || selected->kind != ProjectCollectionKind::manual || from == to || from < 0 || to < 0
        || from >= count || to >= count)
        return;
    // The move shows at once; the store confirms it afterwards.
    _entryList->entryModel()->moveEntry(from, to);
    // Collected after the move, so the model already gives the new order, and the store gets the
    // full list of ids.
    std::vector<qint64> order;
    for (const ProjectCollectionEntry &entry : entries())
        order.push_back(entry.node.id);
    try {
        // Success needs no reload, as the model already shows this order. On failure _showError()
        // reloads, which puts the entries back in their stored order.
        _store.reorderCollectionNodes(selected->id, order);
    } catch (const std::exception &error) {
        _showError(error);
    }
}

void CollectionsWorkspace::removeEntry(qint64 nodeId)
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    if (!selected || selected->kind != ProjectCollectionKind::manual)
        return;
    // The rest keeps its order: removing 7 from 4, 7, 9 writes 4, 9. An id that isn't in the list
    // leaves the same members.
    std::vector<qint64> remaining;
    for (const ProjectCollectionEntry &entry : entries()) {
        if (entry.node.id != nodeId)
            remaining.push_back(entry.node.id);
    }
    try {
        _store.replaceCollectionNodes(selected->id, remaining);
    } catch (const std::exception &error) {
        _showError(error);
        return;
    }
    loadCollections(selected->id);
}

void CollectionsWorkspace::_showError(const std::exception &error)
{
    // The message is sent before the reload. It is the only place where a failed write is told,
    // because _lastError holds read errors alone and the reload clears it.
    if (_showMessage)
        _showMessage(UiText(uiKey("Collection could not be saved")) + QStringLiteral(": ") + errorText(error));
    // What shows must be what is stored.
    loadCollections(_selectedId);
}

void CollectionsWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyLayout();
}

void CollectionsWorkspace::_applyLayout()
{
    // Both layouts always exist and _redraw() fills both, so crossing the limit only switches what
    // is visible and needs no reload. At exactly wideLayoutMinWidth the wide one shows.
    _wide = width() >= wideLayoutMinWidth;
    _listColumn->setVisible(_wide);
    _columnDivider->setVisible(_wide);
    _compactBar->setVisible(!_wide);
    _compactDivider->setVisible(!_wide);
}

void CollectionsWorkspace::_redraw()
{
    _toolbar->setHasSelection(selectedCollection().has_value());
    // The error page takes over only when there are no collections to show. If a later reload
    // fails, the ones already loaded stay on screen.
    _bodyPages->setCurrentIndex(_lastError && _collections.empty() ? bodyErrorPage : bodyMainPage);
    _list->collectionModel()->reset(_collections, _selectedId);
    _listPages->setCurrentIndex(_collections.empty() ? listEmptyPage : listRowsPage);
    {
        // Clearing and refilling changes the current index several times; the box's signals are
        // held back until this block ends.
        const QSignalBlocker quiet(_compactChoice);
        _compactChoice->clear();
        for (const ProjectCollection &collection : _collections) {
            _compactChoice->addItem(collection.title, collection.id);
            if (collection.id == _selectedId)
                _compactChoice->setCurrentIndex(_compactChoice->count() - 1);
        }
        // QComboBox makes the first item current when it is added to an empty box, so having no
        // selection must be set explicitly.
        if (!selectedCollection())
            _compactChoice->setCurrentIndex(-1);
    }
    // Comes after the rest because it also runs alone, on a theme change; everything it needs is
    // in the members and the entry model.
    _redrawPane();
}

void CollectionsWorkspace::_redrawPane()
{
    const std::optional<ProjectCollection> selected = selectedCollection();
    // Loading is checked before the selection, so the pane doesn't claim to be empty while a read
    // is under way.
    if (_loading) {
        _panePages->setCurrentIndex(paneLoadingPage);
        return;
    }
    if (!selected) {
        _panePages->setCurrentIndex(paneEmptyPage);
        return;
    }
    _panePages->setCurrentIndex(paneContentPage);
    const bool manual = selected->kind == ProjectCollectionKind::manual;
    // Drawn for the screen's pixel ratio as well as the theme's colour, so the icon stays sharp on
    // scaled displays.
    _paneIcon->setPixmap(app_icons::pixmap(collection_look::kindIcon(selected->kind), headerIconSize,
                                           ThemeScope::instance().theme().color(ColorRole::primary),
                                           devicePixelRatioF()));
    // The title is the user's own text, so it is passed as verbatim rather than as a phrase to
    // translate.
    _paneTitle->setEnglishText(UiText::verbatim(selected->title));
    _paneSummary->setEnglishText(selectedSummary());
    // One of the two buttons shows at a time: a saved search is refreshed, a manual collection has
    // its members chosen.
    _refreshSearch->setVisible(!manual);
    _chooseMembers->setVisible(manual);
    // An empty list is explained by kind: a manual collection has no chapters, while a saved
    // search has no matches.
    if (!entries().empty())
        _entryPages->setCurrentIndex(entryRowsPage);
    else
        _entryPages->setCurrentIndex(manual ? entryNonePage : entryNoMatchesPage);
}

} // namespace zembra
