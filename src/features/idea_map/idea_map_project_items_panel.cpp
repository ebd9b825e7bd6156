/*
 * Builds the side panel that lists a book's nodes and planning items under two tabs with a search,
 * and lets the user put them on the map by button, key or drag. Content given to the panel is
 * turned into references per tab, filtered by the query and handed to the model, which the list
 * paints through its delegate. Adding goes the other way: the list reports a row number, the panel
 * turns it into a reference and calls the owner's action, and the row changes its mark only when
 * the owner passes in a new set of items on the map. Rows are identified by card kind plus id
 * wherever they must outlast a model reset.
 */
#include "features/idea_map/idea_map_project_items_panel.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace zembra {

namespace {

// These lengths are logical pixels; code that draws into a pixmap allocates size times ratio and
// lets the painter scale.
constexpr int kPadding = 12;
constexpr int kHeaderIconSize = 20;
constexpr int kTypeIconSize = 18;
constexpr int kSwatchRadius = 8;
constexpr int kAddIconSize = 24;
constexpr int kButtonSize = 36;
constexpr int kButtonMargin = 6;
constexpr int kTextGap = 10;
constexpr int kRowPadding = 6;

// The rounded square in the item's colour with the icon of its type.
QPixmap swatch(const IdeaMapReference &reference, qreal ratio)
{
    const int size = IdeaMapProjectItemsPanel::kSwatch;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter opens, so that all coordinates below stay logical. At ratio 2 the
    // pixmap has 64 by 64 device pixels but is drawn on as 32 by 32.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = idea_map_rules::argbColor(reference.colorValue);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size, size), kSwatchRadius, kSwatchRadius);
    painter.fillPath(path, fill);
    // The foreground is derived from the fill, so the icon keeps its contrast whatever colour the
    // item has. The icon is centred at (32 - 18) / 2 = 7 from the left and top.
    const QPixmap icon =
        app_icons::pixmap(reference.icon, kTypeIconSize, idea_map_rules::readableForeground(fill), ratio);
    painter.drawPixmap(QPointF((size - kTypeIconSize) / 2.0, (size - kTypeIconSize) / 2.0), icon);
    return pixmap;
}

// The swatches of the types, drawn once for each colour, icon and ratio.
const QPixmap &cachedSwatch(const IdeaMapReference &reference, qreal ratio)
{
    // Entries stay until the program ends. The returned reference points into the hash, so use it
    // before the next call, whose insert may move the entries.
    static QHash<QString, QPixmap> drawn;
    const QString key = reference.icon + u'/' + QString::number(reference.colorValue) + u'/' + QString::number(ratio);
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.insert(key, swatch(reference, ratio));
    return *found;
}

const QPixmap &cachedIcon(const QString &name, int size, const QColor &color, qreal ratio)
{
    static QHash<QString, QPixmap> drawn;
    // The colour is part of the key, so after a theme change new pixmaps are drawn under new keys
    // and nothing has to be cleared.
    const QString key = name + u'/' + QString::number(size) + u'/' + color.name(QColor::HexArgb) + u'/'
                        + QString::number(ratio);
    auto found = drawn.find(key);
    if (found == drawn.end())
        found = drawn.insert(key, app_icons::pixmap(name, size, color, ratio));
    return *found;
}

QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

using ReferenceKey = std::pair<IdeaMapCardKind, qint64>;

// The same pair as the elements of IdeaMapOnMapSet, so it can be looked up there directly. The
// kind belongs to it because items of different kinds may carry the same id.
ReferenceKey keyOf(const IdeaMapReference &reference)
{
    return {reference.kind, reference.referenceId};
}

// Paints a row: the swatch, the title over the subtitle, and at the end the
// check mark of an item on the map or the "Add to map" button.
class ItemRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row whose item is being dragged, painted faded.
    std::optional<ReferenceKey> dragged;

