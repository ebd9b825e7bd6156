#pragma once

#include <QWidget>

namespace zembra {

// The product's mark: the application icon with the product name and the
// version line beside it, scaled from the icon's size.
class ZembraBrand : public QWidget
{
public:
    static inline const QString productName = QStringLiteral("Zembra");
    static inline const QString versionLine = QStringLiteral("0.13.0 (24)");

    // iconSize: the icon's edge; the name is 24/68 of it and the version line
    // 11/68. onDark: light type for a dark background.
    explicit ZembraBrand(int iconSize, int maxWidth, bool onDark = false, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Drawn with this opacity and scale about its centre (the loader pulses it).
    void setPulse(double opacity, double scale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _iconSize;
    int _maxWidth;
    bool _onDark;
    double _opacity = 1.0;
    double _scale = 1.0;
};

} // namespace zembra
