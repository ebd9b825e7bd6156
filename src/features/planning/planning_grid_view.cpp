/*
 * Paints the planning grid and turns a click or a key press on a cell into `cellChosen`. The view
 * sets up two headers, a cell delegate and a corner label; the headers and the delegate ask the
 * model for texts, colours and depth through its roles while painting. Their texts go through
 * `drawLines`, which keeps broken lines in one shared cache. Each painted box ends a pixel short
 * on the right and bottom, and the surface colour seen there takes the place of grid lines.
 */
#include "features/planning/planning_grid_view.h"

#include "features/planning/planning_grid_model.h"
#include "session/book_node_labels.h"
#include "theme/book_node_style.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace zembra {

namespace {

constexpr int headerPadding = 12;
constexpr int gap = 1;

// Looked up at each call instead of kept, so a repaint uses whichever theme is current.
QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

QFont boldFont(AppTextStyle style)
{
    QFont font = textFont(style);
    font.setBold(true);
    return font;
}

// The lines a text breaks into within a width, at most `maxLines` (fewer
// when the height ends first), the last one cut with an ellipsis.
QStringList breakLines(const QFont &font, const QString &text, int width, int height, int maxLines)
{
    const QFontMetrics metrics(font);
    QString flowing = text;
    // QTextLayout lays out a single paragraph and does not break at a newline; a line separator
    // does end a line.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QStringList lines;
    int y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line is the last one when the limit is reached or when another would not fit. With a
        // spacing of 20 and a height of 65, the line at y = 40 is last, since 40 + 40 > 65. The
        // test runs after a line is made, so even a very low height yields one line.
        const bool last = int(lines.size()) + 1 >= maxLines || y + 2 * metrics.lineSpacing() > height;
        // The last line takes all the remaining text, not just what fits, so that the elision has
        // something to cut and shows its ellipsis.
        QString shown = flowing.mid(line.textStart(), last ? -1 : line.textLength());
        // The remaining text may still hold breaks, but it is drawn as one line, so they become
        // spaces.
        shown.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (last)
            shown = metrics.elidedText(shown.trimmed(), Qt::ElideRight, width);
        lines << shown.trimmed();
        y += metrics.lineSpacing();
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

// Draws a text in at most `maxLines` lines from the top of `rect`; answers
// the height used. Scrolling paints the same cells again and again, so the
// broken lines are kept (a bounded cache, emptied when it is full).
int drawLines(QPainter &painter, const QRect &rect, const QFont &font, const QColor &color, const QString &text,
              int maxLines)
{
    if (text.isEmpty() || rect.width() <= 0)
        return 0;
    // Shared by headers and cells without a lock, which relies on widgets being painted on the GUI
    // thread alone.
    static QHash<QString, QStringList> cache;
    constexpr qsizetype cacheLimit = 8192;
    // The key holds whatever affects the breaking; the colour does not, so it is left out. The
    // separator keeps numbers apart: without it, width 12 with height 3 would read like width 1
    // with height 23.
    const QString key = font.key() + QChar(0x1F) + QString::number(rect.width()) + QChar(0x1F)
                        + QString::number(rect.height()) + QChar(0x1F) + QString::number(maxLines) + QChar(0x1F) + text;
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        // Clearing here invalidates iterators, but `found` is set afresh by the insert below.
        if (cache.size() >= cacheLimit)
            cache.clear();
        // The extra pixel lets lines that overrun the rect by one still fit: with a spacing of 20
        // and a height of 39, a second line is kept, since 40 > 40 is false.
        found = cache.insert(key, breakLines(font, text, rect.width(), rect.height() + 1, maxLines));
    }
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    int y = rect.top();
    for (const QString &line : *found) {
        // Drawing at a point puts the baseline there, so the ascent is added to make the line's
        // top meet `y`.
        painter.drawText(QPoint(rect.left(), y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
    return y - rect.top();
}

// The coloured column headers and the section headers beside the rows.
class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int section) const override
    {
        // Both functions below use the model without checking it.
        if (!model())
            return;
        // The painter is the caller's, so the font, pen and render hint set below are undone by
        // the restore.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = rect.adjusted(0, 0, -gap, -gap);
        if (orientation() == Qt::Horizontal)
            paintColumnHeader(*painter, box, section);
        else
            paintRowHeader(*painter, box, section);
        painter->restore();
    }

    void paintEvent(QPaintEvent *event) override
    {
        // The gaps between sections show the grid's surface.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), themeColor(ColorRole::surface));
        // The base class opens its own painter on the same viewport, and a device takes only one
        // active painter at a time.
        painter.end();
        QHeaderView::paintEvent(event);
    }

private:
    void paintColumnHeader(QPainter &painter, const QRect &box, int section) const
    {
        const QColor color = model()->headerData(section, Qt::Horizontal, PlanningGridModel::ColumnColorRole)
                                 .value<QColor>();
        painter.fillRect(box, color);
        // A column of 210 by 72 leaves a box of 209 by 71, and the padding leaves 185 by 51 for
        // the name and subtitle together.
        const QRect text = box.adjusted(headerPadding, headerPadding - 2, -headerPadding, -headerPadding + 2);
        const QString name = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        const int used = drawLines(painter, text, boldFont(AppTextStyle::titleSmall), Qt::white, name,
                                   PlanningGridView::titleLines);
        const QString subtitle =
            model()->headerData(section, Qt::Horizontal, PlanningGridModel::SubtitleRole).toString();
        if (subtitle.isEmpty())
            return;
        QFont small = textFont(AppTextStyle::bodySmall);
        small.setPixelSize(PlanningGridView::subtitlePixelSize);
        // Fainter than the name, but never below what reads on the column.
        const QColor faded =
            readableOn(compositeOver(Qt::white, PlanningGridView::subtitleOpacity, color), color, 4.6);
        // The subtitle starts two pixels below however many lines the name took, so it moves up
        // under a short name.
        drawLines(painter, text.adjusted(0, used + 2, 0, 0), small, faded, subtitle, 1);
    }

    void paintRowHeader(QPainter &painter, const QRect &box, int section) const
    {
        painter.fillRect(box, themeColor(ColorRole::surfaceContainerLowest));
        const int depth = model()->headerData(section, Qt::Vertical, PlanningGridModel::DepthRole).toInt();
        // The role carries the enum as an integer, so it is cast back here.
        const auto type =
            BookNodeType(model()->headerData(section, Qt::Vertical, PlanningGridModel::NodeTypeRole).toInt());
        const int left = box.left() + planningRowIndent(depth);
        // The indent moves only the left edge; the right edge stays put, so deeper rows have less
        // width for their text.
        const QRect content(left, box.top() + headerPadding, box.right() - headerPadding - left,
                            box.height() - 2 * headerPadding);
        painter.drawPixmap(content.left(), content.top() + 1,
                           app_icons::pixmap(nodeTypeIcon(type), PlanningGridView::rowIconSize,
                                             themeColor(ColorRole::onSurfaceVariant), painter.device()->devicePixelRatioF()));
        const QRect text = content.adjusted(PlanningGridView::rowIconSize + 8, 0, 0, 0);
        const QString title = model()->headerData(section, Qt::Vertical, Qt::DisplayRole).toString();
        const int used = drawLines(painter, text, boldFont(AppTextStyle::bodyMedium), themeColor(ColorRole::onSurface),
                                   title, PlanningGridView::titleLines);
        drawLines(painter, text.adjusted(0, used + 2, 0, 0), textFont(AppTextStyle::bodySmall),
                  themeColor(ColorRole::onSurfaceVariant), uiText(nodeTypeLabel(type)), 1);
    }
};

// A cell: its note beside a bar in the column's colour, or a plus.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect box = option.rect.adjusted(0, 0, -gap, -gap);
        const QColor lowest = themeColor(ColorRole::surfaceContainerLowest);
        if (!index.data(PlanningGridModel::FilledRole).toBool()) {
            painter->fillRect(box, lowest);
            const QColor outline = themeColor(ColorRole::outline);
            // The plus is rendered again only when the outline colour or the pixel ratio changes,
            // not for each empty cell. The ratio starts at 0, which no real device has, so the
            // first paint always renders it.
            if (_plusColor != outline || _plusRatio != painter->device()->devicePixelRatioF()) {
                _plusColor = outline;
                _plusRatio = painter->device()->devicePixelRatioF();
                _plus = app_icons::pixmap(u"add", PlanningGridView::plusIconSize, outline, _plusRatio);
            }
            const int size = PlanningGridView::plusIconSize;
            // In a box 209 wide the centre is at 104, so the plus of 22 covers 94 to 115, leaving
            // 94 pixels before it and 93 after.
            painter->drawPixmap(box.center().x() - size / 2 + 1, box.center().y() - size / 2 + 1, _plus);
            return;
        }
        const QColor color = index.data(PlanningGridModel::ColumnColorRole).value<QColor>();
        painter->fillRect(box, compositeOver(color, PlanningGridView::filledOpacity, lowest));
        // Painted after the tinted background, which would otherwise cover the bar.
        painter->fillRect(QRect(box.left(), box.top(), PlanningGridView::barWidth, box.height()), color);
        const int textLeft = PlanningGridView::barWidth + PlanningGridView::barGap;
        // The text starts 12 pixels in (bar 4, gap 8). The bottom padding is halved to 5, so a row
        // of 84 keeps 68 pixels for the note: four lines fit up to a line spacing of 17, and a
        // larger font shows fewer.
        const QRect text = box.adjusted(textLeft, PlanningGridView::cellPadding, -PlanningGridView::cellPadding,
                                        -PlanningGridView::cellPadding / 2);
        drawLines(*painter, text, textFont(AppTextStyle::bodyMedium), themeColor(ColorRole::onSurface),
                  index.data(Qt::DisplayRole).toString(), PlanningGridView::noteLines);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {PlanningGridView::columnWidth, PlanningGridView::rowHeight};
    }

private:
    // Mutable because `paint` is const yet fills this small cache.
    mutable QPixmap _plus;
    mutable QColor _plusColor;
    mutable qreal _plusRatio = 0;
};

} // namespace