    // Room for both text lines is counted even for a row without a subtitle, which keeps all rows
    // equal. With 30 pixels of text the swatch decides: 2 * 6 + 32 = 44; with 40 the text does: 2
    // * 6 + 40 = 52.
    static int rowHeight()
    {
        const int text = QFontMetrics(textFont(AppTextStyle::titleSmall)).height()
                         + QFontMetrics(textFont(AppTextStyle::bodySmall)).height();
        return 2 * kRowPadding + std::max(IdeaMapProjectItemsPanel::kSwatch, text);
    }

    // The height does not depend on the index. The list's uniform item sizes rely on that, so a
    // height that varied by row would be laid out wrongly.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), rowHeight());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast is unchecked: the view must show the model directly, without a proxy model in
        // between.
        const auto *model = static_cast<const IdeaMapProjectItemsModel *>(index.model());
        const IdeaMapReference &reference = model->reference(index.row());
        const bool onMap = model->isOnMap(index.row());
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QRect row = option.rect;
        painter->save();
        painter->setClipRect(row);
        // An empty optional equals no key, so outside a drag no row is faded. The opacity applies
        // to everything painted after this, the hover fill included.
        if (dragged == keyOf(reference))
            painter->setOpacity(IdeaMapProjectItemsPanel::kDraggedOpacity);
        const QColor onSurface = themeColor(ColorRole::onSurface);
        if (!onMap && option.state.testFlag(QStyle::State_MouseOver)) {
            QColor hover = onSurface;
            hover.setAlphaF(0.05f);
            painter->fillRect(row, hover);
        }
        const int swatchTop = row.top() + (row.height() - IdeaMapProjectItemsPanel::kSwatch) / 2;
        painter->drawPixmap(row.left() + kPadding, swatchTop, cachedSwatch(reference, ratio));

        const QRect button = IdeaMapProjectItemsPanel::addButtonRect(row);
        const int textLeft = row.left() + kPadding + IdeaMapProjectItemsPanel::kSwatch + kTextGap;
        // What is left between the swatch and the button, at least 1. In a row 280 wide starting
        // at 0, the button begins at 238 and the text at 12 + 32 + 10 = 54, which leaves 238 - 5 -
        // 54 = 179.
        const int textWidth = std::max(1, button.left() - kTextGap / 2 - textLeft);
        const QFont titleFont = textFont(AppTextStyle::titleSmall);
        const QFont subtitleFont = textFont(AppTextStyle::bodySmall);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Read through the model rather than from the reference, because the model puts the
        // "Already on this map" text in place of the summary.
        const QString subtitle = index.data(IdeaMapProjectItemsModel::bodyRole).toString();
        // Without a subtitle only the title's height counts, so the title alone is centred in the
        // row.
        const int textHeight = titleMetrics.height() + (subtitle.isEmpty() ? 0 : subtitleMetrics.height());
        int y = row.top() + (row.height() - textHeight) / 2;
        QColor titleColor = onSurface;
        // A row of an item on the map is disabled.
        if (onMap)
            titleColor.setAlphaF(0.6f);
        painter->setFont(titleFont);
        painter->setPen(titleColor);
        painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(reference.title, Qt::ElideRight, textWidth));
        if (!subtitle.isEmpty()) {
            y += titleMetrics.height();
            painter->setFont(subtitleFont);
            painter->setPen(themeColor(ColorRole::onSurfaceVariant));
            painter->drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              subtitleMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
        }
        // Both marks are centred in the 36 pixel button square: the check mark of 18 sits 9 from
        // its edge, the add icon of 24 sits 6 from it.
        const int glyph = onMap ? kTypeIconSize : kAddIconSize;
        const QPixmap &mark =
            onMap ? cachedIcon(QStringLiteral("check_circle"), glyph, themeColor(ColorRole::primary), ratio)
                  : cachedIcon(QStringLiteral("add_circle_outline"), glyph, themeColor(ColorRole::onSurfaceVariant), ratio);
        painter->drawPixmap(button.left() + (button.width() - glyph) / 2, button.top() + (button.height() - glyph) / 2,
                            mark);
        // The row the keys act on, while the list has the focus.
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            // Undoes the fading of a dragged row, so the focus frame keeps its full strength.
            painter->setOpacity(1);
            painter->setPen(QPen(themeColor(ColorRole::primary), 2));
            painter->setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the outline; moving the outline in by 1 keeps the
            // stroke inside the row's clip.
            painter->drawRect(QRectF(row).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Other help events and places without a row keep the default handling.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const auto *model = static_cast<const IdeaMapProjectItemsModel *>(index.model());
        // The same rectangle as in paint() and the click test, so the tip changes exactly where a
        // click would add. Elsewhere the tip gives the whole title, which the row may have elided.
        const bool onButton = !model->isOnMap(index.row())
                              && IdeaMapProjectItemsPanel::addButtonRect(option.rect).contains(event->pos());
        QToolTip::showText(event->globalPos(),
                           onButton ? uiText(QStringLiteral("Add to map")) : model->reference(index.row()).title, view);
        return true;
    }
};

} // namespace

