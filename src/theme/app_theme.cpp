#include "theme/app_theme.h"

#include "theme/app_icons.h"
#include "theme/material_scheme_table.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

struct TypeScale {
    const char *name;
    int pixelSize;
    QFont::Weight weight;
};

// Pixel size and weight of each text style, in the order of AppTextStyle.
constexpr TypeScale typeScale[textStyleCount] = {
    {"displayLarge", 57, QFont::Normal},   {"displayMedium", 45, QFont::Normal},
    {"displaySmall", 36, QFont::Normal},   {"headlineLarge", 32, QFont::Normal},
    {"headlineMedium", 28, QFont::Normal}, {"headlineSmall", 24, QFont::Normal},
    {"titleLarge", 22, QFont::Normal},     {"titleMedium", 16, QFont::Medium},
    {"titleSmall", 14, QFont::Medium},     {"bodyLarge", 16, QFont::Normal},
    {"bodyMedium", 14, QFont::Normal},     {"bodySmall", 12, QFont::Normal},
    {"labelLarge", 14, QFont::Medium},     {"labelMedium", 12, QFont::Medium},
    {"labelSmall", 11, QFont::Medium},
};

constexpr const char *roleNames[colorRoleCount] = {
    "primary",
    "onPrimary",
    "primaryContainer",
    "onPrimaryContainer",
    "inversePrimary",
    "secondary",
    "onSecondary",
    "secondaryContainer",
    "onSecondaryContainer",
    "tertiary",
    "onTertiary",
    "tertiaryContainer",
    "onTertiaryContainer",
    "error",
    "onError",
    "errorContainer",
    "onErrorContainer",
    "surface",
    "onSurface",
    "surfaceVariant",
    "onSurfaceVariant",
    "surfaceDim",
    "surfaceBright",
    "surfaceContainerLowest",
    "surfaceContainerLow",
    "surfaceContainer",
    "surfaceContainerHigh",
    "surfaceContainerHighest",
    "inverseSurface",
    "inverseOnSurface",
    "outline",
    "outlineVariant",
    "shadow",
    "scrim",
    "surfaceTint",
};

ColorScheme generatedScheme(const QColor &seed, Brightness brightness)
{
    const GeneratedScheme *generated = findGeneratedScheme(seed.rgb(), brightness);
    if (!generated)
        qFatal("No colour scheme was generated for the seed %s", qPrintable(seed.name()));
    std::array<QColor, colorRoleCount> colors;
    for (std::size_t i = 0; i < colorRoleCount; ++i)
        colors[i] = QColor::fromRgb(QRgb(generated->roles[i]));
    return ColorScheme(brightness, colors);
}

// A colour for style sheets; translucent colours as rgba().
QString css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlpha(int(std::lround(opacity * 255)));
    return color;
}

double channelLuminance(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor &color)
{
    return 0.2126 * channelLuminance(color.red()) + 0.7152 * channelLuminance(color.green())
           + 0.0722 * channelLuminance(color.blue());
}

