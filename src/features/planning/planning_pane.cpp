/*
 * Turns the stored planning items of one kind into a list with a details area, and carries the
 * user's commands to the store and back. Data flows one way: reload() reads items and links into
 * members and settles the selected id, _loadSelection() adds what belongs to that item, and
 * _showList() and _showDetails() build widgets from the members. Creating, editing, deleting and
 * linking write to the store first and then reload, while picking a row or managing relationships
 * renews only the details. Commands that open a dialog must check that the pane still exists
 * before touching it again. Without a store most widget pointers stay null, which the guards at
 * the start of the methods rely on.
 */
#include "features/planning/planning_pane.h"

#include "data/store/repositories/project_planning_repository.h"
#include "features/planning/character_relationships_dialog.h"
#include "features/planning/planning_details.h"
#include "features/planning/planning_item_texts.h"
#include "features/planning/planning_prompts.h"
#include "features/planning/planning_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "session/workspace_window_context.h"
#include "theme/app_theme.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>

namespace zembra {

namespace {

// The values are page indexes of _listPages, so they must follow the order in which the
// constructor adds the pages.
enum ListPage { noItemsPage, itemsPage };
// Page indexes of _detailsPages, bound to the constructor's order in the same way.
enum DetailsPage { nothingSelectedPage, detailsPage };

constexpr int headerIconSize = 24;
constexpr qreal selectedRowRadius = 12;

// Each row is a widget of its own; beneath it the selected row is tinted as
// the rail tints its selected button.
// The rows take the list's width whenever it changes. QListView lays its rows
// out again only when its height changes, so a list made narrower kept rows
// wider than itself and clipped their texts mid-letter, ellipsis unseen.
class PlanningItemList : public QListWidget
{
protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            doItemsLayout();
    }
};

class SelectedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class paint is not called, so no item text or focus frame is drawn here. The row
    // widget lying over the item shows the content, and this only fills the ground beneath it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        if (!(option.state & QStyle::State_Selected))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ThemeScope::instance().theme().color(ColorRole::secondaryContainer));
        // Inset by one pixel on each side, so the tints of neighbouring rows do not touch: a row
        // of 300 by 56 gets a tint of 298 by 54.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), selectedRowRadius, selectedRowRadius);
        painter->restore();
    }
};

// The label is returned without a parent; the layout or stacked widget it is added to becomes its
// owner.
LocalizedText *centred(const char *english, const QString &objectName)
{
    auto *text = new LocalizedText(QString::fromUtf8(english));
    text->setObjectName(objectName);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setThemeForeground(text, ColorRole::onSurfaceVariant);
    return text;
}

} // namespace

