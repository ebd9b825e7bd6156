/*
 * Provides the small parts the planning screens are built from: icon labels, dividers, list rows
 * and strips of chips. An icon label keeps its name and colour roles as properties, which both the
 * theme callback and PlanningListRow::setSelected() use to draw it again. A chip strip has no
 * child widgets but paints its chips itself: measure() caches their widths, chipRects() breaks
 * them into lines, and heightForWidth() and paintEvent() share that result, so the reserved height
 * fits what is drawn. A font change discards the widths, a theme change the icons.
 */
#include "features/planning/planning_widgets.h"

#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

namespace {

constexpr int rowPadding = 8;

} // namespace

// The label has no parent yet; the layout it is added to takes it over.
QLabel *planningIcon(const QString &name, int size, ColorRole role)
{
    auto *label = new QLabel;
    label->setFixedSize(size, size);
    // Kept, so that a row can draw the icon again on its selection.
    label->setProperty("planningIconName", name);
    label->setProperty("planningIconRole", int(role));
    // The role drawn at present, which differs from the icon's own role while its row is selected.
    label->setProperty("planningIconShownRole", int(role));
    followTheme(label, [label, name, size]() {
        // Read from the property on each run rather than captured, so an icon in a selected row
        // keeps its selection colour when the theme changes.
        const auto shown = ColorRole(label->property("planningIconShownRole").toInt());
        label->setPixmap(app_icons::pixmap(name, size, ThemeScope::instance().theme().color(shown),
                                           label->devicePixelRatioF()));
    });
    return label;
}

// Takes a widget off the screen now and leaves its deletion to deleteAfterUserActions(), because
// the caller may be running inside a signal of that same widget. Null is accepted.
void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    // Hidden before it loses its parent, since a widget without a parent is a window of its own.
    widget->hide();
    widget->setParent(nullptr);
    deleteAfterUserActions(widget);
}

QFrame *planningDivider(Qt::Orientation orientation)
{
    // A plain filled frame: the frame shapes draw a sunken double line.
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    return line;
}

// Callers get a widget to place in either case: a strip, or a label with the given text when there
// are no chips.
QWidget *planningChips(std::vector<PlanningChipText> chips, const QString &stripName, const char *englishNone,
                       const QString &noneName)
{
    if (chips.empty()) {
        auto *none = new LocalizedText(QString::fromUtf8(englishNone));
        none->setObjectName(noneName);
        applyTextStyle(none, AppTextStyle::bodySmall);
        setThemeForeground(none, ColorRole::onSurfaceVariant);
        return none;
    }
    auto *strip = new PlanningChipStrip(std::move(chips));
    strip->setObjectName(stripName);
    return strip;
}

PlanningListRow::PlanningListRow(const QString &icon, const UiText &title, const UiText &subtitle, QWidget *parent)
    : QWidget(parent)
{
    _layout = new QHBoxLayout(this);
    _layout->setContentsMargins(rowPadding, rowPadding, rowPadding, rowPadding);
    _layout->setSpacing(12);
    _layout->addWidget(planningIcon(icon, iconSize, ColorRole::onSurfaceVariant));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new LocalizedText(title);
    titleLabel->setObjectName(QStringLiteral("planningRowTitle"));
    titleLabel->setElided(true);
    applyTextStyle(titleLabel, AppTextStyle::bodyLarge);
    auto *subtitleLabel = new LocalizedText(subtitle);
    subtitleLabel->setObjectName(QStringLiteral("planningRowSubtitle"));
    subtitleLabel->setElided(true);
    applyTextStyle(subtitleLabel, AppTextStyle::bodySmall);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The stretch gives the texts all spare width, which pushes trailing widgets to the right
    // edge.
    _layout->addLayout(texts, 1);
    _title = titleLabel;
    _subtitle = subtitleLabel;
    // Must come last, as it styles _title and _subtitle. _selected holds no value yet, so this
    // call is not skipped as a repeat.
    setSelected(false);
}

void PlanningListRow::setSelected(bool selected)
{
    // Restyling the texts and drawing the icons again is the costly part of
    // marking the selection; rows that keep their state skip it.
    if (_selected == selected)
        return;
    const bool first = !_selected.has_value();
    _selected = selected;
    setThemeForeground(_title, selected ? ColorRole::onSecondaryContainer : ColorRole::onSurface);
    setThemeForeground(_subtitle, selected ? ColorRole::onSecondaryContainer : ColorRole::onSurfaceVariant);
    // The icons were drawn in their own roles when the row was made.
    if (first && !selected)
        return;
    // The search also finds icons added later through addTrailing(). Labels without an icon name
    // are passed over.
    for (QLabel *icon : findChildren<QLabel *>()) {
        const QString name = icon->property("planningIconName").toString();
        if (name.isEmpty())
            continue;
        // An icon made in the primary role turns to onSecondaryContainer when selected and goes
        // back to primary afterwards, because planningIconRole is never overwritten.
        const auto role = selected ? ColorRole::onSecondaryContainer
                                   : ColorRole(icon->property("planningIconRole").toInt());
        icon->setProperty("planningIconShownRole", int(role));
        icon->setPixmap(app_icons::pixmap(name, icon->width(), ThemeScope::instance().theme().color(role),
                                          icon->devicePixelRatioF()));
    }
}

