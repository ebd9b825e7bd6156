/*
 * Paints one of four illustrations, picked by _visual. paintEvent centres and scales a fixed
 * canvas once, and the scene functions then draw in canvas coordinates, so their numbers are
 * independent of the widget's size. Colours come from the theme at paint time, apart from one
 * fixed green, which is why a theme change needs just a repaint. Between steps the helpers count
 * on a painter with no pen and no brush: a scene that sets either has to clear it again.
 */
#include "features/onboarding/welcome_onboarding_artwork.h"

#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zembra {

namespace {

const QColor revisionGreen(0x2F, 0x8A, 0x62);

// Replaces the alpha instead of multiplying it; the colour is a copy, so the caller's stays as it
// was.
QColor faded(QColor color, float opacity)
{
    color.setAlphaF(opacity);
    return color;
}

void roundedRect(QPainter &p, const QRectF &r, double radius, const QColor &fill, const QColor &stroke = {})
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill);
    // A default QColor is invalid and means no outline. drawPath also fills with the current
    // brush, so a brush left set by a caller would cover the fill just painted.
    if (stroke.isValid()) {
        p.setPen(QPen(stroke, 1.5));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
    }
}

void icon(QPainter &p, const QString &name, const QPointF &centre, int size, const QColor &color)
{
    // The pixmap is requested at a ratio of 2, and its full pixel area is mapped into a square of
    // size units, so the drawn size does not depend on its resolution.
    const QPixmap pixmap = app_icons::pixmap(name, size, color, 2.0);
    p.drawPixmap(QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size), pixmap,
                 QRectF(0, 0, pixmap.width(), pixmap.height()));
}

// A rounded square with an icon tinted in the given colour.
void tile(QPainter &p, const QRectF &r, const QString &name, const QColor &tint, const AppTheme &theme)
{
    // Corners and icon scale with the tile: a side of 72 gives a radius of 17.28 and an icon of
    // 36.
    roundedRect(p, r, r.width() * 0.24, compositeOver(tint, 0.16, theme.color(ColorRole::surface)),
                faded(tint, 0.45f));
    icon(p, name, r.center(), int(r.width() * 0.5), tint);
}

// A faint bar standing for a line of text.
void manuscriptLine(QPainter &p, double x, double y, double width, const QColor &color)
{
    roundedRect(p, QRectF(x, y, width, 6), 3, color);
}

void revisionPage(QPainter &p, const QRectF &r, const QString &name, const QColor &accent, const AppTheme &theme)
{
    roundedRect(p, r, 12, theme.color(ColorRole::surfaceContainerHighest), theme.color(ColorRole::outlineVariant));
    icon(p, name, QPointF(r.left() + 22, r.top() + 22), 20, accent);
    const QColor line = faded(theme.color(ColorRole::onSurfaceVariant), 0.35f);
    const double widths[] = {0.78, 0.62, 0.7, 0.5};
    // Bars start 46 below the top and are 16 apart; on a page 130 wide the inner width is 102, so
    // the first is about 80 long. The second bar takes the accent colour.
    for (int i = 0; i < 4; ++i)
        manuscriptLine(p, r.left() + 14, r.top() + 46 + i * 16, (r.width() - 28) * widths[i], i == 1 ? accent : line);
}

void localFiles(QPainter &p, const AppTheme &theme)
{
    // The laptop with the project file on its screen.
    const QRectF screen(70, 30, 170, 105);
    roundedRect(p, screen, 10, theme.color(ColorRole::surfaceContainerHighest), theme.color(ColorRole::outline));
    roundedRect(p, QRectF(48, 138, 214, 12), 6, theme.color(ColorRole::outline));
    icon(p, QStringLiteral("description"), QPointF(screen.center().x(), screen.top() + 42), 40,
         theme.color(ColorRole::primary));
    QFont font = textFont(AppTextStyle::labelLarge);
    font.setBold(true);
    p.setFont(font);
    // Text is drawn with the pen, so under the usual NoPen it would not appear.
    p.setPen(theme.color(ColorRole::onSurface));
    p.drawText(QRectF(screen.left(), screen.top() + 66, screen.width(), 24), Qt::AlignCenter, QStringLiteral(".zembra"));
    p.setPen(Qt::NoPen);
    // The connection to the cloud is cut.
    p.setPen(QPen(theme.color(ColorRole::outline), 3, Qt::DashLine, Qt::RoundCap));
    // Drawn before the disc, which covers its middle: the line runs from 262 to 318, and the disc
    // of radius 14 around 290 hides 276 to 304.
    p.drawLine(QPointF(262, 82), QPointF(318, 82));
    p.setPen(Qt::NoPen);
    p.setBrush(theme.color(ColorRole::error));
    p.drawEllipse(QPointF(290, 82), 14, 14);
    // Cleared because tile below strokes its outline with drawPath, which would otherwise fill it
    // in the error colour.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(theme.color(ColorRole::onError), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(284, 76), QPointF(296, 88));
    p.drawLine(QPointF(296, 76), QPointF(284, 88));
    p.setPen(Qt::NoPen);
    tile(p, QRectF(330, 46, 72, 72), QStringLiteral("cloud"), theme.color(ColorRole::outline), theme);
}

