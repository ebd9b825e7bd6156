#pragma once

#include "data/util/app_version.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zembra {

// How the row form of the brand writes its three lines; an unset font or
// colour takes the theme's default (medium title, small label and small body
// styles, the muted text colour for the version and the subtitle).
struct ZembraBrandStyles
{
    std::optional<QFont> titleFont;
    std::optional<QColor> titleColor;
    std::optional<QFont> versionFont;
    std::optional<QColor> versionColor;
    std::optional<QFont> subtitleFont;
    std::optional<QColor> subtitleColor;
};

// The product's mark: the application icon with the product name and the
// version line beside it, scaled from the icon's size. The row form (the app
// bar's) shows the icon image with rounded corners, the name and version in
// one line and an optional subtitle under them.
class ZembraBrand : public QWidget
{
public:
    static inline const QString productName = QStringLiteral("Zembra");
    static inline const QString versionLine = app_version::versionLine();
    static inline const QString versionText = QLatin1Char('v') + app_version::version();
    static inline const QString iconResource = QStringLiteral(":/assets/branding/zembra_icon.png");
    static constexpr double cornerRatio = 0.12;
    static constexpr double gapRatio = 0.3;
    static constexpr int nameVersionGap = 8;

    // The application icon, read once. It is read as the PNG it is: a
    // reader left to find the format itself loads every image format
    // plug-in of the system first, which costs the start tens of
    // milliseconds.
    static const QPixmap &iconPixmap();

    // iconSize: the icon's edge; the name is 24/68 of it and the version line
    // 11/68. onDark: light type for a dark background.
    explicit ZembraBrand(int iconSize, int maxWidth, bool onDark = false, QWidget *parent = nullptr);
    // The row form: the subtitle is shown trimmed, and only when not blank.
    ZembraBrand(int size, std::optional<QString> subtitle, ZembraBrandStyles styles, QWidget *parent = nullptr);

    void setSubtitle(std::optional<QString> subtitle);
    void setStyles(ZembraBrandStyles styles);
    // The subtitle line shown, empty for none.
    QString shownSubtitle() const;

    QSize sizeHint() const override;
    // Drawn with this opacity and scale about its centre (the loader pulses it).
    void setPulse(double opacity, double scale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintRow(QPainter &painter);

    int _iconSize;
    int _maxWidth;
    bool _onDark;
    double _opacity = 1.0;
    double _scale = 1.0;
    bool _row = false;
    std::optional<QString> _subtitle;
    ZembraBrandStyles _styles;
};

} // namespace zembra
