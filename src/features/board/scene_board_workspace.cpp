/*
 * Shows the book's sections as cards in one column per status and writes the author's changes back
 * to the store. load() reads everything into _data and _rows, and _redraw() derives the visible
 * page, cards and counts from them. A changed filter only needs _redraw(), since the prepared rows
 * are kept between loads. A change to a section goes to the repository first, then load() reads it
 * back, and last the window is told to refresh its own nodes.
 */
#include "features/board/scene_board_workspace.h"

#include "data/store/repositories/project_planning_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/util/error_text.h"
#include "features/board/scene_board_column.h"
#include "features/board/scene_board_prompts.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

namespace {

// The values double as indexes into the stacked widget, so the constructor must insert the pages
// in this order.
enum Page { loadingPage, errorPage, boardPage };
constexpr int appBarPadding = 16;
constexpr int toolbarPadding = 12;

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    return line;
}

} // namespace

// The prompts are held by reference and must outlive the board. The widgets are built before the
// closing _redraw(), which touches the toolbar's buttons and labels.
SceneBoardWorkspace::SceneBoardWorkspace(SceneBoardWorkspaceInputs inputs, SceneBoardPrompts &prompts, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
    , _prompts(prompts)
{
    setObjectName(QStringLiteral("SceneBoardWorkspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QHBoxLayout *appBar =
        workspaceAppBar(QStringLiteral("Manuscript board"), QStringLiteral("sceneBoardTitle"), appBarPadding);
    _refresh = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), [this]() { load(); });
    _refresh->setObjectName(QStringLiteral("sceneBoardRefresh"));
    appBar->addWidget(_refresh);
    column->addLayout(appBar);
    column->addWidget(divider());

    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("sceneBoardPages"));
    _pages->insertWidget(loadingPage, workspaceLoadingPage());

    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch(1);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("sceneBoardError"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    setThemeForeground(_errorText, ColorRole::error);
    failedLayout->addWidget(_errorText);
    auto *retry = new LocalizedButton(UiText(uiKey("Try again")), ButtonKind::filled);
    retry->setObjectName(QStringLiteral("sceneBoardRetry"));
    retry->setIconName(QStringLiteral("refresh"));
    connect(retry, &QPushButton::clicked, this, [this]() { load(); });
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    _pages->insertWidget(errorPage, failed);

    auto *board = new QWidget;
    auto *boardLayout = new QVBoxLayout(board);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(toolbarPadding, toolbarPadding, toolbarPadding, toolbarPadding);
    toolbar->setSpacing(toolbarGap);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("sceneBoardSearch"));
    _search->setFixedWidth(searchWidth);
    followLanguage(_search, [field = _search]() { field->setPlaceholderText(uiText(QStringLiteral("Search board"))); });
    QAction *searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(searchIcon, [searchIcon]() {
        searchIcon->setIcon(app_icons::icon(QStringLiteral("search"),
                                            ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
    });
    // textChanged comes for typed text and for setText() or clear() alike, so this is the one
    // place where the search text enters the filter. It is not emitted when the text stays the
    // same.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _filter.searchText = text;
        _redraw();
    });
    toolbar->addWidget(_search);
    _clearSearch = new IconButton(QStringLiteral("close"), QStringLiteral("Clear search"), [this]() { setSearchText({}); });
    _clearSearch->setObjectName(QStringLiteral("sceneBoardClearSearch"));
    toolbar->addWidget(_clearSearch);
    _characters = new LocalizedButton(UiText(), ButtonKind::outlined);
    _characters->setObjectName(QStringLiteral("sceneBoardCharacters"));
    _characters->setIconName(QStringLiteral("person"));
    connect(_characters, &QPushButton::clicked, this, [this]() { pickFilter(PlanningItemType::character); });
    toolbar->addWidget(_characters);
    _plotThreads = new LocalizedButton(UiText(), ButtonKind::outlined);
    _plotThreads->setObjectName(QStringLiteral("sceneBoardPlotThreads"));
    _plotThreads->setIconName(QStringLiteral("timeline"));
    connect(_plotThreads, &QPushButton::clicked, this, [this]() { pickFilter(PlanningItemType::plotThread); });
    toolbar->addWidget(_plotThreads);
    _clearFilters = new IconButton(QStringLiteral("filter_alt_off"), QStringLiteral("Clear filters"),
                                   [this]() { clearFilters(); });
    _clearFilters->setObjectName(QStringLiteral("sceneBoardClearFilters"));
    toolbar->addWidget(_clearFilters);
    _count = new LocalizedText;
    _count->setObjectName(QStringLiteral("sceneBoardCount"));
    setThemeForeground(_count, ColorRole::onSurfaceVariant);
    toolbar->addWidget(_count);
    toolbar->addStretch(1);
    // The bar is as tall as its clear buttons whether they show or not, so
    // typing a search does not move and resize every column below it.
    toolbar->addStrut(std::max(_clearSearch->sizeHint().height(), _clearFilters->sizeHint().height()));
    boardLayout->addLayout(toolbar);
    boardLayout->addWidget(divider());

    _scroller = new QScrollArea;
    _scroller->setObjectName(QStringLiteral("sceneBoardColumns"));
    _scroller->setFrameShape(QFrame::NoFrame);
    // The strip is resized with the viewport and the vertical bar is off, so the board itself
    // scrolls only sideways, when the columns need more width than there is.
    _scroller->setWidgetResizable(true);
    _scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // One index ties a status, its widget in _columns and its card list in scene_board::Columns
    // together; _redraw() relies on this match.
    for (std::size_t i = 0; i < scene_board::columnStatuses.size(); ++i) {
        // The check reads _data when it is called, so it follows each reload without being set up
        // again. The index is captured by value because the loop variable is gone by then.
        auto *status = new SceneBoardColumn(scene_board::columnStatuses[i], [this, i](qint64 nodeId) {
            return scene_board::acceptsDrop(_data.nodes, nodeId, scene_board::columnStatuses[i]);
        });
        connect(status, &SceneBoardColumn::dropped, this,
                [this](qint64 nodeId, BookNodeStatus to) { moveToStatus(nodeId, to); });
        // The queued lambda keeps its own copy of the node, because the signal's reference need
        // not last until the call runs. With the board as context object, Qt drops the call if the
        // board is destroyed first.
        connect(status->list(), &SceneBoardCardList::editRequested, this, [this](const BookNode &node) {
            // The dialog opens once the click is over.
            QMetaObject::invokeMethod(this, [this, node]() { editNode(node); }, Qt::QueuedConnection);
        });
        connect(status->list(), &SceneBoardCardList::openRequested, this, [this](qint64 nodeId) {
            // The window may replace this screen while it opens the section.
            QMetaObject::invokeMethod(this, [this, nodeId]() { openNode(nodeId); }, Qt::QueuedConnection);
        });
        row->addWidget(status);
        _columns[i] = status;
    }
    row->addStretch(1);
    _scroller->setWidget(strip);
    boardLayout->addWidget(_scroller, 1);
    _pages->insertWidget(boardPage, board);
    column->addWidget(_pages, 1);

    // _loading is still true here, so this selects the loading page and sets up the toolbar.
    // load() then runs to its end within the constructor and leaves either the board page or the
    // error page.
    _redraw();
    load();
}

