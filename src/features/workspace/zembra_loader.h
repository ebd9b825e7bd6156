#pragma once

#include <QWidget>

#include <optional>
#include <utility>

class QVariantAnimation;

namespace zembra {

class LocalizedText;
class ZembraBrand;

// The loading screen: the pulsing brand mark, a label and a track along
// which a short bright segment slides once per period.
class ZembraLoader : public QWidget
{
public:
    static constexpr int periodMs = 1600;
    static constexpr int brandIconSize = 68;
    static constexpr int brandMaxWidth = 360;
    static constexpr int labelGap = 14;
    static constexpr int trackGap = 18;
    static constexpr int trackWidth = 128;
    static constexpr int trackHeight = 4;
    static constexpr int segmentWidth = 38;
    static constexpr double trackRadius = 2;

    explicit ZembraLoader(const QString &englishLabel, QWidget *parent = nullptr);

    // The animation's value t in [0, 1]; the screen draws from it.
    double progress() const { return _t; }
    void setProgress(double t);
    // Stops the animation at t (pictures of the screen).
    void pauseAt(double t);

    // The bright segment's span on a track of the given width at t, or none
    // while it is outside the track.
    static std::optional<std::pair<double, double>> trackSegment(double t, double width);
    // The brand's opacity and scale at t.
    static std::pair<double, double> brandPulse(double t);

private:
    class Track;

    QVariantAnimation *_animation;
    ZembraBrand *_brand;
    Track *_track;
    double _t = 0;
};

} // namespace zembra
