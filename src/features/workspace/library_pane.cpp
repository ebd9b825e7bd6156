/*
 * Shows the open book's name, the manuscript search and the structure tree in one column, and
 * passes what the user does on to the actions object in its inputs. Data runs one way: new inputs
 * arrive through setInputs or refresh, and rebuild brings the widgets in line with them. The
 * signal handlers read the current inputs when they fire, so they are connected once and stay
 * valid when the inputs change. The recent books dialog hangs on the window instead of the pane,
 * which is why its callbacks check that the pane still exists.
 */
#include "features/workspace/library_pane.h"

#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "features/structure/book_structure_pane.h"
#include "features/workspace/recent_projects_dialog.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/tooltip.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Side of the button's square icons in logical pixels; the room left for the title is worked out
// from it.
constexpr int kIconSize = 20;

// One hit of the manuscript search: its title and preview on one line each.
QWidget *hitRow(const SearchHit &hit, const QString &query, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    auto *icon = new QLabel(row);
    setThemeIcon(icon, QStringLiteral("find_in_page"), 18, ColorRole::primary);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto *title = new QLabel(row);
    auto *preview = new QLabel(row);
    applyTextStyle(title, AppTextStyle::labelLarge);
    applyTextStyle(preview, AppTextStyle::bodySmall);
    setThemeForeground(preview, ColorRole::onSurfaceVariant);
    // Elided to the pane's width when the row is laid out.
    title->setText(hit.nodeTitle);
    preview->setText(LibraryPane::hitContext(hit.preview, query));
    title->setMinimumWidth(10);
    preview->setMinimumWidth(10);
    // Ignored takes the text's own width out of the layout, so a long title or preview cannot push
    // the row wider than the list, which has no horizontal scroll bar.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(preview);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// Collapses the whitespace first and looks for the match afterwards, so the position found counts
// characters of the line as shown, not of the stored text.
QString LibraryPane::hitContext(const QString &storedPreview, const QString &query)
{
    QString line;
    bool inSpace = false;
    for (const QChar c : ManuscriptFormatting::toPlainText(storedPreview)) {
        if (ecma::isWhiteSpace(c)) {
            // A gap is only noted here and written before the next visible character. Leading
            // whitespace is dropped because the line is still empty, and trailing whitespace
            // because nothing follows: "  a \n b " becomes "a b".
            inSpace = !line.isEmpty();
            continue;
        }
        if (inSpace)
            line.append(u' ');
        inSpace = false;
        line.append(c);
    }
    // An empty query would match at position 0, so it is treated as not found.
    const QString wanted = ecma::trim(query);
    const qsizetype at = wanted.isEmpty() ? -1 : line.indexOf(wanted, 0, Qt::CaseInsensitive);
    // Covers both no match (-1) and a match near enough to the start; the line then stays whole.
    if (at <= hitContextLead)
        return line;
    // A match at 30 gives a start of 6: the first six characters give way to the ellipsis and 24
    // remain before the match.
    qsizetype start = at - hitContextLead;
    // A start between the two halves of a surrogate pair would leave a broken character, so it
    // moves back by one. The start is at least 1 here, so this stays inside the line.
    if (line.at(start).isLowSurrogate())
        --start;
    return QStringLiteral("\u2026") + line.mid(start);
}

CurrentBookButton::CurrentBookButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("CurrentBookButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
    Tooltip::attach(this, QStringLiteral("Switch book"));
    // The title and colors are looked up while painting, so a repaint is enough to follow a change
    // of language or theme.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, [this]() { update(); });
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { update(); });
}

void CurrentBookButton::setBookTitle(std::optional<QString> title)
{
    // Every rebuild of the pane comes through here, mostly with the title unchanged; the early
    // return spares the repaint.
    if (title == _title)
        return;
    _title = std::move(title);
    setAccessibleName(shownTitle());
    update();
}

QString CurrentBookButton::shownTitle() const
{
    // Only a missing title gets the substitute text; a book whose title is an empty string shows
    // as empty.
    return _title ? *_title : uiText(QStringLiteral("No book open"));
}

QSize CurrentBookButton::sizeHint() const
{
    // The width is a mere wish that the pane's column may stretch; the height is fixed in the
    // constructor.
    return QSize(200, height);
}

void CurrentBookButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    QColor background = theme.color(ColorRole::surfaceContainerLow);
    // A pressed button is usually under the mouse too, so isDown decides the strength: 0.1 when
    // pressed, 0.06 when merely hovered.
    if (underMouse() || isDown())
        background = compositeOver(theme.color(ColorRole::onSurface), isDown() ? 0.1 : 0.06, background);
    painter.fillPath(path, background);
    painter.setPen(theme.color(ColorRole::outlineVariant));
    painter.drawPath(path);

    // The icons are requested for the screen's pixel ratio but placed in logical pixels, which
    // keeps them sharp on scaled displays.
    const qreal ratio = devicePixelRatioF();
    const int midY = height / 2;
    painter.drawPixmap(QRect(12, midY - kIconSize / 2, kIconSize, kIconSize),
                       app_icons::pixmap(QStringLiteral("menu_book"), kIconSize,
                                         theme.color(ColorRole::primary), ratio));
    painter.drawPixmap(QRect(width() - 12 - kIconSize, midY - kIconSize / 2, kIconSize, kIconSize),
                       app_icons::pixmap(QStringLiteral("unfold_more"), kIconSize,
                                         theme.color(ColorRole::onSurfaceVariant), ratio));
    QFont font = textFont(AppTextStyle::titleSmall, this->font());
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(theme.color(ColorRole::onSurface));
    // Leaves out 12 + 20 + 10 = 42 pixels on either side, for the icon, its margin and a gap. At a
    // width of 200 the title gets 116.
    const QRect textRect(12 + kIconSize + 10, 0, width() - 2 * (12 + kIconSize + 10), height);
    // Measured with the same bold font the painter uses; another font's metrics would cut the
    // title too early or too late.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(shownTitle(), Qt::ElideRight, textRect.width()));
}

LibraryPane::LibraryPane(LibraryPaneInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("LibraryPane"));
    setThemeBackground(this, ColorRole::surfaceContainerLow);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);

    _bookButton = new CurrentBookButton(this);
    connect(_bookButton, &QAbstractButton::clicked, this, &LibraryPane::openRecentProjects);
    column->addWidget(_bookButton);
    column->addSpacing(8);

    auto *searchRow = new QHBoxLayout();
    searchRow->setSpacing(2);
    _searchField = new QLineEdit(this);
    _searchField->setObjectName(QStringLiteral("LibrarySearchField"));
    _searchField->setClearButtonEnabled(false);
    QAction *searchIcon = _searchField->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto paintSearchIcon = [searchIcon]() {
        searchIcon->setIcon(app_icons::icon(QStringLiteral("search"),
                                            ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
    };
    paintSearchIcon();
    // The action is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, searchIcon, paintSearchIcon);
    // textEdited reports the user's typing but not setText, so the text that rebuild writes into
    // the field does not come back as a new search text.
    connect(_searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_inputs.actions)
            _inputs.actions->setSearchText(text);
    });
    connect(_searchField, &QLineEdit::returnPressed, this, [this]() {
        if (_inputs.actions && _inputs.projectPath)
            _inputs.actions->runSearch();
    });
    searchRow->addWidget(_searchField, 1);
    _searchButton = new IconButton(QStringLiteral("arrow_forward"), QStringLiteral("Search"), {}, this);
    _searchButton->setObjectName(QStringLiteral("LibrarySearchButton"));
    searchRow->addWidget(_searchButton);
    column->addLayout(searchRow);

    column->addSpacing(6);
    _hits = new QListWidget(this);
    _hits->setObjectName(QStringLiteral("LibrarySearchHits"));
    _hits->setFrameShape(QFrame::NoFrame);
    _hits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Holds because rebuild gives every item the same height; rows of differing heights would need
    // this turned off.
    _hits->setUniformItemSizes(true);
    connect(_hits, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (_inputs.actions)
            _inputs.actions->selectNode(item->data(Qt::UserRole).toLongLong());
    });
    column->addWidget(_hits);

    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("LibraryPaneDivider"));
    divider->setFixedHeight(1);
    setThemeBackground(divider, ColorRole::outlineVariant);
    column->addSpacing(6);
    column->addWidget(divider);
    column->addSpacing(6);

    // Starts with empty inputs and gets its real ones from the rebuild below. Its stretch takes
    // the height that the fixed-height hit list leaves over.
    _structure = new BookStructurePane({}, this);
    column->addWidget(_structure, 1);

    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &LibraryPane::rebuild);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &LibraryPane::rebuild);
    // Has to come last, since it writes to all the widgets created above.
    rebuild();
}

void LibraryPane::setInputs(LibraryPaneInputs inputs)
{
    _inputs = std::move(inputs);
    rebuild();
}

bool LibraryPane::refresh(LibraryPaneInputs inputs)
{
    const LibraryPaneInputs &shown = _inputs;
    // Two missing nodes count as the same and one missing as different; drawsAlike is reached only
    // when both exist, so the dereference holds.
    const auto sameNode = [](const std::optional<BookNode> &a, const std::optional<BookNode> &b) {
        return a.has_value() == b.has_value() && (!a || BookStructurePane::drawsAlike(*a, *b));
    };
    // Compared before the new inputs are moved in, because shown refers to _inputs itself. The
    // node list stands last, so it is walked only when everything else agrees.
    const bool same = inputs.recentProjects == shown.recentProjects && inputs.projectPath == shown.projectPath
                      && inputs.selectedNodeId == shown.selectedNodeId && sameNode(inputs.selectedNode, shown.selectedNode)
                      && inputs.collapsedNodeIds == shown.collapsedNodeIds && inputs.searchText == shown.searchText
                      && inputs.searchHits == shown.searchHits && inputs.prompts == shown.prompts
                      && inputs.actions == shown.actions && inputs.unavailableRootActions == shown.unavailableRootActions
                      && BookStructurePane::drawsAlike(inputs.nodes, shown.nodes);
    // Stored even when nothing is redrawn, so inputs() and the click handlers work with the newest
    // values; the structure pane gets them at the next rebuild.
    _inputs = std::move(inputs);
    if (!same)
        rebuild();
    return !same;
}

