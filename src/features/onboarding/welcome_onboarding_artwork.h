#pragma once

#include "features/onboarding/welcome_onboarding_service.h"

#include <QRectF>
#include <QWidget>

#include <utility>

namespace zembra {

// The drawing above a welcome slide, made of simple shapes and icons in the
// theme's colours on a canvas of 460 by 180 units, scaled down (never up) to
// the band it is given.
class WelcomeOnboardingArtwork : public QWidget
{
public:
    static constexpr int canvasWidth = 460;
    static constexpr int canvasHeight = 180;

    WelcomeOnboardingArtwork(WelcomeOnboardingVisual visual, int bandHeight, QWidget *parent = nullptr);

    WelcomeOnboardingVisual visual() const { return _visual; }
    void setBandHeight(int height);
    // The canvas's scale for a space of this size: at most 1.
    static double scaleFor(QSize space);
    // The two pages of the revisions artwork on the canvas, older and newer:
    // the newer one lies over the older one's right part.
    static std::pair<QRectF, QRectF> revisionPages();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WelcomeOnboardingVisual _visual;
    int _bandHeight;
};

} // namespace zembra