// Tooltips wait 400 ms before they appear.
class ThemeStyle : public QProxyStyle
{
public:
    ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return AppTheme::tooltipWaitMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorCheckBox) {
            drawCheckBox(*option, *painter);
            return;
        }
        if (element == PE_IndicatorRadioButton) {
            drawRadioMark(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // The overflow button of a tool bar or menu bar shows the icon font's
    // double arrow. Fusion's own is a set of pictures, and reading the first
    // picture of the program makes Qt load every image format plug-in of the
    // system, which the start would wait for (every menu bar makes this
    // button).
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
            const QPalette palette = option ? option->palette : QApplication::palette();
            const bool vertical = icon == SP_ToolBarVerticalExtensionButton;
            const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QApplication::isRightToLeft();
            const QStringView name = vertical      ? u"keyboard_double_arrow_down"
                                     : rightToLeft ? u"keyboard_double_arrow_left"
                                                   : u"keyboard_double_arrow_right";
            return app_icons::icon(name, palette.color(QPalette::ButtonText));
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }

private:
    // Fusion's radio ring has the same faint shade as its check box; the ring
    // takes the text colour, and the chosen one the highlight with a dot.
    static void drawRadioMark(const QStyleOption &option, QPainter &painter)
    {
        const QPalette &palette = option.palette;
        const QPalette::ColorGroup group = option.state & State_Enabled ? QPalette::Active : QPalette::Disabled;
        const bool on = option.state & State_On;
        const QRectF ring = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.color(group, on ? QPalette::Highlight : QPalette::Text), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(group, QPalette::Highlight));
            const double inset = ring.width() * 0.27;
            painter.drawEllipse(ring.adjusted(inset, inset, -inset, -inset));
        }
        painter.restore();
    }

    // Fusion outlines a check box in a shade of the window colour, which all
    // but disappears on a dark surface. The box is drawn from the palette's
    // text and highlight colours instead, so it shows in both brightnesses.
    static void drawCheckBox(const QStyleOption &option, QPainter &painter)
    {
        const QPalette &palette = option.palette;
        const bool on = option.state & State_On;
        const bool partial = option.state & State_NoChange;
        const QRectF box = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (on || partial) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(option.state & State_Enabled ? QPalette::Active : QPalette::Disabled,
                                           QPalette::Highlight));
            painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);
            QPen mark(palette.color(QPalette::Active, QPalette::HighlightedText), std::max(1.5, box.width() / 7));
            mark.setCapStyle(Qt::RoundCap);
            mark.setJoinStyle(Qt::RoundJoin);
            painter.setPen(mark);
            painter.setBrush(Qt::NoBrush);
            const double w = box.width();
            const double h = box.height();
            if (partial) {
                painter.drawLine(QPointF(box.left() + w * 0.25, box.center().y()),
                                 QPointF(box.right() - w * 0.25, box.center().y()));
            } else {
                const QPointF points[] = {{box.left() + w * 0.22, box.top() + h * 0.52},
                                          {box.left() + w * 0.42, box.top() + h * 0.72},
                                          {box.left() + w * 0.78, box.top() + h * 0.30}};
                painter.drawPolyline(points, 3);
            }
        } else {
            QPen frame(palette.color(option.state & State_Enabled ? QPalette::Active : QPalette::Disabled,
                                     QPalette::Text),
                       1.5);
            painter.setPen(frame);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 2, 2);
        }
        painter.restore();
    }
};

// Shown tooltips stay for a fixed time instead of one that grows with the
// length of the text.
class TooltipTiming : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->toolTip().isEmpty())
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {},
                           AppTheme::tooltipShowMs);
        return true;
    }
};

} // namespace

const char *colorRoleName(ColorRole role)
{
    return roleNames[std::size_t(role)];
}

const GeneratedScheme *findGeneratedScheme(QRgb seed, Brightness brightness)
{
    const quint32 rgb = seed & 0xFFFFFFu;
    for (const GeneratedScheme &scheme : generatedSchemes()) {
        if (scheme.seed == rgb && scheme.dark == (brightness == Brightness::dark))
            return &scheme;
    }
    return nullptr;
}

const char *textStyleName(AppTextStyle style)
{
    return typeScale[int(style)].name;
}

QFont textFont(AppTextStyle style, const QFont &base)
{
    QFont font = base;
    font.setPixelSize(typeScale[int(style)].pixelSize);
    font.setWeight(typeScale[int(style)].weight);
    return font;
}

QFont textFont(AppTextStyle style)
{
    return textFont(style, QApplication::font());
}

void applyTextStyle(QWidget *widget, AppTextStyle style)
{
    widget->setFont(textFont(style, widget->font()));
}

namespace {
void setRoleProperty(QWidget *widget, const char *property, ColorRole role)
{
    widget->setProperty(property, QString::fromLatin1(colorRoleName(role)));
    // A property read by the style sheet takes effect on the next polish.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
} // namespace

void setThemeForeground(QWidget *widget, ColorRole role)
{
    setRoleProperty(widget, "themeForeground", role);
}

void setThemeBackground(QWidget *widget, ColorRole role)
{
    widget->setAttribute(Qt::WA_StyledBackground, true);
    setRoleProperty(widget, "themeBackground", role);
}

void followTheme(QObject *owner, std::function<void()> apply)
{
    apply();
    QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, owner, std::move(apply));
}

