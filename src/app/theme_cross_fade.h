#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace zembra {

// A change of theme fades from the old look to the new one: a picture of the
// root as it looked lies over it and grows transparent. The new theme is in
// force at once and the picture lets every click through (keys never reach
// it), so nothing waits for the fade.
class ThemeCrossFade : public QWidget
{
    Q_OBJECT

public:
    static constexpr int durationMs = 200;

    // Takes the picture of the root before the new theme is applied; none
    // while the root is not shown. A fade still running is replaced.
    static ThemeCrossFade *begin(QWidget *root);

    QVariantAnimation *animation() const { return _animation; }
    double opacity() const { return _opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeCrossFade(QWidget *root, QPixmap picture);

    QPixmap _picture;
    double _opacity = 1.0;
    QVariantAnimation *_animation;
};

} // namespace zembra
