/*
 * Keeps each row's data in item roles, from which the delegate paints the row and works out its
 * height. A click makes the delegate write the check state to the model, whose dataChanged signal
 * is passed on as toggled(); setChecked() takes the same path. The methods that take a row number
 * need one from 0 to count() - 1, since they use item(row) without a null check.
 */
#include "ui_kit/collection_check_list.h"

#include "ui_kit/collection_painting.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace zembra {

namespace {

constexpr int sidePadding = 12;
constexpr int columnSpacing = 14;
constexpr int checkSize = 18;

} // namespace

CollectionCheckList::CollectionCheckList(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new CollectionCheckDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::PointingHandCursor);
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // An empty role list means in Qt that any role may have changed, so it counts as a
                // change of the tick. A change that names other roles only, such as the one
                // setSubtitle() makes, stops here.
                if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
                    return;
                for (int row = from.row(); row <= to.row(); ++row)
                    emit toggled(row, isChecked(row));
            });
}

void CollectionCheckList::setRows(const std::vector<Row> &rows)
{
    // Blocked until the method returns, so that filling the list never reaches toggled().
    const QSignalBlocker quiet(model());
    clear();
    for (const Row &row : rows) {
        auto *item = new QListWidgetItem(row.title);
        item->setData(idRole, row.id);
        item->setData(keyRole, row.key);
        item->setData(subtitleRole, row.englishSubtitle);
        item->setData(iconRole, row.icon);
        item->setData(Qt::CheckStateRole, row.checked ? Qt::Checked : Qt::Unchecked);
        addItem(item);
    }
    // With its model's signals blocked the view was not told of the rows removed and added, so it
    // has to be made to lay them out.
    doItemsLayout();
}

qint64 CollectionCheckList::rowId(int row) const
{
    return item(row)->data(idRole).toLongLong();
}

// Scans from the top, so the first row wins if two share a key.
int CollectionCheckList::rowOfKey(const QString &key) const
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(keyRole).toString() == key)
            return row;
    }
    return -1;
}

bool CollectionCheckList::isChecked(int row) const
{
    return item(row)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The write goes through the model's dataChanged signal to toggled(). Setting the state a row
// already has changes nothing and so tells nobody.
void CollectionCheckList::setChecked(int row, bool checked)
{
    item(row)->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

void CollectionCheckList::setSubtitle(int row, const QString &englishSubtitle)
{
    item(row)->setData(subtitleRole, englishSubtitle);
}

QString CollectionCheckList::subtitle(int row) const
{
    return item(row)->data(subtitleRole).toString();
}

int CollectionCheckList::visibleCount() const
{
    int shown = 0;
    for (int row = 0; row < count(); ++row)
        shown += item(row)->isHidden() ? 0 : 1;
    return shown;
}

// Sums the heights the delegate's sizeHint() gives and skips hidden rows: two visible rows without
// a subtitle and one with it need 40 + 40 + 52 = 132 pixels. The result changes when a filter
// hides rows or a subtitle comes or goes, so it must be asked for again then.
int CollectionCheckList::contentHeight() const
{
    int height = 0;
    for (int row = 0; row < count(); ++row) {
        if (!item(row)->isHidden())
            height += sizeHintForRow(row);
    }
    return height;
}

// Places the icon at the left and the check box at the right first, then gives the text what is
// left between them. The painter is shared by all rows, so its font and pen are restored at the
// end.
void CollectionCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QColor surface = collection_paint::color(ColorRole::surfaceContainerHigh);
    if (hovered)
        painter->fillRect(row, compositeOver(collection_paint::color(ColorRole::onSurface), 0.06, surface));

    const int left = row.left() + sidePadding;
    painter->drawPixmap(left, row.center().y() - CollectionCheckList::iconSize / 2,
                        collection_paint::icon(index.data(CollectionCheckList::iconRole).toString(),
                                               CollectionCheckList::iconSize, collection_paint::color(ColorRole::primary)));

    // The check box, drawn by the style in the theme's colours.
    QStyleOptionViewItem check = option;
    check.rect = QRect(row.right() - sidePadding - checkSize, row.center().y() - checkSize / 2, checkSize, checkSize);
    // The copied option describes the whole row; without this the style could draw the row's focus
    // on the box.
    check.state &= ~QStyle::State_HasFocus;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    check.state |= ticked ? QStyle::State_On : QStyle::State_Off;
    const QWidget *widget = option.widget;
    // An option may come without a widget, and then the application's style draws the box.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);

    const int textLeft = left + CollectionCheckList::iconSize + columnSpacing;
    // In a row 300 wide from x 0 the box starts at 299 - 12 - 18 = 269 and the text at 12 + 20 +
    // 14 = 46, which leaves 269 - 14 - 46 = 209 pixels. A row too narrow for any text still gets a
    // width of 1.
    const int textWidth = std::max(1, check.rect.left() - columnSpacing - textLeft);
    const QString subtitle = index.data(CollectionCheckList::subtitleRole).toString();
    const QFont titleFont = textFont(AppTextStyle::bodyLarge);
    const QFont subtitleFont = textFont(AppTextStyle::bodySmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Title and subtitle are centred as one block; without a subtitle the title is centred alone.
    const int textHeight = titleMetrics.height() + (subtitle.isEmpty() ? 0 : subtitleMetrics.height());
    int y = row.center().y() - textHeight / 2;
    painter->setFont(titleFont);
    painter->setPen(collection_paint::color(ColorRole::onSurface));
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    if (!subtitle.isEmpty()) {
        y += titleMetrics.height();
        painter->setFont(subtitleFont);
        painter->setPen(collection_paint::color(ColorRole::onSurfaceVariant));
        painter->drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(uiText(subtitle), Qt::ElideRight, textWidth));
    }
    painter->restore();
}

// Only the presence of a subtitle decides the height, not the fonts, so larger text styles need
// larger row constants.
QSize CollectionCheckDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool subtitle = !index.data(CollectionCheckList::subtitleRole).toString().isEmpty();
    return QSize(option.rect.width(), subtitle ? rowHeightWithSubtitle : rowHeight);
}

// Handles the mouse for the whole row instead of leaving it to the base class, which reacts to the
// check box alone. Returning true marks the event as handled.
bool CollectionCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Presses are consumed without a change, as the tick flips on the release.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A release with another button, or one outside the row, leaves the tick alone.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The new state goes to the model only; the list hears of it through dataChanged and emits
    // toggled().
    model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

} // namespace zembra