void setThemeIcon(QLabel *label, const QString &name, int size, ColorRole role)
{
    label->setFixedSize(size, size);
    followTheme(label, [label, name, size, role]() {
        label->setPixmap(app_icons::pixmap(name, size, ThemeScope::instance().theme().color(role),
                                           label->devicePixelRatioF()));
    });
}

QColor compositeOver(const QColor &color, double opacity, const QColor &base)
{
    // The colour is stored with an 8-bit alpha, as the toolkit stores it.
    const int alpha = int(std::lround(opacity * 255));
    auto mix = [alpha](int over, int under) { return (alpha * over + (255 - alpha) * under) / 255; };
    return QColor(mix(color.red(), base.red()), mix(color.green(), base.green()),
                  mix(color.blue(), base.blue()));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &color, const QColor &background, double minimumRatio)
{
    if (contrastRatio(color, background) >= minimumRatio)
        return color;
    // Keep the hue and saturation; move the lightness away from the
    // background's until the ratio is reached (black or white at the end).
    const bool lighten = relativeLuminance(background) <= 0.18;
    const float hue = std::max(0.0f, color.hslHueF()); // -1 for a grey
    const float saturation = color.hslSaturationF();
    float lightness = color.lightnessF();
    constexpr float step = 0.01f;
    while (lighten ? lightness < 1.0f : lightness > 0.0f) {
        lightness = std::clamp(lighten ? lightness + step : lightness - step, 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(hue, saturation, lightness);
        if (contrastRatio(candidate, background) >= minimumRatio)
            return candidate;
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

double AppTheme::surfaceOpacity(ColorRole role, Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    switch (role) {
    case ColorRole::surfaceContainerLow:
        return light ? 0.025 : 0.05;
    case ColorRole::surfaceContainer:
        return light ? 0.045 : 0.075;
    case ColorRole::surfaceContainerHigh:
        return light ? 0.07 : 0.11;
    case ColorRole::surfaceContainerHighest:
        return light ? 0.10 : 0.16;
    default:
        return 0;
    }
}

AppTheme AppTheme::build(AppThemePalette palette, Brightness brightness)
{
    const AppPaletteColors colors = paletteColors(palette);
    ColorScheme scheme = generatedScheme(colors.primarySeed, brightness);
    const ColorScheme secondary = generatedScheme(colors.secondarySeed, brightness);
    const ColorScheme tertiary = generatedScheme(colors.tertiarySeed, brightness);

    const auto takePrimaryRoles = [&scheme](const ColorScheme &from, ColorRole role,
                                            ColorRole onRole, ColorRole container,
                                            ColorRole onContainer) {
        scheme.setColor(role, from.color(ColorRole::primary));
        scheme.setColor(onRole, from.color(ColorRole::onPrimary));
        scheme.setColor(container, from.color(ColorRole::primaryContainer));
        scheme.setColor(onContainer, from.color(ColorRole::onPrimaryContainer));
    };
    takePrimaryRoles(secondary, ColorRole::secondary, ColorRole::onSecondary,
                     ColorRole::secondaryContainer, ColorRole::onSecondaryContainer);
    takePrimaryRoles(tertiary, ColorRole::tertiary, ColorRole::onTertiary,
                     ColorRole::tertiaryContainer, ColorRole::onTertiaryContainer);

    const bool light = brightness == Brightness::light;
    const QColor surface = light ? colors.lightSurface : colors.darkSurface;
    const QColor tint = scheme.color(light ? ColorRole::primary : ColorRole::primaryContainer);
    scheme.setColor(ColorRole::surface, surface);
    scheme.setColor(ColorRole::surfaceContainerLowest, surface);
    for (ColorRole role : {ColorRole::surfaceContainerLow, ColorRole::surfaceContainer,
                           ColorRole::surfaceContainerHigh, ColorRole::surfaceContainerHighest})
        scheme.setColor(role, compositeOver(tint, surfaceOpacity(role, brightness), surface));
    return AppTheme(palette, std::move(scheme));
}

QColor AppTheme::tint() const
{
    return color(brightness() == Brightness::light ? ColorRole::primary
                                                   : ColorRole::primaryContainer);
}

QColor AppTheme::selectionColor() const
{
    return withOpacity(color(ColorRole::primary), selectionOpacity);
}

QColor AppTheme::selectionColorOver(const QColor &background) const
{
    return compositeOver(color(ColorRole::primary), selectionOpacity, background);
}

QPalette AppTheme::qtPalette() const
{
    using R = ColorRole;
    QPalette p;
    const auto set = [&p](QPalette::ColorRole qtRole, const QColor &c) {
        p.setColor(QPalette::All, qtRole, c);
    };
    set(QPalette::Window, color(R::surface));
    set(QPalette::WindowText, color(R::onSurface));
    set(QPalette::Base, color(R::surfaceContainerLowest));
    set(QPalette::AlternateBase, color(R::surfaceContainerLow));
    set(QPalette::Text, color(R::onSurface));
    set(QPalette::PlaceholderText, color(R::onSurfaceVariant));
    set(QPalette::Button, color(R::surfaceContainerLow));
    set(QPalette::ButtonText, color(R::onSurface));
    set(QPalette::BrightText, color(R::error));
    set(QPalette::ToolTipBase, color(R::inverseSurface));
    set(QPalette::ToolTipText, color(R::inverseOnSurface));
    set(QPalette::Highlight, color(R::primary));
    set(QPalette::HighlightedText, color(R::onPrimary));
    set(QPalette::Link, color(R::primary));
    set(QPalette::LinkVisited, color(R::tertiary));
    // Fusion draws frames and divider lines from these.
    set(QPalette::Light, color(R::surfaceContainerLowest));
    set(QPalette::Midlight, color(R::surfaceContainerHigh));
    set(QPalette::Mid, color(R::outlineVariant));
    set(QPalette::Dark, color(R::outlineVariant));
    set(QPalette::Shadow, color(R::shadow));

    const QColor disabled = compositeOver(color(R::onSurface), 0.38, color(R::surface));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::PlaceholderText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Button,
               compositeOver(color(R::onSurface), 0.12, color(R::surface)));
    return p;
}

QString AppTheme::styleSheet() const
{
    using R = ColorRole;
    const auto c = [this](R role) { return css(color(role)); };
    const auto a = [this](R role, double opacity) { return css(withOpacity(color(role), opacity)); };
    const int thin = scrollbarThickness;
    const int thick = scrollbarHoverThickness;

    QString sheet;
    // Text selection in editable text: the primary colour at 0.42.
    sheet += QStringLiteral(
                 "QLineEdit, QTextEdit, QPlainTextEdit { selection-background-color: %1;"
                 " selection-color: %2; }\n")
                 .arg(css(selectionColor()), c(R::onSurface));
    // A drop-down's open list draws its rows as menu entries, and the entry
    // under the pointer (or the current one) takes its colours from the
    // drop-down's own rule: without these, its background would be the
    // field's and its text the light one drawn on the primary colour.
    sheet += QStringLiteral(
                 "QAbstractItemView, QComboBox { selection-background-color: %1; selection-color: %2; }\n")
                 .arg(c(R::secondaryContainer), c(R::onSecondaryContainer));

    // Buttons, one rule set per kind (property "buttonKind"). Every kind has
    // a border, transparent unless the kind draws one, so that all kinds are
    // equally high beside each other. The sheet sets no size: a size in it
    // would replace the fixed heights that layouts give their rows (the
    // button's own least height is in LocalizedButton).
    sheet += QStringLiteral(
                 "QPushButton[buttonKind] { border: 1px solid transparent; border-radius: 18px;"
                 " padding: 7px 19px; }\n"
                 "QPushButton[buttonKind]:disabled { background-color: %1; color: %2; }\n")
                 .arg(a(R::onSurface, 0.12), a(R::onSurface, 0.38));
    struct Kind {
        const char *name;
        QColor background;
        QColor foreground;
        QString border;
    };
    const Kind kinds[] = {
        {"filled", color(R::primary), color(R::onPrimary), {}},
        {"filledTonal", color(R::secondaryContainer), color(R::onSecondaryContainer), {}},
        {"elevated", color(R::surfaceContainerLow), color(R::primary), {}},
        {"outlined", QColor(Qt::transparent), color(R::primary),
         QStringLiteral("1px solid ") + c(R::outline)},
        {"text", QColor(Qt::transparent), color(R::primary), {}},
    };
    for (const Kind &kind : kinds) {
        const bool clear = kind.background.alpha() == 0;
        const QString name = QString::fromLatin1(kind.name);
        // Hover and press lay the foreground over the background, as M3's
        // state layers do.
        const QString hover = clear ? css(withOpacity(kind.foreground, 0.08))
                                    : css(compositeOver(kind.foreground, 0.08, kind.background));
        const QString pressed = clear ? css(withOpacity(kind.foreground, 0.12))
                                      : css(compositeOver(kind.foreground, 0.12, kind.background));
        sheet += QStringLiteral("QPushButton[buttonKind=\"%1\"] { background-color: %2; color: %3;%4 }\n"
                                "QPushButton[buttonKind=\"%1\"]:hover { background-color: %5; }\n"
                                "QPushButton[buttonKind=\"%1\"]:pressed { background-color: %6; }\n")
                     .arg(name, css(kind.background), css(kind.foreground),
                          kind.border.isEmpty() ? QString()
                                                : QStringLiteral(" border: ") + kind.border + u';',
                          hover, pressed);
        if (!kind.border.isEmpty())
            sheet += QStringLiteral("QPushButton[buttonKind=\"%1\"]:disabled { background-color:"
                                    " transparent; border: 1px solid %2; }\n")
                         .arg(name, a(R::onSurface, 0.12));
        else if (clear)
            sheet += QStringLiteral("QPushButton[buttonKind=\"%1\"]:disabled { background-color:"
                                    " transparent; }\n")
                         .arg(name);
    }

    // The main action's label, dark on a pale fill in the dark scheme, is
    // thinned to grey by anti-aliasing at the regular weight: it is drawn
    // heavier. (The labels' medium weight, which the usual system fonts
    // lack, would fall back to the regular one.)
    sheet += QStringLiteral("QPushButton[buttonKind=\"filled\"] { font-weight: 600; }\n");

    // Icon buttons (property "iconButtonVariant"); their glyphs are coloured
    // by the button itself.
    sheet += QStringLiteral(
                 "QToolButton[iconButtonVariant] { border: none; border-radius: 19px; padding: 7px; }\n"
                 "QToolButton[iconButtonVariant=\"standard\"] { background-color: transparent; }\n"
                 "QToolButton[iconButtonVariant=\"standard\"]:hover { background-color: %1; }\n"
                 "QToolButton[iconButtonVariant=\"standard\"]:pressed { background-color: %2; }\n"
                 "QToolButton[iconButtonVariant=\"filledTonal\"] { background-color: %3; }\n"
                 "QToolButton[iconButtonVariant=\"filledTonal\"]:hover { background-color: %4; }\n"
                 "QToolButton[iconButtonVariant=\"filledTonal\"]:pressed { background-color: %5; }\n"
                 "QToolButton[iconButtonVariant=\"filledTonal\"]:disabled { background-color: %6; }\n"
                 // A toggle that is on is filled, its glyph in the colour on that fill.
                 "QToolButton[iconButtonVariant=\"standard\"]:checked { background-color: %7; }\n"
                 "QToolButton[iconButtonVariant=\"standard\"]:checked:hover { background-color: %8; }\n")
                 .arg(a(R::onSurfaceVariant, 0.08), a(R::onSurfaceVariant, 0.12),
                      c(R::secondaryContainer),
                      css(compositeOver(color(R::onSecondaryContainer), 0.08,
                                        color(R::secondaryContainer))),
                      css(compositeOver(color(R::onSecondaryContainer), 0.12,
                                        color(R::secondaryContainer))),
                      a(R::onSurface, 0.12), c(R::primary),
                      css(compositeOver(color(R::onPrimary), 0.08, color(R::primary))));

    // Text fields. Their text colour comes from the palette (Text), not from
    // a "color" here: a style sheet colour also makes the hint of an empty
    // field half as strong (3.24:1 on the field), where the palette's hint
    // colour reads like other secondary text.
    sheet += QStringLiteral(
                 "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
                 " background-color: %1; border: 1px solid %2; border-radius: 4px;"
                 " padding: 5px 8px; }\n"
                 "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
                 " QDoubleSpinBox:focus, QComboBox:focus { border: 2px solid %3; padding: 4px 7px; }\n"
                 // A plain chevron, in a grey that reads on light and dark
                 // fields, instead of a bevelled button at the field's end.
                 "QComboBox::drop-down { border: none; width: 24px; }\n"
                 "QComboBox::down-arrow { image: url(:/assets/theme/combo_arrow.svg); width: 10px; height: 6px; }\n"
                 "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %4;"
                 " border-color: %5; }\n")
                 .arg(c(R::surfaceContainerLowest), c(R::outline), c(R::primary),
                      a(R::onSurface, 0.38), a(R::onSurface, 0.12));

    // Menus and tooltips.
    sheet += QStringLiteral(
                 "QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 6px 0; }\n"
                 "QMenu::item { padding: 6px 24px 6px 16px; background-color: transparent; }\n"
                 "QMenu::item:selected { background-color: %4; }\n"
                 "QMenu::item:disabled { color: %5; }\n"
                 "QMenu::separator { height: 1px; background-color: %3; margin: 6px 0; }\n"
                 "QToolTip { background-color: %6; color: %7; border: none; padding: 4px 8px; }\n")
                 .arg(c(R::surfaceContainer), c(R::onSurface), c(R::outlineVariant),
                      a(R::onSurface, 0.08), a(R::onSurface, 0.38), c(R::inverseSurface),
                      c(R::inverseOnSurface));

    // Scroll bars: a thin thumb that thickens under the pointer, no arrows.
    const auto radius = [](int thickness) {
        return std::min(scrollbarRadius, thickness / 2);
    };
    sheet += QStringLiteral(
                 "QScrollBar { background: transparent; border: none; margin: 0; }\n"
                 "QScrollBar:vertical { width: %1px; }\n"
                 "QScrollBar:horizontal { height: %1px; }\n"
                 "QScrollBar::handle { background-color: %2; }\n"
                 "QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: %3; }\n"
                 "QScrollBar::handle:vertical { min-height: 32px; margin-left: %4px;"
                 " border-radius: %5px; }\n"
                 "QScrollBar::handle:horizontal { min-width: 32px; margin-top: %4px;"
                 " border-radius: %5px; }\n"
                 "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {"
                 " margin-left: 0; border-radius: %6px; }\n"
                 "QScrollBar::handle:horizontal:hover, QScrollBar::handle:horizontal:pressed {"
                 " margin-top: 0; border-radius: %6px; }\n"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }\n"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
                 .arg(thick)
                 .arg(a(R::onSurface, 0.32), a(R::onSurface, 0.5))
                 .arg(thick - thin)
                 .arg(radius(thin))
                 .arg(radius(thick));

    // Dividers drawn as frames.
    sheet += QStringLiteral("QFrame[divider=\"true\"] { background-color: %1; border: none; }\n")
                 .arg(c(R::outlineVariant));

    // Widgets that asked for a colour role (setThemeForeground, setThemeBackground).
    for (std::size_t i = 0; i < colorRoleCount; ++i) {
        const QString name = QString::fromLatin1(roleNames[i]);
        const QString value = css(_scheme.color(ColorRole(i)));
        sheet += QStringLiteral("*[themeForeground=\"%1\"] { color: %2; }\n"
                                "*[themeBackground=\"%1\"] { background-color: %2; }\n")
                     .arg(name, value);
    }
    // A disabled widget's text fades whatever role it asked for.
    sheet += QStringLiteral("*[themeForeground]:disabled { color: %1; }\n")
                 .arg(css(compositeOver(_scheme.color(R::onSurface), 0.38, _scheme.color(R::surface))));
    return sheet;
}

Brightness brightnessForMode(AppThemeMode mode, Brightness systemBrightness)
{
    switch (mode) {
    case AppThemeMode::light:
        return Brightness::light;
    case AppThemeMode::dark:
        return Brightness::dark;
    case AppThemeMode::system:
        break;
    }
    return systemBrightness;
}

namespace {
Brightness paletteBrightness(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness()
                   < palette.color(QPalette::WindowText).lightness()
               ? Brightness::dark
               : Brightness::light;
}
} // namespace

Brightness systemBrightness()
{
    return ThemeScope::instance().systemBrightness();
}

Brightness ThemeScope::systemBrightness() const
{
    return _installed ? _systemBrightness : paletteBrightness(QGuiApplication::palette());
}

ThemeScope &ThemeScope::instance()
{
    static ThemeScope scope;
    return scope;
}

void ThemeScope::setTheme(const AppTheme &theme)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app && !_installed) {
        // Remember the platform's appearance before the theme replaces it.
        _systemBrightness = paletteBrightness(QGuiApplication::palette());
        QApplication::setStyle(new ThemeStyle);
        app->installEventFilter(new TooltipTiming(app));
        app->installEventFilter(this);
        _installed = true;
    }
    const bool changed = !(theme == _theme);
    _theme = theme;
    if (app && (changed || !_styled))
        restyle(theme);
    if (changed)
        emit themeChanged();
}