// The painted rows: a click on a row's add button adds its item, and a row of
// an item not on the map dragged past the drag distance carries a raised
// copy of itself to the canvas while it stays in place, faded.
class IdeaMapProjectItemsList : public QListView
{
public:
    // The model is borrowed, and the delegate is a child of the list. The callback receives a row
    // number that holds only for the model's present contents, so it must be resolved at once.
    explicit IdeaMapProjectItemsList(IdeaMapProjectItemsModel *model, std::function<void(int row)> add)
        : m_model(model), m_add(std::move(add)), m_delegate(new ItemRowDelegate(this))
    {
        setObjectName(QStringLiteral("ideaMapProjectItemsList"));
        setModel(model);
        setItemDelegate(m_delegate);
        // Only the current row matters here: the arrows move it and the keys act on it, with no
        // selection to maintain.
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One stop of the focus chain: the arrows pick a row, Enter or Space adds it.
        setFocusPolicy(Qt::StrongFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Every row is as high as the first: a long book lays out at once.
        setUniformItemSizes(true);
        setFrameShape(QFrame::NoFrame);
        setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setViewportMargins(0, 4, 0, 4);
        // The rows paint the theme's colours and texts in force.
        connect(&ThemeScope::instance(), &ThemeScope::themeChanged, viewport(), qOverload<>(&QWidget::update));
        connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, viewport(),
                qOverload<>(&QWidget::update));
    }

