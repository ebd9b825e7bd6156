/*
 * Builds the map's one-row toolbar and keeps it in step with the current board. The constructor
 * creates the controls once, then refresh() sets their states, texts and state-dependent handlers
 * from the workspace and its board. Presses go to the board, to the workspace or to the callbacks
 * in m_actions; board creation, switching and deletion are handed to its run callback. On a
 * resize, layOutRow() hides buttons that do not fit, and the overflow menu offers them instead.
 * Buttons are looked up by object name, so the names used in the constructor and in refresh() must
 * agree.
 */
#include "features/idea_map/idea_map_toolbar.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/number_text.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/elided_combo_box.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <array>

namespace zembra {

namespace {

constexpr int kHubIconSize = 20;
constexpr int kStarIconSize = 15;
constexpr int kGap = 12;
constexpr int kDividerHeight = 24;
// Limits the text of an entry in pixels; the icon and the menu's own margins come on top.
constexpr int kConnectionEntryWidth = 260;

// The English text is both the translation key and the action's data, from which retranslate()
// sets the visible text again.
struct ArrangeEntry
{
    IdeaMapLayoutAction action;
    const char *english;
    bool separatorBefore;
};

// The two separators split the menu into blocks of six alignments, two distributions and two
// stacks.
constexpr std::array<ArrangeEntry, 10> kArrangeEntries{{
    {IdeaMapLayoutAction::alignLeft, uiKey("Align left"), false},
    {IdeaMapLayoutAction::alignRight, uiKey("Align right"), false},
    {IdeaMapLayoutAction::alignTop, uiKey("Align top"), false},
    {IdeaMapLayoutAction::alignBottom, uiKey("Align bottom"), false},
    {IdeaMapLayoutAction::alignHorizontalCenters, uiKey("Align horizontal centers"), false},
    {IdeaMapLayoutAction::alignVerticalCenters, uiKey("Align vertical centers"), false},
    {IdeaMapLayoutAction::distributeHorizontal, uiKey("Distribute horizontally"), true},
    {IdeaMapLayoutAction::distributeVertical, uiKey("Distribute vertically"), false},
    {IdeaMapLayoutAction::stackVertical, uiKey("Stack vertically"), true},
    {IdeaMapLayoutAction::stackHorizontal, uiKey("Stack horizontally"), false},
}};

struct FilterEntry
{
    IdeaMapFilter filter;
    const char *english;
};

// The order matters: fillFilterMenu() pairs entry i with action i of the menu. A separator or an
// extra action in between would shift the check marks.
constexpr std::array<FilterEntry, 5> kFilterEntries{{
    {IdeaMapFilter::all, uiKey("All cards")},
    {IdeaMapFilter::notes, uiKey("Notes")},
    {IdeaMapFilter::structure, uiKey("Structure")},
    {IdeaMapFilter::planning, uiKey("Planning")},
    {IdeaMapFilter::images, uiKey("Images")},
}};

// The row has no spacing of its own, so the holder brings it: the line, one pixel wide, stands at
// x = 6 of 12.
QFrame *verticalDivider()
{
    auto *holder = new QFrame;
    holder->setFixedSize(kGap, kDividerHeight);
    auto *line = new QFrame(holder);
    line->setFrameShape(QFrame::NoFrame);
    line->setGeometry(kGap / 2, 0, 1, kDividerHeight);
    setThemeBackground(line, ColorRole::outlineVariant);
    return holder;
}

// Gives the colour of the theme at the moment of the call. An icon made with it has to be made
// again when the theme changes.
QColor iconColor()
{
    return ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
}

// Searches the cards one by one. A connection whose card is not among them still gets a readable
// entry, with a question mark for the title.
QString cardTitleOf(const std::vector<IdeaMapCard> &cards, qint64 id)
{
    for (const IdeaMapCard &card : cards) {
        if (card.id == id)
            return card.title;
    }
    return QStringLiteral("?");
}

} // namespace

// The callbacks are moved into m_actions, so the body must use the member and not the parameter.
// The workspace is held by reference and has to outlive the toolbar.
IdeaMapToolbar::IdeaMapToolbar(IdeaMapWorkspaceController &workspace, Actions actions, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ideaMapToolbar"));
    setFixedHeight(kHeight);
    // The row is placed by resizeEvent, not by a layout of the toolbar, so
    // that its width never becomes the window's minimum.
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(kEndPadding, 0, kEndPadding, 0);
    row->setSpacing(0);

    // The handlers below capture this reference and so keep hold of the board controller itself,
    // not of the local name. They rely on the workspace using the same controller when it switches
    // boards.
    IdeaMapBoardController &board = m_workspace.board();
    // Wraps a command whose result is handed to the run callback. The command is called at each
    // press, and not at all when there is no callback to take its result.
    const auto run = [this](auto make) {
        return [this, make] {
            if (m_actions.run)
                m_actions.run(make());
        };
    };
    // Appends a button at the end of the row, so the order of the calls is the order on screen. A
    // null handler is for buttons that refresh() equips later or that open a menu.
    const auto add = [&](const char *name, const char *icon, const char *tooltip, std::function<void()> pressed) {
        auto *button = new IconButton(QString::fromLatin1(icon), QString::fromUtf8(tooltip), std::move(pressed));
        button->setObjectName(QString::fromLatin1(name));
        button->setIconPixelSize(kIconSize);
        row->addWidget(button);
        return button;
    };
    // Sets the menu member through the reference. The button has no press handler, so it is
    // enabled explicitly, and InstantPopup opens the menu directly on a press.
    const auto menuButton = [&](const char *name, const char *icon, const char *tooltip, QMenu *&menu) {
        menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        IconButton *button = add(name, icon, tooltip, nullptr);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setEnabled(true);
        return button;
    };

    // The colour is fixed in the pixmap, so the label is painted again at each theme change. As
    // the connection's context it also ends the connection when it is destroyed.
    auto *hub = new QLabel;
    const auto paintHub = [hub] {
        hub->setPixmap(app_icons::pixmap(u"hub", kHubIconSize, ThemeScope::instance().theme().color(ColorRole::primary),
                                         hub->devicePixelRatioF()));
    };
    paintHub();
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, hub, paintHub);
    row->addWidget(hub);
    row->addSpacing(8);