void privacy(QPainter &p, const AppTheme &theme)
{
    // The faded shield comes first and shares its centre, 230 by 90, with the card painted over
    // it.
    icon(p, QStringLiteral("shield"), QPointF(230, 90), 170, faded(theme.color(ColorRole::primary), 0.2f));
    const QRectF card(180, 45, 100, 90);
    roundedRect(p, card, 16, theme.color(ColorRole::surfaceContainerHighest), theme.color(ColorRole::outlineVariant));
    icon(p, QStringLiteral("lock_person"), card.center(), 46, theme.color(ColorRole::primary));
    tile(p, QRectF(70, 58, 64, 64), QStringLiteral("visibility_off"), theme.color(ColorRole::secondary), theme);
    tile(p, QRectF(326, 58, 64, 64), QStringLiteral("key"), theme.color(ColorRole::tertiary), theme);
}

void writing(QPainter &p, const AppTheme &theme)
{
    const QRectF window(80, 20, 300, 140);
    roundedRect(p, window, 14, theme.color(ColorRole::surfaceContainerHighest), theme.color(ColorRole::outlineVariant));
    const QColor toolbar = theme.color(ColorRole::onSurfaceVariant);
    const char *tools[] = {"edit", "format_bold", "format_list_bulleted", "format_quote"};
    for (int i = 0; i < 4; ++i)
        icon(p, QString::fromLatin1(tools[i]), QPointF(108 + i * 32, 44), 20, toolbar);
    icon(p, QStringLiteral("save"), QPointF(window.right() - 26, 44), 20, theme.color(ColorRole::tertiary));
    p.fillRect(QRectF(window.left() + 12, 62, window.width() - 24, 1), theme.color(ColorRole::outlineVariant));
    const QColor line = faded(theme.color(ColorRole::onSurfaceVariant), 0.35f);
    manuscriptLine(p, 100, 82, 250, line);
    manuscriptLine(p, 100, 102, 210, line);
    manuscriptLine(p, 100, 122, 140, line);
    // The caret stands 6 units past the end of the last line, 100 + 140 = 240.
    p.fillRect(QRectF(246, 116, 3, 18), theme.color(ColorRole::primary));
}

void revisions(QPainter &p, const AppTheme &theme)
{
    // The older page at the back, the newer one over its right part, and
    // the compare tile on the overlap between them.
    const auto [older, newer] = WelcomeOnboardingArtwork::revisionPages();
    revisionPage(p, older, QStringLiteral("history"), theme.color(ColorRole::error), theme);
    revisionPage(p, newer, QStringLiteral("verified"), revisionGreen, theme);
    // The newer page starts at 212 and the older ends at 248, so the centre is 230 and the tile
    // spans 204 to 256.
    const double overlapCentre = (newer.left() + older.right()) / 2;
    const QRectF compare(overlapCentre - 26, 66, 52, 52);
    roundedRect(p, compare, 12, theme.color(ColorRole::primaryContainer), theme.color(ColorRole::surface));
    icon(p, QStringLiteral("compare_arrows"), compare.center(), 28, theme.color(ColorRole::onPrimaryContainer));
}

} // namespace

WelcomeOnboardingArtwork::WelcomeOnboardingArtwork(WelcomeOnboardingVisual visual, int bandHeight, QWidget *parent)
    : QWidget(parent)
    , _visual(visual)
    , _bandHeight(bandHeight)
{
    setObjectName(QStringLiteral("WelcomeOnboardingArtwork"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(bandHeight);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
}

// sizeHint reports _bandHeight, so parent layouts are told after the change; an equal height
// returns early and causes no new layout.
void WelcomeOnboardingArtwork::setBandHeight(int height)
{
    if (height == _bandHeight)
        return;
    _bandHeight = height;
    setFixedHeight(height);
    updateGeometry();
}

std::pair<QRectF, QRectF> WelcomeOnboardingArtwork::revisionPages()
{
    return {QRectF(118, 16, 130, 140), QRectF(212, 28, 130, 140)};
}

double WelcomeOnboardingArtwork::scaleFor(QSize space)
{
    // The cap of 1.0 lets the drawing shrink but never grow. Half the canvas width at full canvas
    // height gives 0.5.
    return std::min({1.0, double(space.width()) / canvasWidth, double(space.height()) / canvasHeight});
}

QSize WelcomeOnboardingArtwork::sizeHint() const
{
    return {canvasWidth, _bandHeight};
}

void WelcomeOnboardingArtwork::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double scale = scaleFor(size());
    // Translation comes before scaling, so the offsets are in widget units; the other way round
    // they would be scaled too.
    p.translate((width() - canvasWidth * scale) / 2, (height() - canvasHeight * scale) / 2);
    p.scale(scale, scale);
    switch (_visual) {
    case WelcomeOnboardingVisual::localFiles: localFiles(p, theme); break;
    case WelcomeOnboardingVisual::privacy: privacy(p, theme); break;
    case WelcomeOnboardingVisual::writing: writing(p, theme); break;
    case WelcomeOnboardingVisual::revisions: revisions(p, theme); break;
    }
}

} // namespace zembra
