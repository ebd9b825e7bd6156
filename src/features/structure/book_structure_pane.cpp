/*
 * Shows the book's structure as a toolbar, a row of state buttons and a tree, all driven by one
 * set of inputs. The constructor builds the widgets once; after that each change of inputs or
 * language runs rebuild, which refills the menus, sets handlers, tooltips and icons, and passes
 * nodes and callbacks to the tree. User input travels the other way, from a button, menu item or
 * tree row through a PaneCallbacks function to the actions object. The widgets never edit the
 * nodes themselves, so a change becomes visible when new inputs arrive.
 */
#include "features/structure/book_structure_pane.h"

#include "features/structure/structure_tree_view.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

namespace {

constexpr int kToolbarIconSize = 20;

// The two kinds that can be neither exported nor previewed; rebuild bases its usable flag on this.
bool isFolderOrNote(const BookNode &node)
{
    return node.nodeType == BookNodeType::folder || node.nodeType == BookNodeType::note;
}

// Enabled with the action, disabled (and doing nothing) without it.
void offer(IconButton *button, bool enabled, std::function<void()> action)
{
    button->setOnPressed(enabled ? std::move(action) : std::function<void()>());
}

// The button starts with an empty handler, so it has nothing to do until rebuild offers it an
// action.
IconButton *toolbarButton(const QString &icon, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new IconButton(icon, tooltip, {}, parent);
    button->setObjectName(name);
    button->setIconPixelSize(kToolbarIconSize);
    return button;
}

// A state button shows its selected state as a tonal fill.
void showSelected(IconButton *button, bool selected)
{
    const IconButtonVariant variant = selected ? IconButtonVariant::filledTonal : IconButtonVariant::standard;
    // rebuild runs on every change of inputs, so a variant that already fits is left alone.
    if (button->variant() != variant)
        button->setVariant(variant);
}

void setTooltip(QWidget *widget, const QString &english)
{
    // Compares the English source text, so a tooltip is attached again when its meaning changes
    // and not at each rebuild.
    if (Tooltip::englishMessage(widget) != english)
        Tooltip::attach(widget, english);
}

} // namespace

namespace {

// The controls' callbacks made from the pane's actions; all empty (the
// controls show disabled) without them.
struct PaneCallbacks
{
    std::function<void(const BookNode &)> select;
    std::function<void(const BookNode &)> toggleCollapsed;
    // The arguments are the dragged item, then the target item, then the zone. Both ids have the
    // same type, so the compiler would not notice them swapped.
    std::function<void(qint64, qint64, StructureDropZone)> move;
    std::function<void(const BookNode &, BookNodeStatus)> changeStatus;
    std::function<void(RootNodeCreationAction)> rootAction;
    std::function<void()> addChild;
    std::function<void(StructureExportFormat)> exportSelected;
    std::function<void()> preview;
    std::function<void()> toggleIncludeInExport;
    std::function<void()> toggleTitleInExport;
    std::function<void()> toggleStartOnNewPage;
    std::function<void()> deleteSelected;
    std::function<void()> import;
};

PaneCallbacks callbacksOf(BookStructurePaneActions *actions)
{
    // An empty PaneCallbacks holds only empty functions, which rebuild tests with bool() or passes
    // on to show a control as disabled.
    if (!actions)
        return {};
    using A = BookStructurePaneActions;
    // Wraps a member function without arguments in a callable. The lambdas here keep the raw
    // actions pointer, so the actions object must outlive the handlers made from it, until a later
    // rebuild replaces them.
    const auto plain = [actions](void (A::*operation)()) { return [actions, operation]() { (actions->*operation)(); }; };
    PaneCallbacks cb;
    cb.select = [actions](const BookNode &node) { actions->select(node); };
    cb.toggleCollapsed = [actions](const BookNode &node) { actions->toggleCollapsed(node); };
    cb.move = [actions](qint64 dragged, qint64 target, StructureDropZone zone) { actions->move(dragged, target, zone); };
    cb.changeStatus = [actions](const BookNode &node, BookNodeStatus status) { actions->changeStatus(node, status); };
    cb.rootAction = [actions](RootNodeCreationAction action) { actions->rootAction(action); };
    cb.addChild = plain(&A::addChild);
    cb.exportSelected = [actions](StructureExportFormat format) { actions->exportSelected(format); };
    cb.preview = plain(&A::preview);
    cb.toggleIncludeInExport = plain(&A::toggleIncludeInExport);
    cb.toggleTitleInExport = plain(&A::toggleTitleInExport);
    cb.toggleStartOnNewPage = plain(&A::toggleStartOnNewPage);
    cb.deleteSelected = plain(&A::deleteSelected);
    cb.import = plain(&A::import);
    return cb;
}

} // namespace