    // A long title is cut with an ellipsis, not in the middle of a letter.
    auto *boards = new ElidedComboBox;
    boards->setSizedToEntries(true);
    m_boards = boards;
    m_boards->setObjectName(QStringLiteral("ideaMapBoardMenu"));
    m_boards->setFrame(false);
    m_boards->setMinimumWidth(kBoardMenuMinWidth);
    m_boards->setMaximumWidth(kBoardMenuMaxWidth);
    applyTextStyle(m_boards, AppTextStyle::titleSmall);
    // Taken from the font after the text style was applied, so that bold is added to that style.
    QFont bold = m_boards->font();
    bold.setBold(true);
    m_boards->setFont(bold);
    // The signal comes from a user's choice, not from setCurrentIndex(), so showing the current
    // board does not switch to it. The flag also keeps out anything that arrives while the list is
    // being filled.
    connect(m_boards, &QComboBox::activated, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        const qint64 id = m_boards->itemData(index).toLongLong();
        if (m_actions.run)
            m_actions.run(m_workspace.switchBoard(id));
    });
    row->addWidget(m_boards);
    add("ideaMapNewBoard", "add", uiKey("New idea map"), run([this] { return m_workspace.createBoard(); }));
    menuButton("ideaMapSettings", "more_vert", uiKey("Idea map settings"), m_settingsMenu);
    row->addSpacing(kGap);

    // The centre is read at the press, so the note lands in the part of the map shown then.
    add("ideaMapAddNote", "note_add", uiKey("Add note to map"), [&board] { board.createNote(board.visibleCenter()); });
    add("ideaMapAddProjectItem", "add_box", uiKey("Add project item to map"), m_actions.addProjectItem);
    // Buttons with a null handler here get theirs from refresh(), which the constructor calls at
    // its end.
    add("ideaMapAddBranch", "account_tree", uiKey("Add structure branch to map"), nullptr);
    add("ideaMapAddImage", "add_photo_alternate", uiKey("Add image to map"), [this] { m_workspace.createImageCard(); });
    add("ideaMapAddGroup", "dashboard_customize", uiKey("Add group"), [&board] { board.createGroup(); });
    row->addWidget(verticalDivider());
    add("ideaMapUndo", "undo", uiKey("Undo"), nullptr);
    add("ideaMapRedo", "redo", uiKey("Redo"), nullptr);
    add("ideaMapCopy", "content_copy", uiKey("Copy selected cards"), nullptr);
    // The board only announces the request; whoever is connected to the signal does the pasting.
    // refresh() leaves this button alone, so it does not depend on the selection.
    add("ideaMapPaste", "content_paste", uiKey("Paste cards"), [&board] { emit board.pasteRequested(); });
    add("ideaMapDuplicate", "control_point_duplicate", uiKey("Duplicate selected cards"), nullptr);
    add("ideaMapRemoveSelected", "delete", uiKey("Remove selected cards from map"), nullptr);
    add("ideaMapStructureItems", "account_tree", uiKey("Create structure items from selected notes"), nullptr);
    menuButton("ideaMapArrange", "align_horizontal_left", uiKey("Arrange selected cards"), m_arrangeMenu);
    for (const ArrangeEntry &entry : kArrangeEntries) {
        if (entry.separatorBefore)
            m_arrangeMenu->addSeparator();
        QAction *action = m_arrangeMenu->addAction(QString::fromUtf8(entry.english));
        action->setData(QString::fromUtf8(entry.english));
        const IdeaMapLayoutAction layout = entry.action;
        connect(action, &QAction::triggered, this, [&board, layout] { board.arrangeSelection(layout); });
    }
    add("ideaMapAutoArrange", "auto_fix_high", uiKey("Auto arrange map"), nullptr);
    row->addWidget(verticalDivider());
    add("ideaMapSelectMode", "select_all", uiKey("Select cards"),
        [&board] { board.setSelectMode(!board.selection().selectMode); });
    add("ideaMapConnectMode", "alt_route", uiKey("Connect cards"),
        [&board] { board.setConnectMode(!board.selection().connectMode); });
    menuButton("ideaMapConnections", "account_tree", uiKey("Map connections"), m_connectionsMenu);
    // Filled when opened: a board may hold many connections.
    connect(m_connectionsMenu, &QMenu::aboutToShow, this, &IdeaMapToolbar::fillConnectionsMenu);
    row->addWidget(verticalDivider());

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("ideaMapSearch"));
    m_search->setFixedWidth(kSearchWidth);
    m_search->setClearButtonEnabled(true);
    QAction *searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(searchIcon, [searchIcon] { searchIcon->setIcon(app_icons::icon(u"search", iconColor())); });
    followLanguage(m_search, [field = m_search]() { field->setPlaceholderText(uiText(QStringLiteral("Search map"))); });
    // Every change of the text sets the query at once. Outer blanks are dropped, so a space typed
    // after a word does not change the search.
    connect(m_search, &QLineEdit::textChanged, this,
            [&board](const QString &text) { board.document().setSearchQuery(ecma::trim(text)); });
    row->addWidget(m_search);
    menuButton("ideaMapFilter", "filter_alt", uiKey("Filter map cards"), m_filterMenu);
    for (const FilterEntry &entry : kFilterEntries) {
        QAction *action = m_filterMenu->addAction(QString::fromUtf8(entry.english));
        action->setData(QString::fromUtf8(entry.english));
        // The actions form no exclusive group; fillFilterMenu() sets every mark from the board's
        // filter.
        action->setCheckable(true);
        const IdeaMapFilter filter = entry.filter;
        connect(action, &QAction::triggered, this, [&board, filter] { board.document().setFilter(filter); });
    }
    row->addSpacing(8);
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("ideaMapCounter"));
    applyTextStyle(m_counter, AppTextStyle::labelSmall);
    setThemeForeground(m_counter, ColorRole::onSurfaceVariant);
    row->addWidget(m_counter);
    row->addWidget(verticalDivider());
    add("ideaMapZoomOut", "zoom_out", uiKey("Zoom out"), nullptr);
    m_zoom = new QPushButton;
    m_zoom->setObjectName(QStringLiteral("ideaMapZoomReset"));
    m_zoom->setFlat(true);
    // As wide as its widest text, so the row never moves as the zoom changes.
    m_zoom->setText(QStringLiteral("400%"));
    m_zoom->setMinimumWidth(m_zoom->sizeHint().width());
    Tooltip::attach(m_zoom, QStringLiteral("Reset zoom"));
    connect(m_zoom, &QPushButton::clicked, this,
            [&board] { board.changeView([](IdeaMapViewState &view) { view.resetView(); }); });
    row->addWidget(m_zoom);
    add("ideaMapZoomIn", "zoom_in", uiKey("Zoom in"), nullptr);
    add("ideaMapFit", "fit_screen", uiKey("Fit map to window"), [&board] { board.fitCards(); });
    add("ideaMapMinimap", "map", uiKey("Hide minimap"), [&board] { board.setMinimapVisible(!board.minimapVisible()); });
    menuButton("ideaMapExport", "ios_share", uiKey("Export idea map"), m_exportMenu);
    // Created without text: retranslate() fills it in from the data.
    QAction *png = m_exportMenu->addAction(QString());
    png->setData(QStringLiteral("Export map as PNG"));
    // A disabled action cannot be triggered, so the handler may call the callback without testing
    // it; calling an empty one would throw.
    png->setEnabled(bool(m_actions.exportPng));
    connect(png, &QAction::triggered, this, [this] { m_actions.exportPng(); });
    QAction *exchange = m_exportMenu->addAction(QString());
    exchange->setData(QStringLiteral("Export map data"));
    exchange->setEnabled(bool(m_actions.exportData));
    connect(exchange, &QAction::triggered, this, [this] { m_actions.exportData(); });
    add("ideaMapImport", "file_download", uiKey("Import idea map"), m_actions.importMap);
    // Takes up the spare width, which keeps the tools at the left and the overflow button, added
    // after it, at the right end.
    row->addStretch(1);
    m_overflowMenu = new QMenu(this);
    m_overflowMenu->setObjectName(QStringLiteral("ideaMapOverflowMenu"));
    m_overflow = add("ideaMapOverflow", "more_horiz", uiKey("More tools"), nullptr);
    m_overflow->setMenu(m_overflowMenu);
    m_overflow->setPopupMode(QToolButton::InstantPopup);
    m_overflow->setEnabled(true);
    m_overflow->hide();
    connect(m_overflowMenu, &QMenu::aboutToShow, this, &IdeaMapToolbar::fillOverflowMenu);
    // Reserves the width of kCounterWidthText, so that counts no wider than that do not shift the
    // controls beside them.
    m_counter->setMinimumWidth(m_counter->fontMetrics().horizontalAdvance(QString::fromLatin1(kCounterWidthText)));
    m_counter->setAlignment(Qt::AlignCenter);
    // The selection's commands go first, then those that add to the board.
    for (const char *name :
         {"ideaMapArrange", "ideaMapAutoArrange", "ideaMapStructureItems", "ideaMapConnections", "ideaMapDuplicate",
          "ideaMapCopy", "ideaMapPaste", "ideaMapRemoveSelected", "ideaMapAddGroup", "ideaMapAddImage",
          "ideaMapAddBranch", "ideaMapAddProjectItem", "ideaMapSettings", "ideaMapNewBoard", "ideaMapAddNote"})
        m_overflowOrder.append(button(QString::fromLatin1(name)));

    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &IdeaMapToolbar::retranslate);
    // The default board's star and the open overflow menu's icons are
    // drawn in the theme's colours.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this] {
        const QIcon star = app_icons::icon(u"star", ThemeScope::instance().theme().color(ColorRole::primary));
        for (int i = 0; i < m_boards->count(); ++i) {
            // Only the default board was given an icon, so having one identifies the entry.
            // Replacing it in place keeps the list and its current entry.
            if (!m_boards->itemIcon(i).isNull())
                m_boards->setItemIcon(i, star);
        }
        restyleOverflowMenu();
    });
    // Texts first, then states. The board list is filled by refresh(), since its key cannot equal
    // the empty one the toolbar starts with.
    retranslate();
    refresh();
}

