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
    label->setFixedSize(size, size);
    // Kept, so that a row can draw the icon again on its selection.
    label->setProperty("planningIconName", name);
    label->setProperty("planningIconRole", int(role));
    label->setProperty("planningIconShownRole", int(role));
    followTheme(label, [label, name, size]() {
        const auto shown = ColorRole(label->property("planningIconShownRole").toInt());
        label->setPixmap(app_icons::pixmap(name, size, ThemeScope::instance().theme().color(shown),
                                           label->devicePixelRatioF()));
    });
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
    _title = titleLabel;
    _subtitle = subtitleLabel;
    setSelected(false);
}

void PlanningListRow::setSelected(bool selected)
{
    setThemeForeground(_title, selected ? ColorRole::onSecondaryContainer : ColorRole::onSurface);
    setThemeForeground(_subtitle, selected ? ColorRole::onSecondaryContainer : ColorRole::onSurfaceVariant);
    for (QLabel *icon : findChildren<QLabel *>()) {
        const QString name = icon->property("planningIconName").toString();
        if (name.isEmpty())
            continue;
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
    followTheme(this, [this]() {
        const AppTheme &theme = ThemeScope::instance().theme();
        setStyleSheet(
            QStringLiteral("QFrame#planningChip { border: 1px solid %1; border-radius: 8px; background: %2; }")
                .arg(theme.color(ColorRole::outlineVariant).name(), theme.color(ColorRole::surfaceContainerLow).name()));
    });
}

} // namespace zembra