SceneBoardWorkspace::~SceneBoardWorkspace() = default;

// Gives null for a status without a column. Otherwise the position in columnStatuses is the index
// of the widget: ready is found at position 3, so the result is _columns[3].
SceneBoardColumn *SceneBoardWorkspace::column(BookNodeStatus status) const
{
    const auto found = std::find(scene_board::columnStatuses.begin(), scene_board::columnStatuses.end(), status);
    return found == scene_board::columnStatuses.end() ? nullptr
                                                       : _columns[std::size_t(found - scene_board::columnStatuses.begin())];
}

// Lists what the column holds now, so cards hidden by the filter are missing. The status must be
// one of the five in columnStatuses, because the result of column() is used without a null check.
std::vector<qint64> SceneBoardWorkspace::cardIds(BookNodeStatus status) const
{
    std::vector<qint64> ids;
    for (const SceneBoardCardData &card : column(status)->list()->cardModel()->cards())
        ids.push_back(card.node.id);
    return ids;
}

QString SceneBoardWorkspace::countText() const
{
    return _count->text();
}

// Reads the whole board again and redraws it, before returning to the caller. A failed read does
// not reach the caller as an exception: it becomes _error, and _redraw() shows it on the error
// page, where the retry button calls this method again.
void SceneBoardWorkspace::load()
{
    try {
        // The lists are gathered in a local first, so a listing that throws halfway cannot leave
        // new nodes beside old links in _data.
        SceneBoardData fresh;
        fresh.nodes = _inputs.structure->listNodes();
        fresh.characters = _inputs.planning->listPlanningItems(PlanningItemType::character);
        fresh.plotThreads = _inputs.planning->listPlanningItems(PlanningItemType::plotThread);
        fresh.linksByNode =
            _inputs.planning->listPlanningItemIdsByNode({PlanningItemType::character, PlanningItemType::plotThread});
        // The rows are prepared before the move, which empties the lists they are made from.
        _rows = scene_board::prepareRows(fresh);
        _data = std::move(fresh);
        _error.reset();
    } catch (...) {
        // The board keeps the lists it had.
        _error = currentErrorText();
    }
    // Cleared after success and failure alike, and not set again by a later load, so a reload
    // leaves the current page in place until its result is known.
    _loading = false;
    _redraw();
}