// Null when no button has the name. refresh() uses the result without a test, so each name there
// must be one given in the constructor.
IconButton *IdeaMapToolbar::button(const QString &objectName) const
{
    return findChild<IconButton *>(objectName);
}

QSize IdeaMapToolbar::sizeHint() const
{
    return {m_row->sizeHint().width(), kHeight};
}

QSize IdeaMapToolbar::minimumSizeHint() const
{
    return {0, kHeight};
}

void IdeaMapToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutRow();
}

// Asks isHidden(), which is true for a button hidden on purpose. Not being visible would also be
// true of every button while the toolbar itself is not shown.
QList<IconButton *> IdeaMapToolbar::overflowButtons() const
{
    QList<IconButton *> hidden;
    for (IconButton *candidate : findChildren<IconButton *>()) {
        if (m_overflowOrder.contains(candidate) && candidate->isHidden())
            hidden.append(candidate);
    }
    // In row order, as the layout holds them.
    std::sort(hidden.begin(), hidden.end(), [this](IconButton *a, IconButton *b) {
        return m_row->layout()->indexOf(a) < m_row->layout()->indexOf(b);
    });
    return hidden;
}

void IdeaMapToolbar::layOutRow()
{
    // Every control back in the row, then the least used leave it one by one
    // until the rest and the overflow button fit.
    for (IconButton *candidate : m_overflowOrder)
        candidate->show();
    m_overflow->hide();
    // Drops the cached sizes, so that the minimum below counts the buttons just shown and leaves
    // out the overflow button.
    m_row->layout()->invalidate();
    int needed = m_row->layout()->minimumSize().width();
    // With a width of 1000, a need of 1100 and buttons of 40, the overflow button raises the need
    // to 1140. Four buttons then leave, through 1100, 1060 and 1020 to 980, which fits.
    if (needed > width()) {
        m_overflow->show();
        needed += m_overflow->sizeHint().width();
        for (IconButton *candidate : m_overflowOrder) {
            if (needed <= width())
                break;
            // Exact only because the row's spacing is 0: with gaps between the controls, a hidden
            // button would free its gap too.
            needed -= candidate->sizeHint().width();
            candidate->hide();
        }
    }
    m_row->layout()->invalidate();
    // If the row is still too wide with all candidates gone, it keeps its minimum width and runs
    // past the toolbar's edge instead of squeezing its controls.
    m_row->setGeometry(0, 0, std::max(width(), m_row->layout()->minimumSize().width()), kHeight);
}