// Empty without an open project, and also when the open project is missing from the recent list;
// the button then shows its substitute text in both cases.
std::optional<LibraryProject> LibraryPane::currentBook() const
{
    if (!_inputs.projectPath)
        return std::nullopt;
    for (const LibraryProject &project : _inputs.recentProjects) {
        if (project.filePath == *_inputs.projectPath)
            return project;
    }
    return std::nullopt;
}

RecentProjectsDialog *LibraryPane::recentProjectsDialog() const
{
    return _dialog;
}

void LibraryPane::openRecentProjects()
{
    // Nothing to switch to without recent books.
    if (_inputs.recentProjects.empty() || _dialog)
        return;
    // The dialog's parent is the window, so it can outlive this pane; the guard lets the callbacks
    // find that out.
    const AwaitGuard self(this);
    auto open = [self](const LibraryProject &project) {
        if (self && self->_inputs.actions)
            self->_inputs.actions->openLibraryProject(project);
    };
    auto forget = [self](LibraryProject project) {
        // The inner lambda captures nothing and takes the pane and project as parameters, because
        // a coroutine copies its parameters into its own frame. Captures would stay in the
        // temporary lambda object, which is gone by the time the coroutine resumes.
        return [](AwaitGuard<LibraryPane> pane, LibraryProject forgotten) -> QCoro::Task<std::vector<LibraryProject>> {
            if (!pane || !pane->_inputs.actions)
                co_return pane ? pane->_inputs.recentProjects : std::vector<LibraryProject>{};
            // Fetched before the wait, and the pane is not touched after it, so the pane may
            // disappear while the removal runs.
            LibraryPaneActions *actions = pane->_inputs.actions;
            std::vector<LibraryProject> remaining = co_await actions->forgetLibraryProject(std::move(forgotten));
            co_return remaining;
        }(self, std::move(project));
    };
    _dialog = new RecentProjectsDialog(_inputs.recentProjects, _inputs.projectPath, _inputs.prompts, open, forget,
                                       window());
    // Deleting the dialog on close also clears the _dialog pointer, which lets the next click open
    // a fresh one.
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog->open();
}

void LibraryPane::rebuild()
{
    const LibraryPaneInputs &in = _inputs;
    const bool projectOpen = in.projectPath.has_value();
    const std::optional<LibraryProject> current = currentBook();
    _bookButton->setBookTitle(current ? std::optional<QString>(current->title) : std::nullopt);

    followLanguage(_searchField, [field = _searchField]() { field->setPlaceholderText(uiText(QStringLiteral("Search manuscript"))); });
    // Setting the text anew would move the cursor to the end, so a field that already holds it, as
    // while typing, is left alone.
    if (_searchField->text() != in.searchText)
        _searchField->setText(in.searchText);
    _searchField->setEnabled(projectOpen);
    // Stays empty without a project or actions, the same two conditions the Return key checks.
    std::function<void()> search;
    if (projectOpen && in.actions)
        search = [actions = in.actions]() { actions->runSearch(); };
    _searchButton->setOnPressed(std::move(search));

    // The rows are remade only for different hits, which keeps the list's scroll position. The
    // previews stay cut for the search text of that moment, so typing alone does not change them.
    if (in.searchHits != _shownHits) {
        _shownHits = in.searchHits;
        _hits->clear();
        for (const SearchHit &hit : in.searchHits) {
            auto *item = new QListWidgetItem(_hits);
            item->setData(Qt::UserRole, hit.nodeId);
            item->setSizeHint(QSize(0, hitHeight));
            // The list takes ownership of the row widget, and clear() above removes the old ones
            // with their items.
            _hits->setItemWidget(item, hitRow(hit, in.searchText, _hits));
        }
    }
    const int hitCount = int(in.searchHits.size());
    _hits->setVisible(hitCount > 0);
    // One hit gives 54 pixels and two give 108; three would need 162 and are held at 118, so a
    // strip of the third row shows that the list scrolls.
    _hits->setFixedHeight(std::min(hitListMaxHeight, hitCount * hitHeight));

    BookStructurePaneInputs structure;
    structure.projectPath = in.projectPath;
    structure.nodes = in.nodes;
    structure.selectedNodeId = in.selectedNodeId;
    structure.selectedNode = in.selectedNode;
    structure.collapsedNodeIds = in.collapsedNodeIds;
    structure.unavailableRootActions = in.unavailableRootActions;
    structure.actions = in.actions;
    _structure->setInputs(std::move(structure));
}

} // namespace zembra