// Compares the whole list, so a changed field or a different order is enough to reload. Before the
// first load has ended it does nothing, as that load reads the nodes anyway.
void SceneBoardWorkspace::followNodes(const std::vector<BookNode> &nodes)
{
    if (!_loading && nodes != _data.nodes)
        load();
}

// Goes through the field so that the text on screen and the filter cannot differ; the textChanged
// handler stores the text and redraws.
void SceneBoardWorkspace::setSearchText(const QString &text)
{
    _search->setText(text);
}

// The two selections are emptied first, because clearing the field redraws at once through
// textChanged and must already find them empty. With a search of "fog" and two characters chosen,
// that gives a single redraw with no filter left. An empty field would emit nothing, so that case
// redraws directly.
void SceneBoardWorkspace::clearFilters()
{
    _filter.characterIds.clear();
    _filter.plotThreadIds.clear();
    // Emptying the field redraws the board.
    if (_search->text().isEmpty())
        _redraw();
    else
        _search->clear();
}

// Every type other than character is treated as plot threads, both for the items offered and for
// the selection replaced.
void SceneBoardWorkspace::pickFilter(PlanningItemType type)
{
    const bool characters = type == PlanningItemType::character;
    // The dialog runs its own event loop, in which the board can be destroyed. The guard has to be
    // tested before a member is touched again.
    const QPointer<SceneBoardWorkspace> self(this);
    const std::optional<std::vector<qint64>> chosen =
        _prompts.pickFilter(this, type, characters ? _data.characters : _data.plotThreads,
                            characters ? _filter.characterIds : _filter.plotThreadIds);
    if (!self || !chosen)
        return;
    (characters ? _filter.characterIds : _filter.plotThreadIds) = *chosen;
    _redraw();
}

// Checks the drop once more against the current nodes, so an unknown id or a card already in that
// column causes no write and no reload.
void SceneBoardWorkspace::moveToStatus(qint64 nodeId, BookNodeStatus status)
{
    if (!scene_board::acceptsDrop(_data.nodes, nodeId, status))
        return;
    NodeChanges changes;
    changes.status = status;
    try {
        _inputs.structure->updateNode(nodeId, changes);
    } catch (...) {
        _failedWrite(currentErrorText());
        return;
    }
    // The board reloads before the window does. If the window then passes its new list to
    // followNodes(), the lists already match and no second load is needed.
    load();
    if (_inputs.refreshNodes)
        _inputs.refreshNodes();
}