// Runs at each opening, so the entries show which buttons are hidden and enabled at that moment.
void IdeaMapToolbar::fillOverflowMenu()
{
    clearMenuAfterUserActions(m_overflowMenu);
    // Submenus are children of the menu and are not deleted with its entries. They are detached
    // first, so that the next filling does not find them again.
    for (QMenu *old : m_overflowMenu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        old->setParent(nullptr);
        deleteAfterUserActions(old);
    }
    for (IconButton *hidden : overflowButtons()) {
        const QIcon icon = app_icons::icon(hidden->iconName(), iconColor());
        const QString text = uiText(hidden->englishTooltip());
        if (QMenu *menu = hidden->menu()) {
            QMenu *submenu = m_overflowMenu->addMenu(icon, text);
            submenu->menuAction()->setData(hidden->objectName());
            submenu->setEnabled(hidden->isEnabled());
            // The order matters: the source menu is filled first, then its actions are copied. The
            // actions belong to that menu, so clear() only takes them out of the submenu, and
            // choosing one does the same as in the row.
            connect(submenu, &QMenu::aboutToShow, this, [submenu, menu] {
                // The button's own menu fills itself when it opens.
                emit menu->aboutToShow();
                submenu->clear();
                submenu->addActions(menu->actions());
            });
            // Something to show before the first opening fills it.
            submenu->addActions(menu->actions());
            continue;
        }
        QAction *action = m_overflowMenu->addAction(icon, text);
        // The name leads restyleOverflowMenu() back from the entry to its button.
        action->setData(hidden->objectName());
        action->setEnabled(hidden->isEnabled());
        // Clicks the hidden button itself, so the entry always uses the handler that refresh() set
        // last.
        connect(action, &QAction::triggered, hidden, &QToolButton::click);
    }
}