// The window and the prompts are held by reference, also inside the message callback, so both must
// outlive the pane. With a null store the constructor returns after adding one label, and _split,
// _list and _detailsScroll stay null.
PlanningPane::PlanningPane(std::shared_ptr<ProjectPlanningRepository> store, PlanningItemType type,
                           WorkspaceWindowContext &window, PlanningPrompts &prompts, QWidget *parent)
    : QWidget(parent), _store(std::move(store)), _type(type), _window(window), _prompts(prompts),
      _messages([&window](const QString &message) { window.showMessage(message); })
{
    setObjectName(QStringLiteral("PlanningPane"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!_store) {
        outer->addWidget(centred(uiKey("No book is open"), QStringLiteral("planningNoBook")));
        return;
    }
    const PlanningKindLook look = planningKindLook(_type);

    _listColumn = new QWidget;
    _listColumn->setObjectName(QStringLiteral("planningListColumn"));
    auto *listLayout = new QVBoxLayout(_listColumn);
    listLayout->setContentsMargins(0, 0, 8, 0);
    listLayout->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(planningIcon(QString::fromLatin1(look.icon), headerIconSize, ColorRole::primary));
    auto *title = new LocalizedText(QString::fromUtf8(look.paneTitle));
    title->setObjectName(QStringLiteral("planningPaneTitle"));
    title->setElided(true);
    applyTextStyle(title, AppTextStyle::titleLarge);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *add = new IconButton(QStringLiteral("add"), QStringLiteral("Add"), [this] { createItem(); });
    add->setObjectName(QStringLiteral("planningAdd"));
    add->setVariant(IconButtonVariant::filledTonal);
    header->addWidget(add);
    listLayout->addLayout(header);
    _sectionTitle = new LocalizedText;
    _sectionTitle->setObjectName(QStringLiteral("planningSectionTitle"));
    _sectionTitle->setElided(true);
    applyTextStyle(_sectionTitle, AppTextStyle::bodySmall);
    setThemeForeground(_sectionTitle, ColorRole::onSurfaceVariant);
    _sectionTitle->hide();
    listLayout->addWidget(_sectionTitle);
    _listPages = new QStackedWidget;
    _listPages->addWidget(centred(uiKey("No items yet"), QStringLiteral("planningNoItems")));
    _list = new PlanningItemList;
    _list->setObjectName(QStringLiteral("planningItemList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setResizeMode(QListView::Adjust);
    _list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    _list->setItemDelegate(new SelectedRowDelegate(_list));
    // Row -1 means that no row is current: the marking then clears every row and no action runs.
    // The item is captured by value, so the action does not depend on _items staying as it was at
    // the click.
    connect(_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // While the list fills, its end marks the selected row once.
        if (_filling)
            return;
        markSelectedRow();
        if (row >= 0 && row < int(_items.size()))
            runUserAction([this, item = _items[size_t(row)]] { selectItem(item); });
    });
    _listPages->addWidget(_list);
    listLayout->addWidget(_listPages, 1);

    _detailsPages = new QStackedWidget;
    _detailsPages->setObjectName(QStringLiteral("planningDetailsArea"));
    _detailsPages->addWidget(centred(uiKey("Select or add an item"), QStringLiteral("planningNothingSelected")));
    _detailsScroll = new QScrollArea;
    _detailsScroll->setFrameShape(QFrame::NoFrame);
    _detailsScroll->setWidgetResizable(true);
    _detailsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _detailsPages->addWidget(_detailsScroll);

    _split = new QBoxLayout(QBoxLayout::LeftToRight);
    _split->setSpacing(8);
    _divider = new QFrame;
    setThemeBackground(_divider, ColorRole::outlineVariant);
    // _arrange() sets stretches by position: 0 is the list column, 1 the divider and 2 the
    // details. Adding a widget in between shifts these numbers.
    _split->addWidget(_listColumn);
    _split->addWidget(_divider);
    _split->addWidget(_detailsPages);
    outer->addLayout(_split);
    // Called directly because _wide starts as true and resizeEvent() acts only on a change.
    // Without this call a pane that opens wide would never get its fixed list width.
    _arrange(true);
    // The pane loads when it is given its section and item to show, or when
    // it is first shown without them: loading here as well would read the
    // store and build the screen twice whenever a mode opens.
}

PlanningPane::~PlanningPane() = default;

// The comparisons with the old values must come before the members are overwritten. Asking again
// for the same section and item changes nothing: if item 4 was asked for and the user has since
// picked item 9, a repeated call leaves 9 selected.
void PlanningPane::setSelection(const std::optional<BookNode> &selectedNode, std::optional<qint64> preselectedItemId)
{
    // -1 stands for no section, so going from none to none counts as unchanged, and from none to
    // section 7 as a change.
    const bool sameNode = (selectedNode ? selectedNode->id : -1) == (_selectedNode ? _selectedNode->id : -1);
    const bool sameTitle = (selectedNode ? selectedNode->title : QString()) == (_selectedNode ? _selectedNode->title : QString());
    const bool samePreselection = preselectedItemId == _preselectedId;
    _selectedNode = selectedNode;
    _preselectedId = preselectedItemId;
    if (!_store)
        return;
    if (_loaded && sameNode && samePreselection) {
        // A renamed section only needs its title again.
        if (!sameTitle) {
            // The title appears in two places: above the list, and in the details, which receive
            // _selectedNode. Neither needs the store to be read.
            _showSectionTitle();
            _showDetails();
        }
        return;
    }
    // Without an asked item the earlier selection is kept. An id that is not among the loaded
    // items is replaced in reload().
    if (preselectedItemId)
        _selectedId = preselectedItemId;
    reload();
}

// Looks the id up in the loaded items and returns a copy, which stays valid when _items is
// replaced. An id without a match gives none, and that is how reload() notices that the selected
// item is gone.
std::optional<PlanningItem> PlanningPane::selectedItem() const
{
    if (!_selectedId)
        return std::nullopt;
    for (const PlanningItem &item : _items) {
        if (item.id == *_selectedId)
            return item;
    }
    return std::nullopt;
}

void PlanningPane::reload()
{
    if (!_store)
        return;
    // Set before reading, so a failed load counts as loaded too and showEvent() does not repeat
    // it, with its message, each time the pane is shown.
    _loaded = true;
    try {
        _items = _store->listPlanningItems(_type);
        // Both reads share one try block. If this one fails, the items just read are dropped as
        // well, and the pane shows its empty pages instead of a list without its link marks.
        _linkedIds = _selectedNode ? _store->listPlanningItemIdsForNode(_selectedNode->id) : std::set<qint64>{};
    } catch (const std::exception &error) {
        _items.clear();
        _linkedIds.clear();
        _report(uiKey("Planning items could not be loaded: "), error);
    }
    // Falls back to the first item. With items 3, 5 and 8 and a selected id of 6, the selection
    // becomes 3; with no items it becomes none.
    if (!selectedItem())
        _selectedId = _items.empty() ? std::nullopt : std::optional<qint64>(_items.front().id);
    // The order matters: the selected id is settled by now, _loadSelection() reads what belongs to
    // it, and _showDetails() passes on what was read.
    _loadSelection();
    _showList();
    _showDetails();
}

// Both lists are cleared first, so that neither a missing selection nor a failed read leaves the
// data of the previous item on screen. Relationships are read for characters only.
void PlanningPane::_loadSelection()
{
    _usedIn.clear();
    _relationships.clear();
    if (!_selectedId)
        return;
    try {
        _usedIn = _store->listNodesForPlanningItem(*_selectedId);
        if (_type == PlanningItemType::character)
            _relationships = _store->listCharacterRelationships(*_selectedId);
    } catch (const std::exception &error) {
        _report(uiKey("Planning items could not be loaded: "), error);
    }
}

void PlanningPane::selectItem(const PlanningItem &item)
{
    if (!_store)
        return;
    // Only the id is kept. _showDetails() finds the item again in _items, so an item that is not
    // loaded leads to the page for no selection.
    _selectedId = item.id;
    _loadSelection();
    // The list stays as it is: a tap on it led here.
    _showDetails();
}

void PlanningPane::_showSectionTitle()
{
    // With no section selected the title is hidden and its text emptied, so an old title cannot
    // linger.
    _sectionTitle->setVisible(_selectedNode.has_value());
    _sectionTitle->setEnglishText(UiText::verbatim(_selectedNode ? _selectedNode->title : QString()));
}

void PlanningPane::_showList()
{
    if (!_list)
        return;
    _showSectionTitle();
    // clear() and setCurrentItem() below can both emit currentRowChanged. Without the flag,
    // rebuilding the list would itself start selection actions.
    _filling = true;
    _list->clear();
    const PlanningKindLook look = planningKindLook(_type);
    for (const PlanningItem &item : _items) {
        // An empty summary says as little as none: the kind's label stands in.
        const UiText subtitle = item.summary && !item.summary->isEmpty() ? UiText::verbatim(*item.summary)
                                                                        : UiText(look.itemLabel);
        auto *row = new PlanningListRow(QString::fromLatin1(look.icon), UiText::verbatim(item.name), subtitle);
        row->setObjectName(QStringLiteral("planningItemRow"));
        if (_linkedIds.contains(item.id)) {
            QLabel *link = planningIcon(QStringLiteral("link"), 20, ColorRole::primary);
            link->setObjectName(QStringLiteral("planningItemLinked"));
            // As a child of the row the link icon takes part in setSelected(): it changes colour
            // with the selection and returns to its primary role afterwards.
            row->addTrailing(link);
        }
        // Constructing the entry with the list as parent also appends it. It has to be in the list
        // before setItemWidget() can attach the row to it.
        auto *entry = new QListWidgetItem(_list);
        // As wide as the list, however long the texts: they are cut with an
        // ellipsis at its edge, not by it.
        entry->setSizeHint(QSize(0, row->sizeHint().height()));
        entry->setData(Qt::UserRole, item.id);
        _list->setItemWidget(entry, row);
        if (_selectedId && item.id == *_selectedId)
            _list->setCurrentItem(entry);
    }
    _filling = false;
    markSelectedRow();
    _listPages->setCurrentIndex(_items.empty() ? noItemsPage : itemsPage);
}

// Visits every row, yet only rows whose state changes do real work: moving from row 2 to row 5 of
// fifty restyles these two, as PlanningListRow::setSelected() returns early for the others.
void PlanningPane::markSelectedRow()
{
    for (int i = 0; i < _list->count(); ++i)
        if (auto *row = qobject_cast<PlanningListRow *>(_list->itemWidget(_list->item(i))))
            row->setSelected(i == _list->currentRow());
}

void PlanningPane::_showDetails()
{
    if (!_detailsScroll)
        return;
    // This often runs because of a signal from the very details widget being replaced, for
    // instance after its edit button, so the widget is retired rather than deleted on the spot. On
    // the first call there is none, which retireWidget() accepts.
    retireWidget(_detailsScroll->takeWidget());
    const std::optional<PlanningItem> item = selectedItem();
    if (!item) {
        _detailsPages->setCurrentIndex(nothingSelectedPage);
        return;
    }
    // The full item list is passed for characters only; other kinds get an empty one.
    PlanningDetailsState state{*item, _linkedIds.contains(item->id), _usedIn, _relationships,
                               _type == PlanningItemType::character ? _items : std::vector<PlanningItem>{},
                               _selectedNode};
    auto *details = new PlanningDetails(state);
    // A copy for the handlers below. Each command then acts on the item these details show, even
    // if _items or the selection has changed by then.
    const PlanningItem shown = *item;
    connect(details, &PlanningDetails::showOnIdeaMapRequested, this,
            [this, shown] { _window.showPlanningItemOnIdeaMap(shown); });
    connect(details, &PlanningDetails::editRequested, this,
            [this, shown] { runUserAction([this, shown] { editItem(shown); }); });
    connect(details, &PlanningDetails::deleteRequested, this,
            [this, shown] { runUserAction([this, shown] { deleteItem(shown); }); });
    connect(details, &PlanningDetails::manageRelationshipsRequested, this,
            [this, shown] { runUserAction([this, shown] { manageRelationships(shown); }); });
    connect(details, &PlanningDetails::linkedChanged, this,
            [this, shown](bool linked) { runUserAction([this, shown, linked] { setLinked(shown, linked); }); });
    // The scroll area takes ownership here, until takeWidget() releases the widget on the next
    // call.
    _detailsScroll->setWidget(details);
    _detailsPages->setCurrentIndex(detailsPage);
}

void PlanningPane::createItem()
{
    if (!_store)
        return;
    // The prompt can run an event loop in which the pane is destroyed. The pointer then turns
    // null, and no member may be used before it has been tested.
    const QPointer<PlanningPane> self(this);
    const std::optional<PlanningDraft> draft =
        _prompts.askPlanningDraft(this, UiText(planningKindLook(_type).newItemTitle), _type, std::nullopt);
    if (!draft || !self)
        return;
    try {
        _selectedId = _store->createPlanningItem(draft->type, draft->name, draft->summary, draft->details,
                                                 draft->attributes);
        // The draft carries its own kind, which may differ from the pane's. Taking it over makes
        // reload() list the kind in which the new item is found; it happens only after the store
        // call succeeded, so a failure leaves the pane on its old kind.
        _type = draft->type;
    } catch (const std::exception &error) {
        _report(uiKey("Planning item could not be saved: "), error);
    }
    reload();
}

// The item is used again after the prompt has closed, so the reference must stay valid that long.
// The details pass a captured copy; an element of _items could be replaced by a reload in the
// meantime.
void PlanningPane::editItem(const PlanningItem &item)
{
    if (!_store)
        return;
    const QPointer<PlanningPane> self(this);
    const std::optional<PlanningDraft> draft =
        _prompts.askPlanningDraft(this, UiText::withValues(QStringLiteral("Edit {name}"), {{QStringLiteral("name"), item.name}}),
                                  item.type, item);
    if (!draft || !self)
        return;
    try {
        _store->updatePlanningItem(item.id, draft->type, draft->name, editedPlanningText(draft->summary, item.summary),
                                   editedPlanningText(draft->details, item.details), draft->attributes);
        _type = draft->type;
        // Keeps the edited item selected through reload(), also when the edit moved it to another
        // kind.
        _selectedId = item.id;
    } catch (const std::exception &error) {
        _report(uiKey("Planning item could not be saved: "), error);
    }
    reload();
}

void PlanningPane::deleteItem(const PlanningItem &item)
{
    if (!_store)
        return;
    const QPointer<PlanningPane> self(this);
    if (!_prompts.confirmDeletion(this, item) || !self)
        return;
    try {
        _store->deletePlanningItem(item.id);
        // Reached only when the deletion went through; reload() then selects the first remaining
        // item. After a failure the id stays, and so does the selection.
        _selectedId.reset();
        _window.refreshPlanning();
    } catch (const std::exception &error) {
        _report(uiKey("Planning item could not be saved: "), error);
    }
    reload();
}

// A link joins an item to the selected section, so without a section there is nothing to store.
// After a failed write reload() rebuilds the details from the links as stored, which takes back
// the state the user had just set.
void PlanningPane::setLinked(const PlanningItem &item, bool linked)
{
    if (!_store || !_selectedNode)
        return;
    try {
        _store->setPlanningItemLinked(_selectedNode->id, item.id, linked);
        _window.refreshPlanning();
    } catch (const std::exception &error) {
        _report(uiKey("Link could not be saved: "), error);
    }
    reload();
}

void PlanningPane::manageRelationships(const PlanningItem &item)
{
    if (!_store)
        return;
    const QPointer<PlanningPane> self(this);
    // On the heap: the pane may go while the dialog runs (another book
    // opened meanwhile), and takes its child dialog with it.
    const QPointer<CharacterRelationshipsDialog> dialog =
        new CharacterRelationshipsDialog(*_store, _prompts, item, _items, _messages, this);
    _prompts.run(*dialog);
    // If the pane was destroyed meanwhile, it took the dialog along and the pointer is null, so
    // the delete does nothing. Otherwise the dialog goes now instead of staying a child of the
    // pane.
    delete dialog.data();
    if (!self)
        return;
    try {
        // Only the relationships are read again; the list and the links stay as loaded.
        _relationships = _store->listCharacterRelationships(item.id);
    } catch (const std::exception &error) {
        _relationships.clear();
        _report(uiKey("Relationships could not be loaded: "), error);
    }
    _showDetails();
}

// Loads the pane if setSelection() has not done so already. Later showings read nothing.
void PlanningPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_loaded)
        reload();
}

void PlanningPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit of 620 rearranges the pane: going from 700 to 619 stacks the parts,
    // from 700 to 650 changes nothing.
    const bool wide = event->size().width() >= wideMinWidth;
    if (_split && wide != _wide)
        _arrange(wide);
}

// setFixedWidth() and setFixedHeight() set minimum and maximum together, so each branch must also
// lift the limits the other one set; otherwise the divider would stay one pixel long in its new
// direction. In the wide layout the details take all remaining width: 620 less the list's 300, the
// divider's 1 and two gaps of 8 leaves 303.
void PlanningPane::_arrange(bool wide)
{
    _wide = wide;
    _split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        _listColumn->setFixedWidth(listWidth);
        _listColumn->setMaximumHeight(QWIDGETSIZE_MAX);
        _divider->setFixedWidth(1);
        _divider->setMinimumHeight(0);
        _divider->setMaximumHeight(QWIDGETSIZE_MAX);
        _split->setStretch(0, 0);
        _split->setStretch(2, 1);
    } else {
        _listColumn->setMinimumWidth(0);
        _listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        _divider->setFixedHeight(1);
        _divider->setMinimumWidth(0);
        _divider->setMaximumWidth(QWIDGETSIZE_MAX);
        // Stacked, the two parts share the height 3 to 2: of 500 pixels, 17 go to divider and
        // gaps, leaving about 290 for the list and 193 for the details, minimum sizes permitting.
        _split->setStretch(0, listShare);
        _split->setStretch(2, detailsShare);
    }
}

// Reports and returns, so the callers carry on and must leave the members in a state that can be
// shown.
void PlanningPane::_report(const char *englishPrefix, const std::exception &error)
{
    reportPlanningError(_messages, englishPrefix, error);
}

} // namespace zembra
