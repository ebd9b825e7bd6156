/*
 * Shows a dark loading screen with the brand, a label and a track along which a bright segment
 * travels. A looping animation sends values from 0 to 1 into setProgress, which hands the same
 * value to the brand's pulse and to the track, so both stay in step. Segment position and pulse
 * are computed from that value alone, so stopping the loop and setting a value shows one fixed
 * moment.
 */
#include "features/workspace/zembra_loader.h"

#include "ui_kit/zembra_brand.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/display_timer.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace zembra {

namespace {

// The loading screen's own colours: it is dark in either theme.
const QColor loaderBackground(0x15, 0x17, 0x1B);
const QColor loaderLabel(0xC9, 0xC5, 0xBC);
const QColor loaderTrack(0x2C, 0x30, 0x37);
const QColor loaderHighlight(0xE8, 0xC5, 0x6A);

} // namespace

class ZembraLoader::Track : public QWidget
{
public:
    explicit Track(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("ZembraLoaderTrack"));
        setFixedSize(trackWidth, trackHeight);
    }

    void setProgress(double t)
    {
        // Only a new value is drawn again.
        if (t == _t)
            return;
        _t = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath whole;
        whole.addRoundedRect(QRectF(rect()), trackRadius, trackRadius);
        painter.fillPath(whole, loaderTrack);
        if (const auto segment = trackSegment(_t, width())) {
            QPainterPath bright;
            bright.addRoundedRect(QRectF(segment->first, 0, segment->second - segment->first, height()), trackRadius,
                                  trackRadius);
            painter.fillPath(bright, loaderHighlight);
        }
    }

private:
    // Lies outside the animation's range, so the first value of 0 already counts as new.
    double _t = -1;
};

// The segment enters from beyond the left edge and leaves past the right one, cut to the track.
// For a width of 100 and a segment of 40, t = 0.5 gives 30 to 70, while 0 and 1 leave nothing
// visible and return nullopt.
std::optional<std::pair<double, double>> ZembraLoader::trackSegment(double t, double width)
{
    const double start = t * (width + segmentWidth) - segmentWidth;
    const double left = std::max(0.0, start);
    const double right = std::min(width, start + segmentWidth);
    if (right <= left)
        return std::nullopt;
    return std::pair(left, right);
}

// One sine wave per loop: t = 0.25 gives full opacity and scale, 0.75 gives 0.9 and 0.985. The
// values at 0 and 1 agree, so the loop restarts without a jump.
std::pair<double, double> ZembraLoader::brandPulse(double t)
{
    const double p = (std::sin(2 * std::numbers::pi * t) + 1) / 2;
    return {0.9 + 0.1 * p, 0.985 + 0.015 * p};
}

ZembraLoader::ZembraLoader(const QString &englishLabel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZembraLoader"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, loaderBackground);
    setPalette(palette);
    setStyleSheet(QStringLiteral("#ZembraLoader { background-color: %1; }").arg(loaderBackground.name()));

    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    _brand = new ZembraBrand(brandIconSize, brandMaxWidth, true, this);
    column->addWidget(_brand, 0, Qt::AlignHCenter);
    column->addSpacing(labelGap);
    auto *label = new LocalizedText(englishLabel, this);
    label->setObjectName(QStringLiteral("ZembraLoaderLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(loaderLabel.name()));
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addSpacing(trackGap);
    _track = new Track(this);
    column->addWidget(_track, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Assistive technology hears the label as a live region.
    setAccessibleName(uiText(englishLabel));
    // The accessible name is a plain string, so it must be set again when the language changes.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this, englishLabel]() { setAccessibleName(uiText(englishLabel)); });

    _animation = new QVariantAnimation(this);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(periodMs);
    // A loop count of -1 repeats until the animation is stopped.
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toDouble()); });
    startDisplayAnimation(_animation);
    setProgress(0);
}

void ZembraLoader::setProgress(double t)
{
    _t = t;
    const auto [opacity, scale] = brandPulse(t);
    _brand->setPulse(opacity, scale);
    _track->setProgress(t);
}

} // namespace zembra

namespace zembra {

void ZembraLoader::pauseAt(double t)
{
    // Stopping comes first, as a running animation would overwrite the value at its next step.
    _animation->stop();
    setProgress(t);
}

} // namespace zembra