BookStructurePane::BookStructurePane(BookStructurePaneInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("BookStructurePane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *toolbar = new QHBoxLayout();
    toolbar->setSpacing(0);
    auto *paneIcon = new QLabel(this);
    paneIcon->setObjectName(QStringLiteral("structure-pane-icon"));
    Tooltip::attach(paneIcon, QStringLiteral("Structure"));
    paneIcon->setFixedSize(28, 28);
    paneIcon->setAlignment(Qt::AlignCenter);
    // The colour is baked into the pixmap, so it has to be painted again when the theme changes.
    // The device pixel ratio keeps the icon sharp on scaled screens.
    auto paintPaneIcon = [paneIcon]() {
        paneIcon->setPixmap(app_icons::pixmap(QStringLiteral("account_tree"), kToolbarIconSize,
                                              ThemeScope::instance().theme().color(ColorRole::primary),
                                              paneIcon->devicePixelRatioF()));
    };
    paintPaneIcon();
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed and the lambda cannot run on a deleted widget.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, paneIcon, paintPaneIcon);
    toolbar->addWidget(paneIcon);
    toolbar->addStretch(1);

    // The names, tooltips and icons are set once here. Whether a button is enabled, and what it
    // does, is decided in rebuild.
    _rootButton = toolbarButton(QStringLiteral("note_add"), QStringLiteral("Add root item"),
                                QStringLiteral("root-creation-menu"), this);
    _importButton = toolbarButton(QStringLiteral("download"), QStringLiteral("Import chapter with subsections"),
                                  QStringLiteral("structure-import"), this);
    _childButton = toolbarButton(QStringLiteral("subdirectory_arrow_right"), QStringLiteral("Add child item"),
                                 QStringLiteral("structure-add-child"), this);
    _exportButton = toolbarButton(QStringLiteral("upload"), QStringLiteral("Export selected item with children"),
                                  QStringLiteral("structure-export-menu"), this);
    _deleteButton = toolbarButton(QStringLiteral("delete"), QStringLiteral("Delete"),
                                  QStringLiteral("structure-delete"), this);
    for (IconButton *button : {_rootButton, _importButton, _childButton, _exportButton, _deleteButton})
        toolbar->addWidget(button);
    column->addLayout(toolbar);

    // Both menus live as long as the pane. rebuild replaces their items but keeps the QMenu
    // objects, which rootMenu() and exportMenu() hand out.
    _rootMenu = new QMenu(this);
    _rootMenu->setObjectName(QStringLiteral("root-creation-menu-items"));
    _exportMenu = new QMenu(this);
    _exportMenu->setObjectName(QStringLiteral("structure-export-menu-items"));

    // The state buttons share one container so that rebuild can hide them together when nothing is
    // selected.
    _stateRow = new QWidget(this);
    _stateRow->setObjectName(QStringLiteral("structure-state-row"));
    auto *stateLayout = new QHBoxLayout(_stateRow);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    stateLayout->setSpacing(4);
    _previewButton = toolbarButton(QStringLiteral("chrome_reader_mode"), QStringLiteral("Preview selected item with children"),
                                   QStringLiteral("structure-preview"), _stateRow);
    _includeButton = toolbarButton(QStringLiteral("visibility"), QStringLiteral("Exclude from export"),
                                   QStringLiteral("structure-include-in-export"), _stateRow);
    _titleButton = toolbarButton(QStringLiteral("title"), QStringLiteral("Hide title in export"),
                                 QStringLiteral("structure-include-title-in-export"), _stateRow);
    _pageBreakButton = toolbarButton(QStringLiteral("insert_page_break"), QStringLiteral("Start on a new page"),
                                     QStringLiteral("structure-start-on-new-page"), _stateRow);
    for (IconButton *button : {_previewButton, _includeButton, _titleButton, _pageBreakButton})
        stateLayout->addWidget(button);
    stateLayout->addStretch(1);
    column->addWidget(_stateRow);

    auto *listHolder = new QWidget(this);
    // Shows either the empty text or the tree in the same place, and rebuild chooses which.
    _listStack = new QStackedLayout(listHolder);
    _emptyText = new LocalizedText(QStringLiteral("No book is open"), listHolder);
    _emptyText->setObjectName(QStringLiteral("structure-empty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    setThemeForeground(_emptyText, ColorRole::onSurfaceVariant);
    _tree = new StructureTreeView(listHolder);
    _listStack->addWidget(_emptyText);
    _listStack->addWidget(_tree);
    // The stretch of 1 gives the list all the height that the toolbar and the state row leave
    // over.
    column->addWidget(listHolder, 1);

    // Menu labels are translated when their items are made, so a new language needs the items
    // built again.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &BookStructurePane::rebuild);
    // Has to come last, since rebuild uses the widgets created above without checking them for
    // null.
    rebuild();
}

bool BookStructurePane::drawsAlike(const BookNode &a, const BookNode &b)
{
    // Must cover each node field that the pane or its tree draws. A field that is drawn but not
    // compared here would let a caller treat a visible change as none.
    return a.id == b.id && a.parentId == b.parentId && a.position == b.position && a.nodeType == b.nodeType
        && a.title == b.title && a.status == b.status && a.includeInExport == b.includeInExport
        && a.includeTitleInExport == b.includeTitleInExport && a.startOnNewPage == b.startOnNewPage;
}

bool BookStructurePane::drawsAlike(const std::vector<BookNode> &a, const std::vector<BookNode> &b)
{
    // The form with both end iterators returns false for lists of different length instead of
    // reading past the shorter one. Order counts too: the same nodes listed in another order do
    // not compare as alike.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const BookNode &x, const BookNode &y) { return drawsAlike(x, y); });
}

void BookStructurePane::setInputs(BookStructurePaneInputs inputs)
{
    _inputs = std::move(inputs);
    rebuild();
}

// Brings every control in line with _inputs. It can run any number of times, since it clears the
// menus before filling them and replaces handlers instead of adding to them.
void BookStructurePane::rebuild()
{
    const BookStructurePaneInputs &in = _inputs;
    // A local set of functions. Whatever has to work after this method returns takes its own copy.
    const PaneCallbacks cb = callbacksOf(in.actions);
    const bool projectOpen = in.projectPath.has_value();
    const std::optional<BookNode> &selected = in.selectedNode;
    // True for a selected item that can be exported and previewed. It gates the export button and
    // the state buttons, while deleting needs just a selection.
    const bool usable = selected && !isFolderOrNote(*selected);

    // Root creation menu.
    clearMenuAfterUserActions(_rootMenu);
    // Capturing in and cb by reference works because this helper is called only during rebuild.
    // The slot connected inside it runs later and captures copies instead.
    auto addRootAction = [this, &in, &cb](const QString &label, RootNodeCreationAction action, bool enabled) {
        QAction *item = _rootMenu->addAction(uiText(label));
        item->setObjectName(QStringLiteral("root-action-") + enumName(action));
        // An item is enabled when its own condition holds, the inputs do not list it as
        // unavailable and there are actions to receive it. Copying a branch with nothing selected
        // fails the first test, for example.
        item->setEnabled(enabled && !in.unavailableRootActions.contains(action) && bool(cb.rootAction));
        // Copied out of cb, which is gone by the time the user picks the item.
        auto callback = cb.rootAction;
        connect(item, &QAction::triggered, this, [callback, action]() {
            if (callback)
                runUserAction([&callback, action]() { callback(action); });
        });
    };
    addRootAction(QStringLiteral("New empty item"), RootNodeCreationAction::empty, true);
    addRootAction(QStringLiteral("Copy selected branch"), RootNodeCreationAction::duplicateSelected,
                  selected.has_value());
    addRootAction(QStringLiteral("Translate selected branch"), RootNodeCreationAction::translateSelected,
                  selected.has_value());
    _rootMenu->addSeparator();
    addRootAction(QStringLiteral("Generate article with AI"), RootNodeCreationAction::generateArticle, true);
    // The press handler runs long after this call, so it holds guarded pointers that turn null if
    // the menu or button is deleted first.
    QPointer<QMenu> rootMenu(_rootMenu);
    QPointer<IconButton> rootButton(_rootButton);
    // The button needs nothing but an open project. The menu then opens even if some of its items
    // are disabled.
    offer(_rootButton, projectOpen, [rootMenu, rootButton]() {
        // The point (0, height) is the button's lower left corner, so the menu drops down below
        // it. For a button 32 pixels high, the menu's top edge is asked for 32 pixels below the
        // button's top.
        if (rootMenu && rootButton)
            rootMenu->popup(rootButton->mapToGlobal(QPoint(0, rootButton->height())));
    });

    offer(_importButton, projectOpen && bool(cb.import), cb.import);
    // Offered with any book open: without a selection the command tells why
    // it cannot. Without a book there is nothing to add to.
    offer(_childButton, projectOpen && bool(cb.addChild), cb.addChild);

    clearMenuAfterUserActions(_exportMenu);
    // Export items have no enabled condition of their own, because the button that opens the menu
    // is already disabled when the selection cannot be exported.
    auto addExport = [this, &cb](const QString &label, StructureExportFormat format) {
        QAction *item = _exportMenu->addAction(uiText(label));
        item->setObjectName(QStringLiteral("export-") + enumName(format));
        auto callback = cb.exportSelected;
        connect(item, &QAction::triggered, this, [callback, format]() {
            if (callback)
                runUserAction([&callback, format]() { callback(format); });
        });
    };
    addExport(QStringLiteral("Markdown"), StructureExportFormat::markdown);
    addExport(QStringLiteral("Plain text"), StructureExportFormat::plainText);
    _exportMenu->addSeparator();
    addExport(QStringLiteral("DOCX"), StructureExportFormat::docx);
    addExport(QStringLiteral("EPUB"), StructureExportFormat::epub);
    addExport(QStringLiteral("PDF"), StructureExportFormat::pdf);
    QPointer<QMenu> exportMenu(_exportMenu);
    QPointer<IconButton> exportButton(_exportButton);
    offer(_exportButton, usable && bool(cb.exportSelected), [exportMenu, exportButton]() {
        if (exportMenu && exportButton)
            exportMenu->popup(exportButton->mapToGlobal(QPoint(0, exportButton->height())));
    });
    // The export menu's tooltip is shown as written.
    const QString exportTip = selected && selected->nodeType == BookNodeType::folder
                                  ? QStringLiteral("Folders cannot be exported")
                              : selected && selected->nodeType == BookNodeType::note
                                  ? QStringLiteral("Notes cannot be exported")
                                  : QStringLiteral("Export selected item with children");
    // The localized tooltip is replaced by an empty one before the plain text is set. The plain
    // text goes last, because the next rebuild compares with it.
    if (_exportButton->toolTip() != exportTip) {
        Tooltip::attach(_exportButton, QString());
        _exportButton->setToolTip(exportTip);
    }
    // Folders and notes can be deleted too, so this asks for a selection and not for usable.
    offer(_deleteButton, selected.has_value() && bool(cb.deleteSelected), cb.deleteSelected);

    // State buttons of the selected item.
    _stateRow->setVisible(selected.has_value());
    // Without a selection the row is hidden and its buttons are not updated; they are set again at
    // the next selection.
    if (selected) {
        const BookNode &node = *selected;
        const bool folder = node.nodeType == BookNodeType::folder;
        const bool note = node.nodeType == BookNodeType::note;
        offer(_previewButton, usable && bool(cb.preview), cb.preview);
        setTooltip(_previewButton, folder ? QStringLiteral("Folders cannot be previewed")
                                   : note ? QStringLiteral("Notes cannot be previewed")
                                          : QStringLiteral("Preview selected item with children"));

        // No bool() test is needed here: an empty callback passed through offer is the same value
        // that disables the button.
        offer(_includeButton, usable, cb.toggleIncludeInExport);
        showSelected(_includeButton, node.includeInExport);
        _includeButton->setIconName(node.includeInExport ? QStringLiteral("visibility")
                                                         : QStringLiteral("visibility_off"));
        // The note test comes first, so a note gets its own explanation whatever its export flag
        // says.
        setTooltip(_includeButton, note                   ? QStringLiteral("Notes are always excluded from export")
                                   : node.includeInExport ? QStringLiteral("Exclude from export")
                                                          : QStringLiteral("Include in export"));

        // The title appears in the export only if the item does. With includeInExport false and
        // includeTitleInExport true this is false, so the button shows the hidden-title icon and
        // is disabled, while the stored title setting stays as it was.
        const bool titleShown = node.includeInExport && node.includeTitleInExport;
        offer(_titleButton, usable && node.includeInExport, cb.toggleTitleInExport);
        showSelected(_titleButton, titleShown);
        _titleButton->setIconName(titleShown ? QStringLiteral("title") : QStringLiteral("subtitles_off"));
        setTooltip(_titleButton, titleShown ? QStringLiteral("Hide title in export")
                                            : QStringLiteral("Show title in export"));

        offer(_pageBreakButton, usable, cb.toggleStartOnNewPage);
        showSelected(_pageBreakButton, node.startOnNewPage);
        setTooltip(_pageBreakButton, node.startOnNewPage ? QStringLiteral("Continue on the current page")
                                                         : QStringLiteral("Start on a new page"));
    }

    // The two widgets have different pointer types, so one is cast to QWidget to give the
    // conditional a common type.
    _listStack->setCurrentWidget(in.nodes.empty() ? static_cast<QWidget *>(_emptyText) : _tree);
    // The functions are matched by position, so their order has to follow the members of the
    // tree's callback struct.
    _tree->setCallbacks({cb.select, cb.toggleCollapsed, cb.move, cb.changeStatus});
    // The tree gets its state even when the empty text is showing, so it does not keep the items
    // of an earlier book. It marks the selection by selectedNodeId while the toolbar reads
    // selectedNode, so the inputs must set both for the same item.
    _tree->setState(in.nodes, in.collapsedNodeIds, in.selectedNodeId);
}

} // namespace zembra