void PlanningListRow::addTrailing(QWidget *widget)
{
    _layout->addWidget(widget);
}

PlanningChipStrip::PlanningChipStrip(std::vector<PlanningChipText> chips, QWidget *parent)
    : QWidget(parent), _chips(std::move(chips))
{
    setObjectName(QStringLiteral("planningChipStrip"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and a strip that wraps would get
    // the height of one line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyTextStyle(this, AppTextStyle::labelLarge);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this] {
        // The cached pixmaps are drawn in a theme colour and must be made again; the widths do not
        // depend on colours and stay.
        _icons.clear();
        update();
    });
}

// Fills the width cache on first use and again after a font change. Whatever reads _widths or
// _widest has to call this first.
void PlanningChipStrip::measure() const
{
    if (_measured)
        return;
    _measured = true;
    const QFontMetrics metrics = fontMetrics();
    // The 2 is the border, one pixel at either side.
    constexpr int fixed = 2 + paddingStart + iconSize + iconGap + paddingEnd;
    _widths.clear();
    _widths.reserve(_chips.size());
    _widest = 0;
    for (const PlanningChipText &chip : _chips) {
        // Measured as a label measures its text, so the chips keep the size
        // they had as labels.
        const int text = metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, chip.text).width();
        _widths.push_back(fixed + text);
        _widest = std::max(_widest, _widths.back());
    }
}

int PlanningChipStrip::chipHeight() const
{
    return 2 + 2 * paddingVertical + std::max(iconSize, fontMetrics().height());
}

// Places the chips from left to right and starts a new line when the next one does not fit. At a
// width of 200, chips of 120 and 90 land on two lines, and one of 300 is cut to 200.
std::vector<QRect> PlanningChipStrip::chipRects(int width) const
{
    measure();
    std::vector<QRect> rects;
    rects.reserve(_chips.size());
    const int height = chipHeight();
    // At least 1, so that a width of zero or less still gives valid rectangles.
    const int available = std::max(1, width);
    int x = 0;
    int y = 0;
    for (const int natural : _widths) {
        const int chipWidth = std::min(natural, available);
        // The check for x above 0 keeps a chip that fills the whole width from leaving an empty
        // line before it.
        if (x > 0 && x + chipWidth > available) {
            x = 0;
            y += height + gap;
        }
        rects.emplace_back(x, y, chipWidth, height);
        x += chipWidth + gap;
    }
    return rects;
}

int PlanningChipStrip::heightForWidth(int width) const
{
    const std::vector<QRect> rects = chipRects(width);
    return rects.empty() ? 0 : rects.back().bottom() + 1;
}

QSize PlanningChipStrip::sizeHint() const
{
    measure();
    // The width at which no chip is shortened, with the height of one line; further lines are
    // accounted for by heightForWidth().
    return {_widest, chipHeight()};
}

QSize PlanningChipStrip::minimumSizeHint() const
{
    // A chip cut down to its icon and an ellipsis.
    return {2 + paddingStart + iconSize + iconGap + fontMetrics().horizontalAdvance(QChar(0x2026)) + paddingEnd,
            chipHeight()};
}

// Keeps one pixmap per icon name and draws it again when the device pixel ratio differs, as after
// a move to another screen. The reference points into the cache, so use it before the next call.
const QPixmap &PlanningChipStrip::iconPixmap(const QString &name)
{
    const qreal ratio = devicePixelRatioF();
    auto found = _icons.find(name);
    if (found == _icons.end() || found->devicePixelRatio() != ratio)
        found = _icons.insert(name, app_icons::pixmap(name, iconSize,
                                                      ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant),
                                                      ratio));
    return *found;
}

void PlanningChipStrip::paintEvent(QPaintEvent *event)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    const QColor border = theme.color(ColorRole::outlineVariant);
    const QColor fill = theme.color(ColorRole::surfaceContainerLow);
    const QColor text = theme.color(ColorRole::onSurface);
    const QFontMetrics metrics = fontMetrics();
    // Also makes sure that _widths is filled, which the loop below reads by the same index.
    const std::vector<QRect> rects = chipRects(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect &chip = rects[i];
        if (!event->rect().intersects(chip))
            continue;
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half pixel puts the one-pixel line on the middle of the pixels: a chip from 0 to 100
        // is outlined from 0.5 to 99.5, and the radius shrinks by the same half.
        painter.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        const QRect inside = chip.adjusted(1 + paddingStart, 1 + paddingVertical, -1 - paddingEnd, -1 - paddingVertical);
        painter.drawPixmap(inside.x(), inside.y() + (inside.height() - iconSize) / 2, iconPixmap(_chips[i].icon));
        const QRect textArea = inside.adjusted(iconSize + iconGap, 0, 0, 0);
        // Only a chip narrower than its measured width was cut by chipRects() and needs an
        // ellipsis.
        const QString shown = chip.width() < _widths[i]
                                  ? metrics.elidedText(_chips[i].text, Qt::ElideRight, textArea.width())
                                  : _chips[i].text;
        painter.setPen(text);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

void PlanningChipStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Reset before updateGeometry(), so that the next size query measures with the new font.
        _measured = false;
        updateGeometry();
        update();
    }
}

} // namespace zembra