    // The item whose row is being dragged.
    const std::optional<ReferenceKey> &dragged() const { return m_delegate->dragged; }

protected:
    // The base handler is not called, so the view starts no selection or drag of its own and a
    // click does not move the current row. What was pressed is kept in the m_press fields for the
    // move and release handlers.
    void mousePressEvent(QMouseEvent *event) override
    {
        // Cleared before the button is checked, so pressing another button while the left one is
        // held cancels the pending click or drag.
        m_pressRow = -1;
        m_pressOnAdd = false;
        if (event->button() != Qt::LeftButton)
            return;
        m_pressPoint = event->position().toPoint();
        const QModelIndex index = indexAt(m_pressPoint);
        if (!index.isValid())
            return;
        m_pressRow = index.row();
        m_pressOnAdd = !m_model->isOnMap(m_pressRow)
                       && IdeaMapProjectItemsPanel::addButtonRect(visualRect(index)).contains(m_pressPoint);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Without the left button this is plain hovering, which the base class handles.
        if (!event->buttons().testFlag(Qt::LeftButton)) {
            QListView::mouseMoveEvent(event);
            return;
        }
        const QPoint point = event->position().toPoint();
        // The press is remembered as a row number, and the model may have been refilled or
        // re-marked since, so range and mark are checked again. With a drag distance of 10, a move
        // by (5, 4) counts 9 and does nothing, while (6, 4) counts 10 and starts the drag.
        if (m_pressRow < 0 || m_pressRow >= m_model->rowCount() || m_model->isOnMap(m_pressRow)
            || (point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        // Forgotten before the drag starts, because the drag runs its own event loop: a later move
        // or release must not find the press and act on it again.
        const int row = std::exchange(m_pressRow, -1);
        m_pressOnAdd = false;
        startRowDrag(row);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Taken and cleared in one step, so any release ends the press, whichever button it was.
        const int pressed = std::exchange(m_pressRow, -1);
        const bool onAdd = std::exchange(m_pressOnAdd, false);
        if (event->button() != Qt::LeftButton || pressed < 0 || !onAdd)
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        // The release must be over the add button of the row that was pressed. Sliding off the
        // button cancels the click, and so does the item having come onto the map in the meantime.
        // Outside the rows the index is invalid and its row is -1, which matches no press.
        if (index.row() == pressed && !m_model->isOnMap(pressed)
            && IdeaMapProjectItemsPanel::addButtonRect(visualRect(index)).contains(event->position().toPoint()))
            m_add(pressed);
    }

    // The second press of a quick double click arrives here instead of as a press. Since it
    // records nothing, the release after it finds no pressed row, and a double click adds only
    // once.
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        // Auto-repeat is left out, so holding the key down adds one item rather than one per
        // repeat.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()
            && !event->isAutoRepeat()) {
            event->accept();
            // The key counts as handled even on a row already on the map; it just adds nothing
            // there.
            if (!m_model->isOnMap(currentIndex().row()))
                m_add(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    void startRowDrag(int row)
    {
        const QModelIndex index = m_model->index(row);
        // A copy, since the model's vector may be replaced while the drag runs.
        const IdeaMapReference reference = m_model->reference(row);
        auto *drag = new QDrag(this);
        // The model answers null for a row on the map, so the caller must have ruled that out. The
        // drag takes over the mime data.
        drag->setMimeData(m_model->mimeData({index}));
        drag->setPixmap(raisedCopy(reference));
        drag->setHotSpot(QPoint(IdeaMapProjectItemsPanel::kDragWidth / 2, visualRect(index).height() / 2));
        // Held as a key, not as a row number, so the right row stays faded even if the model is
        // refilled during the drag.
        m_delegate->dragged = keyOf(reference);
        viewport()->update();
        // exec() returns only when the drag is over, and events handled meanwhile may delete the
        // list. Without this guard the lines after it would touch a destroyed object.
        const QPointer<IdeaMapProjectItemsList> self(this);
        drag->exec(Qt::CopyAction);
        if (!self)
            return;
        m_delegate->dragged.reset();
        viewport()->update();
    }

    // A card of 236 by 48: the swatch of 32 with 8 around it. The text starts at 8 + 32 + 8 = 48
    // and is 236 - 56 = 180 wide, which leaves 8 free at the right.
    QPixmap raisedCopy(const IdeaMapReference &reference) const
    {
        const qreal ratio = devicePixelRatioF();
        const QSize size(IdeaMapProjectItemsPanel::kDragWidth, IdeaMapProjectItemsPanel::kSwatch + 16);
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kSwatchRadius, kSwatchRadius);
        painter.fillPath(path, themeColor(ColorRole::surfaceContainerHigh));
        painter.drawPixmap(QPointF(8, 8), cachedSwatch(reference, ratio));
        painter.setPen(themeColor(ColorRole::onSurface));
        const QRect text(8 + IdeaMapProjectItemsPanel::kSwatch + 8, 0, size.width() - 56, size.height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(reference.title, Qt::ElideRight, text.width()));
        return pixmap;
    }

    IdeaMapProjectItemsModel *m_model;
    std::function<void(int row)> m_add;
    ItemRowDelegate *m_delegate;
    int m_pressRow = -1;
    bool m_pressOnAdd = false;
    QPoint m_pressPoint;
};

// ---------------------------------------------------------------- model

void IdeaMapProjectItemsModel::reset(std::vector<IdeaMapReference> references, const IdeaMapOnMapSet &onMap)
{
    // References and marks are parallel vectors and must change together inside the reset, so that
    // no view reads one without the other. A reset also makes the view drop its current row, which
    // is why mere mark changes go through setOnMap() instead.
    beginResetModel();
    m_references = std::move(references);
    m_onMap.assign(m_references.size(), 0);
    for (size_t i = 0; i < m_references.size(); ++i)
        m_onMap[i] = static_cast<char>(onMap.count(keyOf(m_references[i])) > 0);
    endResetModel();
}

// Announces each changed row by itself, so the list keeps its scroll position and current row. The
// marks must match the references one to one, as reset() leaves them.
int IdeaMapProjectItemsModel::setOnMap(const IdeaMapOnMapSet &onMap)
{
    int changed = 0;
    for (size_t i = 0; i < m_references.size(); ++i) {
        const auto shown = static_cast<char>(onMap.count(keyOf(m_references[i])) > 0);
        if (shown == m_onMap[i])
            continue;
        m_onMap[i] = shown;
        const QModelIndex at = index(int(i));
        // The subtitle and the accessible description are named too, because their text switches
        // along with the mark.
        emit dataChanged(at, at, {onMapRole, bodyRole, Qt::AccessibleDescriptionRole});
        ++changed;
    }
    return changed;
}

int IdeaMapProjectItemsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_references.size());
}

