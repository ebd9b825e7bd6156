/*
 * Draws the brand as an icon with the product name and a version line beside it, all sized from
 * the icon's edge. The size hint and the painting share the same font helper and gap, so the name
 * fits the measured width unless the maximum cuts it. Colours are read from the theme while
 * painting, and a theme change asks for a repaint.
 */
#include "features/workspace/zembra_brand.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zembra {

namespace {

QFont nameFont(int iconSize)
{
    QFont font = textFont(AppTextStyle::titleLarge);
    // Keeps the proportion of 24 to 68, rounded down: an icon of 40 gives 14 pixels, and icons
    // under 29 stay at 10.
    font.setPixelSize(std::max(10, iconSize * 24 / 68));
    font.setBold(true);
    return font;
}

QFont versionFont(int iconSize)
{
    QFont font = textFont(AppTextStyle::labelSmall);
    // An icon of 68 gives 11 pixels; icons under 50 stay at 8.
    font.setPixelSize(std::max(8, iconSize * 11 / 68));
    return font;
}

} // namespace

ZembraBrand::ZembraBrand(int iconSize, int maxWidth, bool onDark, QWidget *parent)
    : QWidget(parent)
    , _iconSize(iconSize)
    , _maxWidth(maxWidth)
    , _onDark(onDark)
{
    setObjectName(QStringLiteral("ZembraBrand"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize ZembraBrand::sizeHint() const
{
    const QFontMetrics name(nameFont(_iconSize));
    // The 4 extra pixels give the name some slack, so that it is not elided at its natural width.
    const int textWidth = name.horizontalAdvance(productName) + 4;
    const int gap = _iconSize / 4;
    return {std::min(_maxWidth, _iconSize + gap + textWidth), _iconSize};
}

void ZembraBrand::setPulse(double opacity, double scale)
{
    // Neither value enters the size hint, so a pulse repaints the widget but never moves its
    // neighbours.
    if (opacity == _opacity && scale == _scale)
        return;
    _opacity = opacity;
    _scale = scale;
    update();
}

void ZembraBrand::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_opacity);
    const QPointF centre = rect().center();
    // Shifts the centre to the origin for the scaling and back again; scaling alone would grow the
    // drawing away from the top left corner.
    painter.translate(centre);
    painter.scale(_scale, _scale);
    painter.translate(-centre);

    // The icon: a book on a rounded square in the primary colours.
    const QRectF icon(0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
    QPainterPath square;
    square.addRoundedRect(icon, _iconSize * 0.22, _iconSize * 0.22);
    painter.fillPath(square, theme.color(ColorRole::primary));
    // An inset of 0.18 on both sides leaves 0.64 of the edge, the size the pixmap is asked for.
    painter.drawPixmap(icon.adjusted(_iconSize * 0.18, _iconSize * 0.18, -_iconSize * 0.18, -_iconSize * 0.18).toRect(),
                       app_icons::pixmap(QStringLiteral("menu_book"), int(_iconSize * 0.64),
                                         theme.color(ColorRole::onPrimary), devicePixelRatioF()));

    const int gap = _iconSize / 4;
    const QRect text(int(icon.right()) + gap, 0, width() - int(icon.right()) - gap, height());
    const QFont name = nameFont(_iconSize);
    const QFont version = versionFont(_iconSize);
    const QFontMetrics nameMetrics(name);
    const QFontMetrics versionMetrics(version);
    // Both lines are centred as one block: line heights of 30 and 14 in a height of 68 start at
    // 12.
    const int block = nameMetrics.height() + versionMetrics.height();
    const int top = (height() - block) / 2;
    painter.setFont(name);
    // On a dark backdrop the text colours are fixed and do not follow the theme.
    painter.setPen(_onDark ? QColor(0xF4, 0xF1, 0xEA) : theme.color(ColorRole::onSurface));
    painter.drawText(QRect(text.left(), top, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(productName, Qt::ElideRight, text.width()));
    painter.setFont(version);
    painter.setPen(_onDark ? QColor(0xB8, 0xB3, 0xA8) : theme.color(ColorRole::onSurfaceVariant));
    painter.drawText(QRect(text.left(), top + nameMetrics.height(), text.width(), versionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, versionLine);
}

} // namespace zembra
