/*
 * Shows a long analytics list as a single view whose rows are produced on demand. The view owns a
 * model that calls the supplied RowAt function whenever a row is needed, and a delegate that
 * paints that row by hand, so no widget exists per row. Clicks, the pointer shape and tooltips are
 * worked out from the row under the mouse, using the same static geometry functions that painting
 * uses. Row height, button position and text column must therefore stay shared between the two:
 * changing one place alone would move the picture away from its hit area.
 */
#include "features/analytics/analytics_row_list.h"

#include "l10n/app_localizations.h"
#include "l10n/number_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace zembra {

namespace {

// The first three horizontal measures add up to dividerIndent: 16 + 24 + 16 = 56, which is where
// the text starts. Change them together, or the divider no longer lines up with the titles.
constexpr int sidePadding = 16;
constexpr int endPadding = 8;
constexpr int verticalPadding = 8;
constexpr int lineGap = 2;
constexpr int columnSpacing = 16;
constexpr int rowIconSize = 24;
constexpr int dividerIndent = 56;
constexpr int openButtonSize = 40;
constexpr int badgeIconSize = 20;
constexpr int badgeGap = 2;
constexpr int badgeHeight = 14;
constexpr int badgePadding = 4;
constexpr int minimumRowHeight = 56;

QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

// Measuring and painting both take their fonts from these functions, so elided text and row height
// match what is drawn.
const QFont &titleFont()
{
    static const QFont font = textFont(AppTextStyle::bodyLarge);
    return font;
}

const QFont &subtitleFont()
{
    static const QFont font = textFont(AppTextStyle::bodyMedium);
    return font;
}

const QFont &badgeFont()
{
    static const QFont font = textFont(AppTextStyle::labelSmall);
    return font;
}

// The room the badge takes from the text column, including the spacing before it. With a count 7
// pixels wide the pill is 7 + 8 = 15, and the total is 20 + 2 + 15 + 16 = 53. paint() repeats the
// pill calculation, so the two must agree.
int badgeWidth(int comments)
{
    if (comments <= 0)
        return 0;
    const int pill = QFontMetrics(badgeFont()).horizontalAdvance(formatGroupedInteger(qint64(comments))) + 2 * badgePadding;
    return badgeIconSize + badgeGap + std::max(pill, badgeHeight) + columnSpacing;
}

// The text column of a row: from past the icon to the badge or chevron.
QRect textColumn(const QRect &row, const AnalyticsListRow &shown)
{
    // For a row from x = 0 to 599 that opens a node and has no comments, left is 56 and right is
    // 599 - 8 - 40 = 551. Without a node the right edge moves to 583, which leaves the plain side
    // padding. The width is held at 1 or more for a view too narrow for its parts.
    const int left = row.left() + sidePadding + rowIconSize + columnSpacing;
    int right = row.right() - endPadding;
    if (shown.nodeId)
        right -= openButtonSize;
    else
        right -= sidePadding - endPadding;
    right -= badgeWidth(shown.openComments);
    return QRect(left, row.top() + verticalPadding, std::max(1, right - left), row.height() - 2 * verticalPadding);
}

} // namespace

AnalyticsListModel::AnalyticsListModel(int count, RowAt rowAt, QObject *parent)
    : QAbstractListModel(parent)
    , _count(count)
    , _rowAt(std::move(rowAt))
{
}

int AnalyticsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : _count;
}

QVariant AnalyticsListModel::data(const QModelIndex &index, int role) const
{
    // The RowAt function is called only for rows below the count. Each role builds the complete
    // row again, so code that needs several fields should call row() once.
    if (!index.isValid() || index.row() >= _count)
        return {};
    switch (role) {
    case Qt::DisplayRole: return _rowAt(index.row()).title;
    case subtitleRole: return _rowAt(index.row()).subtitle;
    case nodeIdRole: {
        const std::optional<qint64> id = _rowAt(index.row()).nodeId;
        // A row without a node gives an invalid QVariant, which readers can tell apart from an id
        // of 0.
        return id ? QVariant(*id) : QVariant();
    }
    case commentsRole: return _rowAt(index.row()).openComments;
    default: break;
    }
    return {};
}