QVariant IdeaMapProjectItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const IdeaMapReference &reference = m_references[size_t(index.row())];
    const bool onMap = isOnMap(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return reference.title;
    // Both roles share one text, so assistive tools read out what the row paints. simplified()
    // turns line breaks and runs of blanks into single spaces, which makes a body of several lines
    // fit the one-line subtitle.
    case bodyRole:
    case Qt::AccessibleDescriptionRole:
        // The subtitle: the mark of an item on the map, else the summary.
        return onMap ? uiText(QStringLiteral("Already on this map")) : reference.body.simplified();
    case onMapRole: return onMap;
    default: break;
    }
    return {};
}

Qt::ItemFlags IdeaMapProjectItemsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    // A row of an item on the map is disabled and cannot be dragged.
    if (isOnMap(index.row()))
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList IdeaMapProjectItemsModel::mimeTypes() const
{
    return {QString::fromLatin1(kIdeaMapReferenceMimeType)};
}

QMimeData *IdeaMapProjectItemsModel::mimeData(const QModelIndexList &indexes) const
{
    // Only the first index that can be dragged is carried; the others are ignored. With none the
    // answer is null, and otherwise the caller owns the new object.
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.row() < rowCount() && !isOnMap(index.row()))
            return ideaMapReferenceMimeData(m_references[size_t(index.row())]);
    }
    return nullptr;
}

// ---------------------------------------------------------------- panel

bool IdeaMapProjectItemsPanel::matches(const IdeaMapReference &reference, const QString &query)
{
    // The query must already be trimmed and lower-cased: "Room" would match nothing, "room" does.
    // Title and body are joined by a space, so a query may run from the end of one into the start
    // of the other. listed() builds the same text and has to stay in step with this.
    return query.isEmpty() || (reference.title + u' ' + reference.body).toLower().contains(query);
}