void IdeaMapToolbar::restyleOverflowMenu()
{
    // An open menu keeps its entries: only their icons and texts change.
    for (QAction *action : m_overflowMenu->actions()) {
        // Covers submenus as well, whose menu actions carry the same kind of name; an entry
        // without a matching button stays as it is.
        const IconButton *hidden = button(action->data().toString());
        if (!hidden)
            continue;
        action->setIcon(app_icons::icon(hidden->iconName(), iconColor()));
        action->setText(uiText(hidden->englishTooltip()));
    }
}

void IdeaMapToolbar::retranslate()
{
    // In these three menus the data is the English text, so the translation can be repeated at any
    // time. The settings menu keeps short command names there instead and is therefore built anew.
    for (QMenu *menu : {m_arrangeMenu, m_filterMenu, m_exportMenu}) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                action->setText(uiText(action->data().toString()));
        }
    }
    fillSettingsMenu();
    restyleOverflowMenu();
}

// Visible cards before all cards of the board: 12 shown of 40 gives 12/40.
QString IdeaMapToolbar::counterText() const
{
    const IdeaMapBoardController &board = m_workspace.board();
    return formatGroupedInteger(qint64(board.document().scene().visibleCount())) + u'/' + formatGroupedInteger(qint64(board.document().cards().size()));
}