PlanningGridView::PlanningGridView(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("planningGridView"));
    auto *columns = new GridHeader(Qt::Horizontal, this);
    columns->setObjectName(QStringLiteral("planningGridColumns"));
    columns->setDefaultSectionSize(columnWidth);
    columns->setMinimumSectionSize(columnWidth);
    columns->setFixedHeight(headerHeight);
    setHorizontalHeader(columns);
    auto *rows = new GridHeader(Qt::Vertical, this);
    rows->setObjectName(QStringLiteral("planningGridRows"));
    rows->setDefaultSectionSize(rowHeight);
    rows->setMinimumSectionSize(rowHeight);
    rows->setFixedWidth(rowHeaderWidth);
    setVerticalHeader(rows);
    // A view does not own its delegate, so the parent given here is what deletes it.
    setItemDelegate(new GridCellDelegate(this));
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // Nothing gets selected, but the current index still follows clicks and arrow keys, and
    // `keyPressEvent` depends on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Bars that are always shown keep the viewport from changing size as content grows or shrinks.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setThemeBackground(this, ColorRole::surface);

    _corner = new LocalizedText(QStringLiteral("MANUSCRIPT"), this);
    _corner->setObjectName(QStringLiteral("planningGridCorner"));
    QFont cornerFont = _corner->font();
    cornerFont.setBold(true);
    cornerFont.setPixelSize(12);
    _corner->setFont(cornerFont);
    _corner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _corner->setContentsMargins(headerPadding, 0, headerPadding, 0);
    setThemeBackground(_corner, ColorRole::primary);
    setThemeForeground(_corner, ColorRole::onPrimary);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit cellChosen(index.row(), index.column());
    });
}

void PlanningGridView::setGridModel(PlanningGridModel *model)
{
    // The typed pointer serves `gridModel()`, beside the base class's own. Neither takes
    // ownership, so the caller must keep the model alive while the view uses it.
    _model = model;
    setModel(model);
}

void PlanningGridView::updateGeometries()
{
    // The base class runs first because it places the viewport and the headers that the corner is
    // measured from.
    QTableView::updateGeometries();
    if (!_corner)
        return; // the base class lays out before the corner exists
    // The corner stands where the two headers meet.
    const QRect frame = viewport()->geometry();
    // Before the row header is on screen, a fixed width stands in; it equals `rowHeaderWidth`, so
    // the corner does not jump.
    const int width = verticalHeader()->isVisible() ? verticalHeader()->width() : cornerWidth;
    _corner->setGeometry(frame.left() - width, frame.top() - horizontalHeader()->height(), width - gap,
                         horizontalHeader()->height() - gap);
    // The headers are sibling widgets, so the corner is put above them.
    _corner->raise();
}

void PlanningGridView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // These keys end here, so the base class does not act on them as well; others, such as the
    // arrows, go on to it.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        emit cellChosen(currentIndex().row(), currentIndex().column());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zembra