// The node is read again after the dialog closes, for its id, so the reference must stay valid
// until then. All six values of the draft are written, including those the author left as they
// were.
void SceneBoardWorkspace::editNode(const BookNode &node)
{
    // As in pickFilter(), the board may be gone when the dialog returns, and nothing may be
    // written through _inputs then.
    const QPointer<SceneBoardWorkspace> self(this);
    const std::optional<SceneBoardDraft> draft = _prompts.editCard(this, node);
    if (!self || !draft)
        return;
    NodeChanges changes;
    changes.title = draft->title;
    changes.summary = draft->summary;
    changes.status = draft->status;
    changes.includeInExport = draft->includeInExport;
    changes.includeTitleInExport = draft->includeTitleInExport;
    changes.startOnNewPage = draft->startOnNewPage;
    try {
        _inputs.structure->updateNode(node.id, changes);
    } catch (...) {
        // A failed write ends here, after the message and the reload; refreshNodes is not called,
        // since no change was stored.
        _failedWrite(currentErrorText());
        return;
    }
    load();
    if (_inputs.refreshNodes)
        _inputs.refreshNodes();
}

void SceneBoardWorkspace::openNode(qint64 nodeId)
{
    // The callback is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (_inputs.openNode)
        _inputs.openNode(nodeId);
}

// Reports the error in the log and, if there is a message callback, to the author. If the reload
// that follows fails as well, the board turns to its error page.
void SceneBoardWorkspace::_failedWrite(const QString &error)
{
    qWarning("Board write failed: %s", qPrintable(error));
    if (_inputs.showMessage)
        _inputs.showMessage(UiText(uiKey("Section could not be saved")) + QStringLiteral(": ") + error);
    // What shows must be what is stored.
    load();
}

// Brings the buttons and the count in line with the filter and the last drawn board. With two
// characters chosen the chip reads "Characters (2)" and is filled; with none it reads "Characters"
// and is outlined. While loading or after an error the counts are those of the last board drawn,
// or 0 of 0 before the first.
void SceneBoardWorkspace::_redrawToolbar()
{
    _refresh->setEnabled(!_loading);
    _clearSearch->setVisible(!_filter.searchText.isEmpty());
    _characters->setEnglishText(scene_board::chipText(uiKey("Characters"), _filter.characterIds.size()));
    const auto chipKind = [](const std::vector<qint64> &selected) {
        return selected.empty() ? ButtonKind::outlined : ButtonKind::filledTonal;
    };
    if (_characters->kind() != chipKind(_filter.characterIds))
        _characters->setKind(chipKind(_filter.characterIds));
    _plotThreads->setEnglishText(scene_board::chipText(uiKey("Plot threads"), _filter.plotThreadIds.size()));
    if (_plotThreads->kind() != chipKind(_filter.plotThreadIds))
        _plotThreads->setKind(chipKind(_filter.plotThreadIds));
    _clearFilters->setVisible(_filter.isActive());
    _count->setEnglishText(scene_board::countText(_shownCount, _rowCount));
}

// Chooses the page: loading comes before an error, and an error before the board. In the first two
// cases the columns are not touched, and a filter changed meanwhile takes effect at the next
// successful load.
void SceneBoardWorkspace::_redraw()
{
    if (_loading) {
        _pages->setCurrentIndex(loadingPage);
        _redrawToolbar();
        return;
    }
    if (_error) {
        _errorText->setText(*_error);
        _pages->setCurrentIndex(errorPage);
        _redrawToolbar();
        return;
    }
    // The filter is applied to all prepared rows each time, so loosening it brings cards back
    // without a read from the store.
    scene_board::Columns shown = scene_board::columns(_rows, _filter);
    _shownCount = shown.shownCount;
    _rowCount = shown.rowCount;
    for (std::size_t i = 0; i < _columns.size(); ++i)
        _columns[i]->setCards(std::move(shown.cards[i]));
    _pages->setCurrentIndex(boardPage);
    // Comes after the counts are set, because the toolbar prints them.
    _redrawToolbar();
}

} // namespace zembra