QString IdeaMapToolbar::zoomText() const
{
    return QStringLiteral("%1%").arg(m_workspace.board().view().zoomPercent());
}

// Has to run after a change of the board, its selection or its view, as the states and handlers
// set here hold until the next call.
void IdeaMapToolbar::refresh()
{
    IdeaMapBoardController &board = m_workspace.board();
    const auto &selected = board.selection().selectedCardIds;
    const bool anySelected = !selected.empty();
    const bool noteSelected = board.document().anyNoteCard(selected);
    // Passes a null handler when the command does not apply. A callback that is itself empty gives
    // the same result, even when the condition holds.
    const auto enable = [this](const char *name, bool on, std::function<void()> pressed) {
        button(QString::fromLatin1(name))->setOnPressed(on ? std::move(pressed) : nullptr);
    };

    // The board menu is filled again only when the boards changed, not at
    // every step of a drag.
    QStringList boardsKey{QString::number(board.document().boardId().value_or(0))};
    // One string per board after the current board's id: a default board 7 titled Plot gives
    // "7*Plot", any other "7 Plot". A new title, default, order or current board thus changes the
    // key.
    for (const IdeaMapBoard &b : m_workspace.boards())
        boardsKey << QString::number(b.id) + (b.isDefault ? u'*' : u' ') + b.title;
    if (boardsKey != m_boardsKey) {
        m_boardsKey = boardsKey;
        fillBoardMenu();
        fillSettingsMenu();
    }

    enable("ideaMapAddBranch", !m_workspace.nodes().empty(), m_actions.addStructureBranch);
    enable("ideaMapUndo", board.document().canUndo(), [&board] { board.undo(); });
    enable("ideaMapRedo", board.document().canRedo(), [&board] { board.redo(); });
    enable("ideaMapCopy", anySelected, [&board] { emit board.copyRequested(); });
    enable("ideaMapDuplicate", anySelected, [&board] { emit board.duplicateRequested(); });
    enable("ideaMapRemoveSelected", anySelected, [&board] { board.deleteSelectedCards(); });
    enable("ideaMapStructureItems", noteSelected, m_actions.createStructureItems);
    // Menu buttons have no handler to take away, so they are enabled directly. Arranging needs at
    // least two cards.
    button(QStringLiteral("ideaMapArrange"))->setEnabled(selected.size() > 1);
    enable("ideaMapAutoArrange", !board.document().cards().empty(), [&board] { board.autoLayout(); });
    button(QStringLiteral("ideaMapSelectMode"))->setSelected(board.selection().selectMode);
    button(QStringLiteral("ideaMapConnectMode"))->setSelected(board.selection().connectMode);
    button(QStringLiteral("ideaMapConnections"))->setEnabled(!board.document().connections().empty());
    fillFilterMenu();
    m_counter->setText(counterText());
    const IdeaMapViewState &view = board.view();
    enable("ideaMapZoomOut", view.canZoomOut(), [&board] { board.changeView([](IdeaMapViewState &v) { v.zoomOut(); }); });
    enable("ideaMapZoomIn", view.canZoomIn(), [&board] { board.changeView([](IdeaMapViewState &v) { v.zoomIn(); }); });
    m_zoom->setText(zoomText());
    IconButton *minimap = button(QStringLiteral("ideaMapMinimap"));
    minimap->setSelected(board.minimapVisible());
    // The tooltip names what the next press will do, not the present state.
    minimap->setEnglishTooltip(board.minimapVisible() ? QStringLiteral("Hide minimap") : QStringLiteral("Show minimap"));
}

