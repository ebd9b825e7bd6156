/*
 * Paints the icon, name and version directly, without child widgets, in one of two forms. The
 * constructor used fixes the form through _row, and both sizeHint and paintEvent branch on it.
 * Each form measures and paints with the same font helpers and gaps, so a change to a font or gap
 * in one place needs the same change in the other. Colours and the row's fonts are looked up at
 * each paint, so a theme change needs no more than a repaint. All instances share one decoded
 * icon.
 */
#include "ui_kit/zembra_brand.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace zembra {

namespace {

// Multiplies before the integer division so that little is lost to rounding, and never goes under
// 10 pixels: an icon of 68 gives 24, one of 28 gives 9 and is raised to 10.
QFont nameFont(int iconSize)
{
    QFont font = textFont(AppTextStyle::titleLarge);
    font.setPixelSize(std::max(10, iconSize * 24 / 68));
    font.setBold(true);
    return font;
}

// Works as nameFont does, with a floor of 8 pixels: an icon of 68 gives 11, one of 49 gives 7 and
// is raised to 8.
QFont versionFont(int iconSize)
{
    QFont font = textFont(AppTextStyle::labelSmall);
    font.setPixelSize(std::max(8, iconSize * 11 / 68));
    return font;
}

} // namespace

const QPixmap &ZembraBrand::iconPixmap()
{
    // Built at the first call rather than at program start, since a QPixmap needs the GUI
    // application to exist. A failed read leaves a null pixmap for the rest of the run, and the
    // brand then shows its text alone.
    static const QPixmap icon = [] {
        QImageReader reader(iconResource, "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }();
    return icon;
}

ZembraBrand::ZembraBrand(int iconSize, int maxWidth, bool onDark, QWidget *parent)
    : QWidget(parent)
    , _iconSize(iconSize)
    , _maxWidth(maxWidth)
    , _onDark(onDark)
{
    setObjectName(QStringLiteral("ZembraBrand"));
    // The layout may neither stretch nor squeeze this form, so the maximum width applied in
    // sizeHint holds.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
}

ZembraBrand::ZembraBrand(int size, std::optional<QString> subtitle, ZembraBrandStyles styles, QWidget *parent)
    : QWidget(parent)
    , _iconSize(size)
    , _maxWidth(QWIDGETSIZE_MAX)
    , _onDark(false)
    , _row(true)
    , _subtitle(std::move(subtitle))
    , _styles(std::move(styles))
{
    setObjectName(QStringLiteral("ZembraBrand"));
    // Unlike the other form, the row may be made narrower than its hint, down to the bare icon;
    // paintRow shortens the texts to fit.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumWidth(size);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, qOverload<>(&QWidget::update));
    // The row passes its name through uiText at each paint, so a new language needs a repaint. The
    // other form paints the name as it stands and does not listen.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            qOverload<>(&QWidget::update));
}

void ZembraBrand::setSubtitle(std::optional<QString> subtitle)
{
    _subtitle = std::move(subtitle);
    // The line's presence and width enter the size hint, so the layout has to ask again. The
    // separate update repaints even when the size stays the same.
    updateGeometry();
    update();
}

void ZembraBrand::setStyles(ZembraBrandStyles styles)
{
    _styles = std::move(styles);
    updateGeometry();
    update();
}

// Unset and blank subtitles both come out empty. Measuring and painting both ask here, so they
// agree on whether there is a second line.
QString ZembraBrand::shownSubtitle() const
{
    return _subtitle ? ecma::trim(*_subtitle) : QString();
}

namespace {

struct RowFonts
{
    QFont title;
    QColor titleColor;
    QFont version;
    QColor versionColor;
    QFont subtitle;
    QColor subtitleColor;
};

// Resolves the unset styles against the current theme on each call; nothing is cached, so no stale
// colour survives a theme change.
RowFonts rowFonts(const ZembraBrandStyles &styles)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    const QColor muted = theme.color(ColorRole::onSurfaceVariant);
    return {styles.titleFont.value_or(textFont(AppTextStyle::titleMedium)),
            styles.titleColor.value_or(theme.color(ColorRole::onSurface)),
            styles.versionFont.value_or(textFont(AppTextStyle::labelSmall)),
            styles.versionColor.value_or(muted),
            styles.subtitleFont.value_or(textFont(AppTextStyle::bodySmall)),
            styles.subtitleColor.value_or(muted)};
}

} // namespace

QSize ZembraBrand::sizeHint() const
{
    if (_row) {
        const RowFonts fonts = rowFonts(_styles);
        const QFontMetrics title(fonts.title);
        const QFontMetrics version(fonts.version);
        const QFontMetrics subtitle(fonts.subtitle);
        // The first line holds the name, the gap and the version; the subtitle widens the hint
        // only when it is longer than all three together.
        int textWidth = title.horizontalAdvance(uiText(productName)) + nameVersionGap
            + version.horizontalAdvance(versionText);
        int textHeight = title.height();
        if (!shownSubtitle().isEmpty()) {
            textWidth = std::max(textWidth, subtitle.horizontalAdvance(shownSubtitle()));
            textHeight += subtitle.height();
        }
        // With an icon of 40 and 100 of text this gives 40 + 12 + 100 + 2 = 154. The extra 2 are
        // slack against eliding a text that just fits.
        return {_iconSize + int(_iconSize * gapRatio) + textWidth + 2, std::max(_iconSize, textHeight)};
    }
    const QFontMetrics name(nameFont(_iconSize));
    const int textWidth = name.horizontalAdvance(productName) + 4;
    const int gap = _iconSize / 4;
    // With an icon of 68 the gap is 17. A maximum width of 160 then leaves 75 for the text, and
    // paintEvent elides a longer name.
    return {std::min(_maxWidth, _iconSize + gap + textWidth), _iconSize};
}

void ZembraBrand::setPulse(double opacity, double scale)
{
    // Repeating the same pair costs no repaint.
    if (opacity == _opacity && scale == _scale)
        return;
    _opacity = opacity;
    _scale = scale;
    update();
}

void ZembraBrand::paintRow(QPainter &painter)
{
    const RowFonts fonts = rowFonts(_styles);
    const double size = _iconSize;
    const QRectF icon(0, (height() - size) / 2.0, size, size);
    const QPixmap &image = iconPixmap();
    QPainterPath rounded;
    rounded.addRoundedRect(icon, size * cornerRatio, size * cornerRatio);
    // The rounded clip must end with the icon, or it would cut away the text painted afterwards.
    painter.save();
    painter.setClipPath(rounded);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(icon, image, QRectF(image.rect()));
    painter.restore();

    const int left = int(icon.right() + size * gapRatio);
    // At its minimum width the row ends before the text begins: with an icon of 40, left is 52 and
    // the difference -12, which becomes 0.
    const int available = std::max(0, width() - left);
    const QFontMetrics title(fonts.title);
    const QFontMetrics version(fonts.version);
    const QFontMetrics subtitleMetrics(fonts.subtitle);
    const QString subtitle = shownSubtitle();
    // One or two lines are centred as a block: in a height of 40, a title of 20 and a subtitle of
    // 16 start at 2, a title alone at 10.
    const int block = title.height() + (subtitle.isEmpty() ? 0 : subtitleMetrics.height());
    const int top = (height() - block) / 2;

    // The first line: the name, then the version, cut together at the end.
    const QString name = uiText(productName);
    const int nameWidth = std::min(available, title.horizontalAdvance(name));
    painter.setFont(fonts.title);
    painter.setPen(fonts.titleColor);
    painter.drawText(QRect(left, top, nameWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title.elidedText(name, Qt::ElideRight, available));
    const int versionLeft = left + nameWidth + nameVersionGap;
    const int versionWidth = width() - versionLeft;
    // A name that fills the available width puts versionLeft 8 past the edge, so the version is
    // dropped before the name is shortened further.
    if (versionWidth > 0) {
        painter.setFont(fonts.version);
        painter.setPen(fonts.versionColor);
        painter.drawText(QRect(versionLeft, top, versionWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         version.elidedText(versionText, Qt::ElideRight, versionWidth));
    }
    if (!subtitle.isEmpty()) {
        painter.setFont(fonts.subtitle);
        painter.setPen(fonts.subtitleColor);
        painter.drawText(QRect(left, top + title.height(), available, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle, Qt::ElideRight, available));
    }
}

void ZembraBrand::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The row is painted before opacity and scale are applied, so setPulse does not change its
    // look.
    if (_row) {
        paintRow(painter);
        return;
    }
    painter.setOpacity(_opacity);
    const QPointF centre = rect().center();
    // Moving the origin to the centre, scaling and moving back keeps the centre in place; scaling
    // alone would pull the drawing towards the top left corner.
    painter.translate(centre);
    painter.scale(_scale, _scale);
    painter.translate(-centre);

    // The application icon with its corners rounded.
    const QRectF icon(0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
    const QPixmap &image = iconPixmap();
    QPainterPath square;
    square.addRoundedRect(icon, _iconSize * cornerRatio, _iconSize * cornerRatio);
    // Only the clip and the smoothing end at the restore; the opacity and scale set earlier still
    // apply to the text.
    painter.save();
    painter.setClipPath(square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(icon, image, QRectF(image.rect()));
    painter.restore();

    const int gap = _iconSize / 4;
    const QRect text(int(icon.right()) + gap, 0, width() - int(icon.right()) - gap, height());
    const QFont name = nameFont(_iconSize);
    const QFont version = versionFont(_iconSize);
    const QFontMetrics nameMetrics(name);
    const QFontMetrics versionMetrics(version);
    const int block = nameMetrics.height() + versionMetrics.height();
    const int top = (height() - block) / 2;
    painter.setFont(name);
    // On a dark background both text colours are fixed and do not follow the theme.
    painter.setPen(_onDark ? QColor(0xF4, 0xF1, 0xEA) : theme.color(ColorRole::onSurface));
    painter.drawText(QRect(text.left(), top, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(productName, Qt::ElideRight, text.width()));
    painter.setFont(version);
    painter.setPen(_onDark ? QColor(0xB8, 0xB3, 0xA8) : theme.color(ColorRole::onSurfaceVariant));
    painter.drawText(QRect(text.left(), top + nameMetrics.height(), text.width(), versionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, versionLine);
}

} // namespace zembra
