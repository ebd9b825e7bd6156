/*
 * Lists the collections with a kind icon, a title and a subtitle, and reports which one was
 * clicked. The highlighted row comes from an id held in the model, not from Qt's selection, which
 * is switched off. A click therefore only sends collectionClicked with the id; the highlight moves
 * when reset is called with a new selected id. The tile gets all it paints through the model's
 * roles.
 */
#include "features/collections/collection_list.h"

#include "features/collections/collection_labels.h"
#include "ui_kit/collection_painting.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QPainter>

namespace zembra {

namespace {

constexpr int sidePadding = 16;
constexpr int columnSpacing = 14;
constexpr int selectionInset = 6;
constexpr int selectionRadius = 10;


} // namespace

// Collections and selected id change inside one reset, so the view does not paint a new list with
// an old highlight. An id that matches no collection highlights nothing.
void CollectionListModel::reset(std::vector<ProjectCollection> collections, std::optional<qint64> selectedId)
{
    beginResetModel();
    _collections = std::move(collections);
    _selectedId = selectedId;
    endResetModel();
}

int CollectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_collections.size());
}

// A row past the end gives an empty value instead of reading outside the vector.
QVariant CollectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProjectCollection &shown = _collections[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return shown.title;
    case idRole: return shown.id;
    case kindRole: return int(shown.kind);
    // An empty _selectedId equals no id, so without a selection this is false for each row.
    case selectedRole: return _selectedId == shown.id;
    default: break;
    }
    return {};
}

// The selected state wins over hover in the fill and also picks the icon and text colours; hover
// changes the fill alone. Title and subtitle are centred as one block, and each is cut with an
// ellipsis when too wide.
void CollectionListTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect;
    const bool selected = index.data(CollectionListModel::selectedRole).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hovered) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? collection_paint::color(ColorRole::secondaryContainer)
                                   : compositeOver(collection_paint::color(ColorRole::onSurface), 0.06,
                                                   collection_paint::color(ColorRole::surface)));
        // The inset keeps the fill off the row's edges: a row from x 0 to 299 is filled from 6 to
        // 293, with 3 px free above and below.
        painter->drawRoundedRect(row.adjusted(selectionInset, 3, -selectionInset, -3), selectionRadius,
                                 selectionRadius);
    }
    const auto kind = ProjectCollectionKind(index.data(CollectionListModel::kindRole).toInt());
    const QColor iconColor = collection_paint::color(selected ? ColorRole::onSecondaryContainer : ColorRole::primary);
    const int left = row.left() + sidePadding;
    painter->drawPixmap(left, row.center().y() - iconSize / 2,
                        collection_paint::icon(collection_look::kindIcon(kind), iconSize, iconColor));

    const int textLeft = left + iconSize + columnSpacing;
    // In a very narrow list the difference can be zero or negative; at least 1 keeps the text
    // rectangles valid.
    const int textWidth = std::max(1, row.right() - sidePadding - textLeft);
    const QFont titleFont = textFont(AppTextStyle::titleSmall);
    const QFont subtitleFont = textFont(AppTextStyle::bodySmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    int y = row.center().y() - (titleMetrics.height() + subtitleMetrics.height()) / 2;
    painter->setFont(titleFont);
    painter->setPen(collection_paint::color(selected ? ColorRole::onSecondaryContainer : ColorRole::onSurface));
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    y += titleMetrics.height();
    painter->setFont(subtitleFont);
    painter->setPen(collection_paint::color(selected ? ColorRole::onSecondaryContainer : ColorRole::onSurfaceVariant));
    const QString subtitle = QString::fromUtf8(kind == ProjectCollectionKind::savedSearch ? uiKey("Saved search")
                                                                                         : uiKey("Manual collection"));
    painter->drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(uiText(subtitle), Qt::ElideRight, textWidth));
    painter->restore();
}

QSize CollectionListTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

// Uniform item sizes hold because the tile's sizeHint gives the same height for each row. A change
// to rows of different heights would have to drop that setting.
CollectionListView::CollectionListView(QWidget *parent)
    : QListView(parent)
    , _model(new CollectionListModel(this))
{
    setModel(_model);
    setItemDelegate(new CollectionListTile(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    // Unlike the entry list, this view takes Qt's own clicked signal, which comes only with a
    // valid index, so a click on the empty space below the rows sends nothing.
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        emit collectionClicked(index.data(CollectionListModel::idRole).toLongLong());
    });
}

} // namespace zembra
