#include "features/planning/planning_widgets.h"

#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int rowPadding = 8;
constexpr int chipPadding = 6;
constexpr int chipGap = 8;

} // namespace

QLabel *planningIcon(const QString &name, int size, ColorRole role)
{
    auto *label = new QLabel;
    label->setPixmap(app_icons::pixmap(name, size, ThemeScope::instance().theme().color(role),
                                       label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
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

QWidget *planningChips(const std::vector<PlanningChipText> &chips, const QString &chipName, const char *englishNone,
                       const QString &noneName)
{
    if (chips.empty()) {
        auto *none = new LocalizedText(QString::fromUtf8(englishNone));
        none->setObjectName(noneName);
        applyTextStyle(none, AppTextStyle::bodySmall);
        setThemeForeground(none, ColorRole::onSurfaceVariant);
        return none;
    }
    auto *strip = new QWidget;
    auto *flow = new ChipFlowLayout(chipGap, strip);
    for (const PlanningChipText &each : chips) {
        auto *chip = new PlanningChip(each.icon, each.text);
        chip->setObjectName(chipName);
        flow->addWidget(chip);
    }
    return strip;
}

PlanningListRow::PlanningListRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    _layout = new QHBoxLayout(this);
    _layout->setContentsMargins(rowPadding, rowPadding, rowPadding, rowPadding);
    _layout->setSpacing(12);
    _layout->addWidget(planningIcon(icon, iconSize, ColorRole::onSurfaceVariant));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new LocalizedText(UiText::verbatim(title));
    titleLabel->setObjectName(QStringLiteral("planningRowTitle"));
    titleLabel->setElided(true);
    applyTextStyle(titleLabel, AppTextStyle::bodyLarge);
    auto *subtitleLabel = new LocalizedText(UiText::verbatim(subtitle));
    subtitleLabel->setObjectName(QStringLiteral("planningRowSubtitle"));
    subtitleLabel->setElided(true);
    applyTextStyle(subtitleLabel, AppTextStyle::bodySmall);
    setThemeForeground(subtitleLabel, ColorRole::onSurfaceVariant);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    _layout->addLayout(texts, 1);
}

void PlanningListRow::addTrailing(QWidget *widget)
{
    _layout->addWidget(widget);
}

PlanningChip::PlanningChip(const QString &icon, const QString &text, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("planningChip"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(chipPadding + 2, chipPadding - 2, chipPadding + 4, chipPadding - 2);
    layout->setSpacing(6);
    layout->addWidget(planningIcon(icon, iconSize, ColorRole::onSurfaceVariant));
    auto *label = new LocalizedText(UiText::verbatim(text));
    applyTextStyle(label, AppTextStyle::labelLarge);
    layout->addWidget(label);
    const AppTheme &theme = ThemeScope::instance().theme();
    setStyleSheet(QStringLiteral("QFrame#planningChip { border: 1px solid %1; border-radius: 8px; background: %2; }")
                      .arg(theme.color(ColorRole::outlineVariant).name(), theme.color(ColorRole::surfaceContainerLow).name()));
}

ChipFlowLayout::ChipFlowLayout(int spacing, QWidget *parent)
    : QLayout(parent), _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ChipFlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *ChipFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

QSize ChipFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void ChipFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ChipFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace zembra
