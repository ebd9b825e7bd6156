/*
 * Draws a writer's progress towards word goals as summary tiles, a chart of daily words, a list of
 * chapters with their own targets, and a list of past sessions. Each view is handed finished
 * records through one setter and replaces what it showed before. The chart and the chapter rows
 * are painted by hand from those records, while tiles and session rows are made of child widgets.
 * ChapterGoalRow paints from ChapterGoalsModel, and its buttonRect is shared with the mouse
 * handling of ChapterGoals, so the drawn flag and the clickable area stay the same. A click on the
 * flag leaves as setTargetRequested; no data changes here.
 */
#include "features/goals/writing_goals_views.h"

#include "ui_kit/collection_painting.h"
#include "features/goals/writing_goals_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/book_node_style.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int tilePadding = 16;
constexpr int tileIconSize = 20;
constexpr int rowPadding = 24;
constexpr int rowIconSize = 22;
constexpr int rowGap = 16;
// Also sets the tile's progress bar, which is 2 px taller, so a change here moves both.
constexpr int rowBarHeight = 4;
// Days that met the daily target get metColor, the others barColor.
const QColor metColor(0x4E, 0x76, 0x51);
const QColor barColor(0x2F, 0x6F, 0x73);

// The label has no parent yet; the layout it is added to hands it to the widget that owns that
// layout.
QLabel *iconLabel(const QString &icon, int size, ColorRole role)
{
    auto *label = new QLabel;
    setThemeIcon(label, icon, size, role);
    return label;
}

} // namespace

// ---- tile -----------------------------------------------------------------

GoalMetric::GoalMetric(const QString &objectName, const QString &icon, const char *englishLabel, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    setFixedSize(tileWidth, tileHeight);
    setFrameShape(QFrame::StyledPanel);
    setThemeBackground(this, ColorRole::surfaceContainerLow);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(tilePadding, tilePadding, tilePadding, tilePadding);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(icon, tileIconSize, ColorRole::primary));
    auto *label = new LocalizedText(QString::fromUtf8(englishLabel));
    applyTextStyle(label, AppTextStyle::labelLarge);
    head->addWidget(label, 1);
    column->addLayout(head);
    _value = new QLabel;
    _value->setObjectName(objectName + QStringLiteral("Value"));
    applyTextStyle(_value, AppTextStyle::headlineSmall);
    // Copied after the text style is applied, so that only the weight differs from that style.
    QFont bold = _value->font();
    bold.setBold(true);
    _value->setFont(bold);
    column->addWidget(_value);
    _caption = new QLabel;
    _caption->setObjectName(objectName + QStringLiteral("Caption"));
    applyTextStyle(_caption, AppTextStyle::bodySmall);
    setThemeForeground(_caption, ColorRole::onSurfaceVariant);
    column->addWidget(_caption);
    column->addStretch(1);
    _bar = new QProgressBar;
    _bar->setObjectName(objectName + QStringLiteral("Progress"));
    // A thousand steps give the bar a resolution of 0.1 percent; setValues and progress both
    // convert with this number, so the three must change together.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(rowBarHeight + 2);
    column->addWidget(_bar);
}

// The progress has to lie in 0..1: QProgressBar ignores a value outside its range and would keep
// the earlier one. The fraction is cut to whole steps, so 0.4567 is stored as 456 and progress()
// gives back 0.456.
void GoalMetric::setValues(const QString &value, const QString &caption, std::optional<double> progress)
{
    // The text width inside the padding: 280 - 2 * 16 = 248 px. It comes from the constants and
    // not from the label, whose own width is not settled before the first layout.
    const int room = tileWidth - 2 * tilePadding;
    _value->setText(_value->fontMetrics().elidedText(value, Qt::ElideRight, room));
    // The label may hold a shortened text, so the tooltip carries the full value, and value()
    // reads it from there.
    _value->setToolTip(value);
    _caption->setText(_caption->fontMetrics().elidedText(caption, Qt::ElideRight, room));
    _bar->setVisible(progress.has_value());
    _bar->setValue(int(progress.value_or(0.0) * 1000));
}

// The full text even when the label shows it elided; caption() in contrast returns what is on
// display, shortened or not.
QString GoalMetric::value() const { return _value->toolTip(); }
QString GoalMetric::caption() const { return _caption->text(); }