namespace {
// Polishes a widget again with the style sheet in force and tells it so, as
// the toolkit does when a style sheet changes.
void repolish(QWidget *widget)
{
    widget->style()->polish(widget);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &changed);
}

// Polishes the shown widgets of a tree once each, children before their
// parent (as showing them does), and collects them.
void polishShown(QWidget *widget, QSet<const QWidget *> &polished)
{
    for (QObject *child : widget->children()) {
        if (child->isWidgetType() && static_cast<QWidget *>(child)->isVisible())
            polishShown(static_cast<QWidget *>(child), polished);
    }
    repolish(widget);
    polished.insert(widget);
}
} // namespace

void ThemeScope::restyle(const AppTheme &theme)
{
    auto *app = static_cast<QApplication *>(QCoreApplication::instance());
    if (!_styled) {
        // The first theme: few widgets exist, the toolkit polishes them all.
        QApplication::setPalette(theme.qtPalette());
        app->setStyleSheet(theme.styleSheet());
        _styled = true;
        return;
    }
    // A new style sheet for the application makes the toolkit polish every
    // widget ever polished, shown or not, each once for every widget above
    // it. Instead its caches are dropped first, so that it polishes none, and
    // the shown widgets are polished here once each; the rest are polished
    // when they are next shown (eventFilter). Until then they answer style
    // questions from the new sheet already, as the caches are empty.
    QApplication::style()->unpolish(app);
    QApplication::setPalette(theme.qtPalette());
    app->setStyleSheet(theme.styleSheet());
    QSet<const QWidget *> polished;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            polishShown(window, polished);
    }
    _stale.clear();
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!polished.contains(widget))
            _stale.insert(widget);
    }
}

bool ThemeScope::eventFilter(QObject *watched, QEvent *event)
{
    // A widget shown again after a change takes the theme in force.
    if (event->type() == QEvent::Show && !_stale.isEmpty() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (_stale.remove(widget))
            repolish(widget);
    }
    return false;
}

} // namespace zembra