int AnalyticsRowDelegate::rowHeight()
{
    // With font heights of 20 and 18 the text takes 40, and 16 of padding gives exactly the
    // minimum of 56; heights of 24 and 20 give 62. The view multiplies this value by the row count
    // to find its own height.
    const int text = QFontMetrics(titleFont()).height() + lineGap + QFontMetrics(subtitleFont()).height();
    return std::max(minimumRowHeight, text + 2 * verticalPadding);
}

QRect AnalyticsRowDelegate::openButtonRect(const QRect &row)
{
    // The + 1 is there because QRect::right() is the last pixel inside the rectangle. For a row
    // from 0 to 599 the button covers 552 to 591 and leaves 8 pixels free.
    return QRect(row.right() - endPadding - openButtonSize + 1, row.center().y() - openButtonSize / 2, openButtonSize,
                 openButtonSize);
}

QRect AnalyticsRowDelegate::titleRect(const QRect &row, const AnalyticsListRow &shown)
{
    // Shares its column with paint(), so the tooltip compares a title with the same width it was
    // elided to.
    const QRect column = textColumn(row, shown);
    return QRect(column.left(), column.top(), column.width(), QFontMetrics(titleFont()).height());
}

QSize AnalyticsRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight());
}

const QPixmap &AnalyticsRowDelegate::icon(const QString &name, int size, const QColor &color) const
{
    // Size and colour are part of the key, so a theme change adds new pixmaps instead of showing
    // old ones. The returned reference points into the hash and a later insertion can invalidate
    // it: use it before calling icon() again.
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + color.name();
    auto found = _icons.find(key);
    if (found == _icons.end())
        found = _icons.insert(key, app_icons::pixmap(name, size, color, qApp->devicePixelRatio()));
    return *found;
}

void AnalyticsRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // The index must come straight from an AnalyticsListModel. Behind a proxy model the cast fails
    // and the row stays unpainted.
    const auto *model = qobject_cast<const AnalyticsListModel *>(index.model());
    if (!model)
        return;
    const AnalyticsListRow shown = model->row(index.row());
    const QRect row = option.rect;
    const QColor surface = themeColor(ColorRole::surface);
    const QColor muted = themeColor(ColorRole::onSurfaceVariant);
    // The painter is shared between rows, so the clip, font, pen and brush set below are undone by
    // restore() at the end.
    painter->save();
    painter->setClipRect(row);
    painter->fillRect(row, surface);
    if (index.row() > 0)
        painter->fillRect(QRect(row.left() + dividerIndent, row.top(), row.width() - dividerIndent, 1),
                          themeColor(ColorRole::outlineVariant));

    const QColor iconColor = shown.tint.isValid() ? readableOn(shown.tint, surface, 3.0) : muted;
    painter->drawPixmap(row.left() + sidePadding, row.center().y() - rowIconSize / 2,
                        icon(shown.icon, rowIconSize, iconColor));

    const QRect column = textColumn(row, shown);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int textHeight = titleMetrics.height() + lineGap + subtitleMetrics.height();
    // The two lines are centred as one block, which keeps them in the middle when the minimum
    // height makes the row taller than its text.
    const int top = row.center().y() - textHeight / 2;
    painter->setFont(titleFont());
    painter->setPen(themeColor(ColorRole::onSurface));
    painter->drawText(QRect(column.left(), top, column.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(shown.title, Qt::ElideRight, column.width()));
    painter->setFont(subtitleFont());
    painter->setPen(muted);
    painter->drawText(QRect(column.left(), top + titleMetrics.height() + lineGap, column.width(),
                            subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(shown.subtitle, Qt::ElideRight, column.width()));

    // The badge is laid out from the right: its last pixel is here, or just before the chevron's
    // button when there is one.
    int right = row.right() - endPadding;
    if (shown.nodeId) {
        const QRect button = openButtonRect(row);
        // QRect::center() rounds down for an even size, hence the + 1. In a button from 552 to 591
        // the centre is 571, so the icon covers 560 to 583 with 8 pixels on both sides.
        painter->drawPixmap(button.center().x() - rowIconSize / 2 + 1, button.center().y() - rowIconSize / 2 + 1,
                            icon(QStringLiteral("chevron_right"), rowIconSize, muted));
        right = button.left() - 1;
    }
    if (shown.openComments > 0) {
        // The comment mark with its count on a pill in the error colours.
        const QString count = formatGroupedInteger(qint64(shown.openComments));
        // Never narrower than it is high, so a single narrow digit sits on a circle.
        const int pill =
            std::max(QFontMetrics(badgeFont()).horizontalAdvance(count) + 2 * badgePadding, badgeHeight);
        const int left = right - (badgeIconSize + badgeGap + pill) + 1;
        painter->drawPixmap(left, row.center().y() - badgeIconSize / 2, icon(QStringLiteral("comment"), badgeIconSize, muted));
        const QRect pillRect(left + badgeIconSize + badgeGap, row.center().y() - badgeIconSize / 2, pill, badgeHeight);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(themeColor(ColorRole::error));
        painter->drawRoundedRect(pillRect, badgeHeight / 2.0, badgeHeight / 2.0);
        painter->setFont(badgeFont());
        painter->setPen(themeColor(ColorRole::onError));
        painter->drawText(pillRect, Qt::AlignCenter, count);
    }
    painter->restore();
}

AnalyticsListView::AnalyticsListView(int count, AnalyticsListModel::RowAt rowAt, std::function<void(qint64)> open,
                                     bool fitToRows, QWidget *parent)
    : QListView(parent)
    , _model(new AnalyticsListModel(count, std::move(rowAt), this))
    , _open(std::move(open))
{
    // Set before the model: a change of scroll mode asks for the item at the
    // top, which lays out every row of a model already set, and the view
    // lays them out again once it is shown.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModel(_model);
    setItemDelegate(new AnalyticsRowDelegate(this));
    setProperty("rowCount", count);
    // Every row has the same height: the view lays out no row it does not show.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, entered would arrive only while a mouse button is held, and the pointer
    // would not change on hover.
    setMouseTracking(true);
    if (fitToRows) {
        // A widget is at most QWIDGETSIZE_MAX tall; a longer list scrolls
        // its remaining rows itself.
        const qint64 height = qint64(count) * AnalyticsRowDelegate::rowHeight();
        // The product is made in 64 bits so that a huge count cannot overflow. At 56 pixels a row,
        // 300,000 rows need 16,800,000, above the limit of 16,777,215, so the view stays at the
        // limit and gets a scroll bar.
        setFixedHeight(int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
        setVerticalScrollBarPolicy(height > QWIDGETSIZE_MAX ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    // The whole row is the click target, not just the chevron. Rows without a node, and a view
    // given an empty open function, ignore the click.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const std::optional<qint64> id = _model->row(index.row()).nodeId;
        if (id && _open)
            _open(*id);
    });
    connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
        if (_model->row(index.row()).nodeId)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    });
}

bool AnalyticsListView::viewportEvent(QEvent *event)
{
    // entered is sent only for rows, so the hand is taken back here when the mouse leaves. The
    // event still goes on to QListView.
    if (event->type() == QEvent::Leave)
        viewport()->unsetCursor();
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    // The help position is in viewport coordinates, as indexAt() and visualRect() expect. The
    // chevron's tip comes before the title's.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    QString tip;
    if (index.isValid()) {
        const AnalyticsListRow shown = _model->row(index.row());
        const QRect row = visualRect(index);
        if (shown.nodeId && AnalyticsRowDelegate::openButtonRect(row).contains(help->pos()))
            tip = uiText(QStringLiteral("Open in editor"));
        else if (QFontMetrics(titleFont()).horizontalAdvance(shown.title)
                 > AnalyticsRowDelegate::titleRect(row, shown).width())
            tip = shown.title; // a cut message is shown whole, as it comes
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    // Tooltip events end here, so the base class does not ask the delegate for a tip of its own.
    return true;
}

} // namespace zembra
