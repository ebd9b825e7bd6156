/*
 * Steps the editor's text scale through a fixed list and shows it as a percentage. A click does
 * not change the control itself: set() passes the wanted scale to the callback, and the display
 * follows when refresh() is called with the new scale. refresh() also replaces the callback and
 * decides which buttons are enabled.
 */
#include "features/editor/editor_text_zoom_control.h"

#include "ui_kit/editor_widget_style.h"
#include "l10n/icon_button.h"
#include "l10n/tooltip.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <cmath>

namespace zembra {

EditorTextZoomControl::EditorTextZoomControl(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("EditorTextZoomControl"));
    setFixedSize(boxWidth, boxHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The step is worked out at the click from the _scale of the last refresh: at 1.25, index 4,
    // it asks for index 3, which is 1.1. The clamp keeps the index inside the array.
    _decrease = new IconButton(QStringLiteral("remove"), QStringLiteral("Decrease editor text zoom"),
                               [this]() { set(steps[std::size_t(std::max(0, stepIndex(_scale) - 1))]); }, this);
    _decrease->setObjectName(QStringLiteral("EditorZoomOut"));
    _decrease->setFixedSize(buttonWidth, boxHeight);
    _percent = new QToolButton(this);
    _percent->setObjectName(QStringLiteral("EditorZoomReset"));
    _percent->setAutoRaise(true);
    applyTextStyle(_percent, AppTextStyle::labelLarge);
    connect(_percent, &QToolButton::clicked, this, [this]() { set(1.0); });
    _increase = new IconButton(QStringLiteral("add"), QStringLiteral("Increase editor text zoom"),
                               [this]() {
                                   set(steps[std::size_t(std::min(int(steps.size()) - 1, stepIndex(_scale) + 1))]);
                               },
                               this);
    _increase->setObjectName(QStringLiteral("EditorZoomIn"));
    _increase->setFixedSize(buttonWidth, boxHeight);
    row->addWidget(_decrease);
    // The stretch gives the percentage what the two buttons leave, at most 136 - 2 * 38 = 60
    // pixels.
    row->addWidget(_percent, 1);
    row->addWidget(_increase);
    // The box's colours are in its style sheet: a new theme sets it again.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() {
        editor_style::setStyleSheet(this, editor_style::roundedBox(objectName(), ColorRole::surfaceContainerLowest));
    });
}

int EditorTextZoomControl::stepIndex(double scale)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Compared with a tolerance, so that a scale with a tiny floating-point error still finds
        // its step.
        if (std::abs(steps[i] - scale) < 1e-9)
            return int(i);
    }
    // Index 2 is the step 1.0; it has to move along if steps are inserted before it.
    return 2;
}

// Does nothing before the first refresh() or when that passed an empty callback. _scale is left as
// it is.
void EditorTextZoomControl::set(double scale)
{
    if (!_setScale)
        return;
    // A copy: the new scale redraws the bar, which gives this control a new
    // callback while the old one runs.
    const auto setScale = _setScale;
    setScale(scale);
}

void EditorTextZoomControl::refresh(double scale, std::function<void(double)> setScale)
{
    _scale = scale;
    _setScale = std::move(setScale);
    editor_style::setStyleSheet(this, editor_style::roundedBox(objectName(), ColorRole::surfaceContainerLowest));
    const int index = stepIndex(scale);
    _decrease->setEnabled(index >= 1);
    // The last index is 11, so this limit must change together with the number of steps. At 4.0
    // only the step down stays enabled, at 0.75 only the step up.
    _increase->setEnabled(index <= 10);
    _percent->setText(QString::number(std::lround(scale * 100)) + QStringLiteral("%"));
    const bool resettable = std::abs(scale - 1.0) >= 1e-9;
    _percent->setEnabled(resettable);
    Tooltip::attach(_percent, resettable ? QStringLiteral("Reset editor text zoom") : QString());
}

} // namespace zembra