// The order matters towards the end: refill() uses the tabs, the model and the pages, so it may
// run only once all of them exist.
IdeaMapProjectItemsPanel::IdeaMapProjectItemsPanel(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ideaMapProjectItems"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kPadding, 6, 4, 6);
    auto *icon = new QLabel;
    const auto paintIcon = [icon] {
        icon->setPixmap(app_icons::pixmap(u"local_library", kHeaderIconSize,
                                          ThemeScope::instance().theme().color(ColorRole::primary),
                                          icon->devicePixelRatioF()));
    };
    paintIcon();
    // The label is the context of the connection, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, icon, paintIcon);
    header->addWidget(icon);
    auto *title = new LocalizedText(UiText(uiKey("Project items")));
    applyTextStyle(title, AppTextStyle::titleSmall);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *hide = new IconButton(QStringLiteral("keyboard_double_arrow_left"), QStringLiteral("Hide project items"),
                                [this] {
                                    if (m_actions.close)
                                        m_actions.close();
                                });
    hide->setObjectName(QStringLiteral("ideaMapHideProjectItems"));
    header->addWidget(hide);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kPadding, 0, kPadding, 6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("ideaMapProjectItemsSearch"));
    m_search->setPlaceholderText(uiText(QStringLiteral("Search project items")));
    QAction *searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(searchIcon, [searchIcon] {
        searchIcon->setIcon(
            app_icons::icon(u"search", ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
    });
    searchRow->addWidget(m_search, 1);
    // Clearing the field emits textChanged, so the query, this button and the rows are all updated
    // by the handler below.
    m_clear = new IconButton(QStringLiteral("close"), QStringLiteral("Clear search"), [this] { m_search->clear(); });
    m_clear->setObjectName(QStringLiteral("ideaMapProjectItemsClear"));
    m_clear->setVisible(false);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // "  War " becomes "war". Text of blanks alone gives an empty query, which lists
        // everything and keeps the clear button hidden.
        m_query = ecma::trim(text).toLower();
        m_clear->setVisible(!m_query.isEmpty());
        refill();
    });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this] { m_search->setPlaceholderText(uiText(QStringLiteral("Search project items"))); });

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("ideaMapProjectItemsTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    // These two labels are shown as written.
    m_tabs->addTab(QStringLiteral("Structure"));
    m_tabs->addTab(QStringLiteral("Planning"));
    // Connected only after the tabs are added: adding the first one already emits currentChanged,
    // and refill() would then run before the model exists.
    connect(m_tabs, &QTabBar::currentChanged, this, &IdeaMapProjectItemsPanel::refill);
    column->addWidget(m_tabs);

    m_model = new IdeaMapProjectItemsModel(this);
    m_list = new IdeaMapProjectItemsList(m_model, [this](int row) { add(row); });
    auto *empty = new LocalizedText(UiText(uiKey("No items")));
    empty->setObjectName(QStringLiteral("ideaMapProjectItemsEmpty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 24, 0, 24);
    setThemeForeground(empty, ColorRole::onSurfaceVariant);
    m_pages = new QStackedWidget;
    // The order is the page number refill() picks: 0 for the list, 1 for the "No items" text.
    m_pages->addWidget(m_list);
    m_pages->addWidget(empty);
    column->addWidget(m_pages, 1);

    auto *footer = new LocalizedText(UiText(uiKey("Drag an item onto the map or use the add button.")));
    footer->setObjectName(QStringLiteral("ideaMapProjectItemsFooter"));
    footer->setWordWrap(true);
    footer->setContentsMargins(kPadding, 8, kPadding, 8);
    applyTextStyle(footer, AppTextStyle::bodySmall);
    setThemeForeground(footer, ColorRole::onSurfaceVariant);
    column->addWidget(footer);
    refill();
}

QListView *IdeaMapProjectItemsPanel::list() const
{
    return m_list;
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. For a row at (0, 0) of 280
// by 44 this gives x = 280 - 6 - 36 = 238 and y = (44 - 36) / 2 = 4. Painting, tooltip and clicks
// all use it, so they agree on where the button is.
QRect IdeaMapProjectItemsPanel::addButtonRect(const QRect &row)
{
    return QRect(row.right() + 1 - kButtonMargin - kButtonSize, row.top() + (row.height() - kButtonSize) / 2,
                 kButtonSize, kButtonSize);
}

// Lower-cases the texts once here, so that typing in the search does not repeat it for each key.
// searched[i] belongs to references[i], and it is built before the references are moved away.
IdeaMapProjectItemsPanel::Listed IdeaMapProjectItemsPanel::listed(std::vector<IdeaMapReference> references)
{
    Listed list;
    list.searched.reserve(references.size());
    for (const IdeaMapReference &reference : references)
        list.searched.push_back((reference.title + u' ' + reference.body).toLower());
    list.references = std::move(references);
    return list;
}

void IdeaMapProjectItemsPanel::setContent(const std::vector<BookNode> &nodes, const std::vector<PlanningItem> &items,
                                          const IdeaMapOnMapSet &onMap)
{
    std::vector<IdeaMapReference> structure;
    structure.reserve(nodes.size());
    for (const BookNode &node : nodes) {
        // The book node itself and trashed nodes are left out; planning items below are taken
        // without a filter.
        if (node.nodeType != BookNodeType::book && !node.trashedAt)
            structure.push_back(ideaMapReferenceForNode(node));
    }
    std::vector<IdeaMapReference> planning;
    planning.reserve(items.size());
    for (const PlanningItem &item : items)
        planning.push_back(ideaMapReferenceForPlanningItem(item));
    const bool planningTab = m_tabs->currentIndex() == 1;
    bool shownChanged = false;
    // Unchanged references are kept as they are, which avoids a reset and with it the loss of
    // scroll position and current row.
    if (structure != m_structure.references) {
        m_structure = listed(std::move(structure));
        // Only a change in the tab on screen calls for a refill. If just the planning items
        // changed while the structure tab is open, they are stored and appear when switching tabs
        // triggers refill().
        shownChanged = shownChanged || !planningTab;
    }
    if (planning != m_planning.references) {
        m_planning = listed(std::move(planning));
        shownChanged = shownChanged || planningTab;
    }
    if (!shownChanged) {
        // The references shown are the same, so at most some marks differ.
        setOnMap(onMap);
        return;
    }
    // Stored before refill(), which takes the marks of the new rows from it.
    m_onMap = onMap;
    refill();
}

void IdeaMapProjectItemsPanel::setOnMap(const IdeaMapOnMapSet &onMap)
{
    if (onMap == m_onMap)
        return;
    m_onMap = onMap;
    // Marks do not affect which rows are listed, so neither the filter nor the page has to be
    // worked out again.
    m_model->setOnMap(m_onMap);
}

std::vector<IdeaMapReference> IdeaMapProjectItemsPanel::shownReferences() const
{
    // Index 1 is the planning tab; any other index, including the -1 of a bar without a current
    // tab, gives the structure.
    const Listed &list = m_tabs->currentIndex() == 1 ? m_planning : m_structure;
    std::vector<IdeaMapReference> references;
    for (size_t i = 0; i < list.references.size(); ++i) {
        if (m_query.isEmpty() || list.searched[i].contains(m_query))
            references.push_back(list.references[i]);
    }
    return references;
}

// Has to run after each change of query, tab or shown references, since the model holds its own
// filtered copy.
void IdeaMapProjectItemsPanel::refill()
{
    m_model->reset(shownReferences(), m_onMap);
    m_pages->setCurrentIndex(m_model->rowCount() == 0 ? 1 : 0);
}

void IdeaMapProjectItemsPanel::add(int row)
{
    // Checked here again, although the list has its own checks, so that a stale row number or a
    // missing action ends quietly.
    if (row < 0 || row >= m_model->rowCount() || m_model->isOnMap(row) || !m_actions.add)
        return;
    // Copied and captured by value: adding may change the board and refill the model, which would
    // leave a reference into its vector dangling.
    const IdeaMapReference reference = m_model->reference(row);
    runUserAction([this, reference] { m_actions.add(reference); });
}

} // namespace zembra