void IdeaMapToolbar::fillBoardMenu()
{
    const IdeaMapBoardController &board = m_workspace.board();
    m_filling = true;
    m_boards->clear();
    const QColor star = ThemeScope::instance().theme().color(ColorRole::primary);
    for (const IdeaMapBoard &b : m_workspace.boards()) {
        if (b.isDefault)
            m_boards->addItem(app_icons::icon(u"star", star), b.title, b.id);
        else
            m_boards->addItem(b.title, b.id);
        // Without a current board no id matches, and the box stays on its first entry.
        if (b.id == board.document().boardId())
            m_boards->setCurrentIndex(m_boards->count() - 1);
    }
    m_boards->setIconSize(QSize(kStarIconSize, kStarIconSize));
    m_filling = false;
}

void IdeaMapToolbar::fillSettingsMenu()
{
    clearMenuAfterUserActions(m_settingsMenu);
    const IdeaMapBoard *current = m_workspace.currentBoard();
    QAction *rename = m_settingsMenu->addAction(uiText(QStringLiteral("Rename idea map")));
    rename->setData(QStringLiteral("rename"));
    connect(rename, &QAction::triggered, this, [this] { m_workspace.renameBoard(); });
    // Left out when there is no current board or it is the default already, so the menu may have
    // two entries or three.
    if (current && !current->isDefault) {
        QAction *makeDefault = m_settingsMenu->addAction(uiText(QStringLiteral("Make default")));
        makeDefault->setData(QStringLiteral("default"));
        connect(makeDefault, &QAction::triggered, this, [this] { m_workspace.setDefaultBoard(); });
    }
    QAction *remove = m_settingsMenu->addAction(uiText(QStringLiteral("Delete idea map")));
    remove->setData(QStringLiteral("delete"));
    // The last board cannot be deleted from here.
    remove->setEnabled(m_workspace.boards().size() > 1);
    connect(remove, &QAction::triggered, this, [this] {
        if (m_actions.run)
            m_actions.run(m_workspace.deleteBoard());
    });
}

void IdeaMapToolbar::fillConnectionsMenu()
{
    clearMenuAfterUserActions(m_connectionsMenu);
    IdeaMapBoardController &board = m_workspace.board();
    const QFontMetrics metrics(m_connectionsMenu->font());
    for (const IdeaMapConnection &connection : board.document().connections()) {
        // Reads like "Storm -> Harbour - causes"; an undirected connection has two dashes in place
        // of the arrow, and a blank label adds nothing.
        QString text = cardTitleOf(board.document().cards(), connection.fromCardId)
                       + (connection.directed ? QStringLiteral(" -> ") : QStringLiteral(" -- "))
                       + cardTitleOf(board.document().cards(), connection.toCardId);
        if (const QString label = ecma::trim(connection.label); !label.isEmpty())
            text += QStringLiteral(" - ") + label;
        QAction *action = m_connectionsMenu->addAction(app_icons::icon(u"edit", iconColor()),
                                                       metrics.elidedText(text, Qt::ElideRight, kConnectionEntryWidth));
        // The data keeps the full text, while the entry shows it cut to the width.
        action->setData(text);
        // Copied, because the connection belongs to the board's list and may be gone by the time
        // the entry is chosen.
        const qint64 id = connection.id;
        connect(action, &QAction::triggered, this, [&board, id] { board.editConnection(id); });
    }
}

void IdeaMapToolbar::fillFilterMenu()
{
    const IdeaMapFilter current = m_workspace.board().document().filter();
    const QList<QAction *> actions = m_filterMenu->actions();
    // Bounded by both sizes, so a menu with fewer actions than the table is not read past its end.
    for (size_t i = 0; i < kFilterEntries.size() && i < size_t(actions.size()); ++i)
        actions[qsizetype(i)]->setChecked(kFilterEntries[i].filter == current);
    // Marks the button while some filter is on, so hidden cards can be explained without opening
    // the menu.
    button(QStringLiteral("ideaMapFilter"))->setSelected(current != IdeaMapFilter::all);
}

} // namespace zembra