std::optional<double> GoalMetric::progress() const
{
    // isHidden looks at the bar's own flag. isVisible would also be false while the tile or its
    // window is not shown, and the progress would seem to be missing.
    if (_bar->isHidden())
        return std::nullopt;
    return _bar->value() / 1000.0;
}

// ---- chart ----------------------------------------------------------------

WritingChart::WritingChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("writingChart"));
    setFixedHeight(chartHeight);
    // Room for 14 days of 30 px each, 420 px in all: a 24 px bar with 3 px on either side.
    setMinimumWidth(14 * (2 * barSpacing + 24));
}

// Only stores the data and asks for a repaint; scale and positions are worked out anew in
// paintEvent, so they follow a change of width as well.
void WritingChart::setDays(std::vector<WritingDayStat> days, std::optional<qint64> dailyTarget)
{
    _days = std::move(days);
    _dailyTarget = dailyTarget;
    update();
}

void WritingChart::paintEvent(QPaintEvent *)
{
    // Without days the slot width below would divide by zero.
    if (_days.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont small = textFont(AppTextStyle::labelSmall);
    const QFontMetrics metrics(small);
    painter.setFont(small);
    const QColor text = collection_paint::color(ColorRole::onSurfaceVariant);
    const QColor surface = collection_paint::color(ColorRole::surface);
    // One scale for the whole chart, so that the bar heights can be compared with each other.
    const qint64 scale = writing_goals::chartScale(_days, _dailyTarget);
    const double slot = double(width()) / double(_days.size());
    const int labelHeight = metrics.height();
    // Keeps a strip below the bars for the dates: a gap of 4 px and one line of text, which ends
    // exactly at the widget's lower edge.
    const int baseline = height() - labelHeight - 4;
    for (std::size_t i = 0; i < _days.size(); ++i) {
        const WritingDayStat &day = _days[i];
        // The slot stays fractional until here, so rounding does not add up along the chart. At a
        // width of 430 with 14 days a slot is 30.71 px, and the last bar starts at 399 + 3 = 402.
        const int left = int(slot * double(i)) + barSpacing;
        // A slot of 6 px or less would leave nothing between the gaps, hence the minimum of 1.
        const int barWidth = std::max(1, int(slot) - 2 * barSpacing);
        const int barHeight = writing_goals::chartBarHeight(day.wordsAdded, scale);
        const QColor base = writing_goals::metDailyTarget(day.wordsAdded, _dailyTarget) ? metColor : barColor;
        // The fixed bar colours, lifted where the dark surface would hide them.
        const QColor fill = surface.lightnessF() < 0.5 ? base.lighter(150) : base;
        QPainterPath bar;
        const QRectF rect(left, baseline - barHeight, barWidth, barHeight);
        // The top corners are rounded and the bottom ones stay square. A low bar gets a smaller
        // radius, 2.5 for a height of 5, so that the curves do not reach below the baseline.
        const double radius = std::min<double>(barRadius, barHeight / 2.0);
        bar.moveTo(rect.bottomLeft());
        bar.lineTo(rect.left(), rect.top() + radius);
        bar.quadTo(rect.topLeft(), QPointF(rect.left() + radius, rect.top()));
        bar.lineTo(rect.right() - radius, rect.top());
        bar.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + radius));
        bar.lineTo(rect.bottomRight());
        bar.closeSubpath();
        painter.fillPath(bar, fill);
        painter.setPen(text);
        // A day without words keeps its date but gets no number.
        if (day.wordsAdded != 0)
            painter.drawText(QRect(left - barSpacing, int(rect.top()) - labelHeight - 2, barWidth + 2 * barSpacing, labelHeight),
                             Qt::AlignCenter, formatGroupedInteger(qint64(day.wordsAdded)));
        painter.drawText(QRect(left - barSpacing, baseline + 4, barWidth + 2 * barSpacing, labelHeight), Qt::AlignCenter,
                         writing_goals::formatChartDay(day.day));
    }
}

// ---- chapters -------------------------------------------------------------

void ChapterGoalsModel::reset(std::vector<NodeWritingProgress> rows)
{
    // The rows are swapped between the two calls so that attached views drop their old indexes.
    // References obtained from row() are invalid afterwards.
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

int ChapterGoalsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(_rows.size());
}

// Serves the title and the node id. The delegate paints from row() instead, as it needs the whole
// record.
QVariant ChapterGoalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return _rows[std::size_t(index.row())].title;
    if (role == Qt::UserRole)
        return _rows[std::size_t(index.row())].nodeId;
    return {};
}

// With a target, two passes fill the text: countedText chooses the noun form and puts in the
// target, and fillTemplate then replaces the remaining {words}. Five words against a target of 1
// read "5 of 1 word".
QString ChapterGoalRow::subtitle(const NodeWritingProgress &row)
{
    if (!row.targetWordCount)
        return countedText(row.wordCount, QStringLiteral("{count} word · no target"),
                           QStringLiteral("{count} words · no target"));
    // The noun agrees with the target, the number it follows.
    return fillTemplate(countedText(*row.targetWordCount, QStringLiteral("{words} of {count} word"),
                                    QStringLiteral("{words} of {count} words")),
                        {{QStringLiteral("words"), formatGroupedInteger(qint64(row.wordCount))}});
}

// QRect::right() is the last pixel inside the row, hence the + 1. In a row from 0 to 399 the
// button starts at 399 - 24 - 36 + 1 = 340 and ends at 375, with 24 px left free. Painting,
// tooltip and mouse handling all use this one rectangle.
QRect ChapterGoalRow::buttonRect(const QRect &row)
{
    return QRect(row.right() - rowPadding - buttonSize + 1, row.top() + (row.height() - buttonSize) / 2, buttonSize,
                 buttonSize);
}

QSize ChapterGoalRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

void ChapterGoalRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast is unchecked, so this delegate works only on a ChapterGoalsModel itself; a proxy
    // model in between would break it.
    const NodeWritingProgress &row = static_cast<const ChapterGoalsModel *>(index.model())->row(index.row());
    painter->save();
    const QRect rect = option.rect;
    const QColor onSurface = collection_paint::color(ColorRole::onSurface);
    const QColor muted = collection_paint::color(ColorRole::onSurfaceVariant);
    int x = rect.left() + rowPadding;
    painter->drawPixmap(x, rect.center().y() - rowIconSize / 2,
                        collection_paint::icon(nodeTypeIcon(row.nodeType, BookNodeIconSet::sceneBoard), rowIconSize,
                                               collection_paint::color(ColorRole::primary)));
    x += rowIconSize + rowGap;
    // The text ends one gap before the button. In a 400 px row it starts at 62 and gets 340 - 16 -
    // 62 = 262 px; the minimum of 1 covers a very narrow view.
    const int textWidth = std::max(1, buttonRect(rect).left() - rowGap - x);
    const QFont titleFont = textFont(AppTextStyle::bodyLarge);
    const QFont subtitleFont = textFont(AppTextStyle::bodySmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const bool bar = row.targetWordCount.has_value();
    // Title, subtitle and bar are centred as one block, so a row without a target sits a little
    // lower. The 6 px beside the bar are 4 above it, added to y further down, and 2 below.
    const int block = titleMetrics.height() + subtitleMetrics.height() + (bar ? rowBarHeight + 6 : 0);
    int y = rect.center().y() - block / 2;
    painter->setFont(titleFont);
    painter->setPen(onSurface);
    painter->drawText(QRect(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height();
    painter->setFont(subtitleFont);
    painter->setPen(muted);
    painter->drawText(QRect(x, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      subtitle(row));
    y += subtitleMetrics.height() + 4;
    if (bar) {
        const double done = writing_goals::progress(row.wordCount, *row.targetWordCount);
        painter->fillRect(QRect(x, y, textWidth, rowBarHeight), collection_paint::color(ColorRole::surfaceContainerHighest));
        // Painted over the full-width track: half done fills 131 of 262 px.
        painter->fillRect(QRect(x, y, int(textWidth * done), rowBarHeight), collection_paint::color(ColorRole::primary));
    }
    const QRect button = buttonRect(rect);
    // The centre of a rectangle with even sides is rounded down, which the + 1 makes up for. For a
    // button from 340 to 375 the centre is 357, and the 20 px icon starts at 348 with 8 px free on
    // both sides.
    painter->drawPixmap(button.center().x() - 10 + 1, button.center().y() - 10 + 1,
                        collection_paint::icon(QStringLiteral("flag"), 20, muted));
    // The line uses the row's own last pixel line, so it does not reach into the next row.
    painter->fillRect(QRect(rect.left() + rowPadding, rect.bottom(), rect.width() - 2 * rowPadding, 1),
                      collection_paint::color(ColorRole::outlineVariant));
    painter->restore();
}

// Only the flag has this tooltip. The event position and option.rect are both in viewport
// coordinates, so they can be compared directly.
bool ChapterGoalRow::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid() && buttonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), uiText(QString::fromUtf8(uiKey("Set target"))), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

ChapterGoals::ChapterGoals(QWidget *parent)
    : QListView(parent)
    , _model(new ChapterGoalsModel(this))
{
    setObjectName(QStringLiteral("chapterGoals"));
    setModel(_model);
    setItemDelegate(new ChapterGoalRow(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Holds because sizeHint gives each row the same height; rows of differing height would need
    // this switched off.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    // This space lies outside the viewport, so it stays in place while the rows scroll.
    setViewportMargins(0, rowPadding, 0, rowPadding);
}

void ChapterGoals::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onButton = index.isValid() && ChapterGoalRow::buttonRect(visualRect(index)).contains(event->position().toPoint());
    // Set on the viewport, since that is the widget under the mouse.
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ChapterGoals::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()
        && ChapterGoalRow::buttonRect(visualRect(index)).contains(event->position().toPoint())) {
        // A copy, because the queued call runs later from the event loop, when a reset may already
        // have replaced the model's rows. With this as its context, the call is dropped if the
        // view is destroyed first.
        const NodeWritingProgress row = _model->row(index.row());
        // The dialog opens once the click is over.
        QMetaObject::invokeMethod(this, [this, row]() { emit setTargetRequested(row); }, Qt::QueuedConnection);
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// ---- sessions -------------------------------------------------------------

WritingSessions::WritingSessions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("writingSessions"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The order of the pages matters: setSessions picks them by index, 0 for the empty text and 1
    // for the list.
    _pages = new QStackedWidget;
    auto *empty = new LocalizedText(QStringLiteral("Writing sessions will appear here"));
    empty->setObjectName(QStringLiteral("writingSessionsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    setThemeForeground(empty, ColorRole::onSurfaceVariant);
    _pages->addWidget(empty);
    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(rowPadding, rowPadding, rowPadding, rowPadding);
    _rows->setSpacing(0);
    _pages->addWidget(list);
    outer->addWidget(_pages);
}

QString WritingSessions::subtitle(const WritingSessionStat &session)
{
    return writing_goals::formatDateTime(session.startedAt) + QStringLiteral(" · ")
           + uiTemplate(QStringLiteral("{count} min"),
                        {{QStringLiteral("count"), formatGroupedInteger(qint64(writing_goals::sessionMinutes(session)))}});
}

// Rebuilds the whole list on each call, in the order in which the sessions are given.
void WritingSessions::setSessions(const std::vector<WritingSessionStat> &sessions)
{
    // A layout item does not own its widget, so both are deleted, the widget first while the item
    // can still name it. The closing stretch has no widget, and it goes too, so stretches do not
    // pile up.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _pages->setCurrentIndex(sessions.empty() ? 0 : 1);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const WritingSessionStat &session = sessions[i];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("writingSession%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(rowGap);
        line->addWidget(iconLabel(QStringLiteral("edit_note"), rowIconSize, ColorRole::primary));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = session.nodeTitle ? new LocalizedText(UiText::verbatim(*session.nodeTitle))
                                        : new LocalizedText(QStringLiteral("Deleted chapter"));
        title->setObjectName(row->objectName() + QStringLiteral("Title"));
        applyTextStyle(title, AppTextStyle::bodyLarge);
        texts->addWidget(title);
        auto *when = new QLabel(subtitle(session));
        applyTextStyle(when, AppTextStyle::bodySmall);
        setThemeForeground(when, ColorRole::onSurfaceVariant);
        texts->addWidget(when);
        line->addLayout(texts, 1);
        auto *words = new QLabel(
            countedText(session.wordsAdded, QStringLiteral("+{count} word"), QStringLiteral("+{count} words")));
        QFont bold = words->font();
        bold.setBold(true);
        words->setFont(bold);
        line->addWidget(words);
        _rows->addWidget(row);
        // Dividers stand between rows only: three sessions get two.
        if (i + 1 < sessions.size()) {
            auto *divider = new QWidget;
            divider->setFixedHeight(1);
            setThemeBackground(divider, ColorRole::outlineVariant);
            _rows->addWidget(divider);
        }
    }
    // Takes up the spare height, so that a few rows stay at the top and are not spread out.
    _rows->addStretch(1);
}

} // namespace zembra
