/*
 * Builds and runs a modal dialog for picking a colour mode and a palette, working on a copy of the
 * caller's settings. A click on a mode segment or a palette row replaces that copy, then one
 * refresh step pushes it back into the buttons and rows, so the controls follow the settings and
 * not the reverse. Apply hands the copy over as the result, which the function at the end returns;
 * any other way of closing leaves the result empty. Colours are read from the shared theme scope
 * and written into style sheets and pixmaps as fixed values, so they have to be produced again
 * when the theme changes.
 */
#include "features/settings/appearance_settings_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/display_timer.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zembra {

namespace {

// Holds plain C strings; the dialog's constructor turns them into QStrings when it builds the
// buttons.
struct ModeSegment
{
    AppThemeMode mode;
    const char *label;
    const char *icon;
};

// The order here is the left-to-right order on screen. Buttons are identified by the mode value
// and not by position, so reordering entries changes only the display.
const ModeSegment modeSegments[] = {
    {AppThemeMode::system, uiKey("System"), "brightness_auto"},
    {AppThemeMode::light, uiKey("Light"), "light_mode"},
    {AppThemeMode::dark, uiKey("Dark"), "dark_mode"},
};

// Shared by the mark's label and the pixmap drawn into it, so that the two sizes agree.
constexpr int radioSize = 22;

// One palette row; a tap anywhere on it chooses the palette.
class PaletteOption : public QFrame
{
public:
    PaletteOption(AppThemePalette palette, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , _onTap(std::move(onTap))
    {
        // Must be set before showColors runs, because the style sheet selects the row by this
        // name. The name also keeps the border off the child labels, which are QFrames too.
        setObjectName(QStringLiteral("PaletteOption_") + enumName(palette));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(14);
        row->addWidget(new PaletteSwatches(palette, this));
        auto *column = new QVBoxLayout();
        column->setSpacing(2);
        const PaletteDescription text = describePalette(palette);
        _name = new LocalizedText(text.name, this);
        applyTextStyle(_name, AppTextStyle::titleSmall);
        column->addWidget(_name);
        _description = new LocalizedText(text.description, this);
        applyTextStyle(_description, AppTextStyle::bodySmall);
        _description->setWordWrap(true);
        column->addWidget(_description);
        row->addLayout(column, 1);
        _mark = new QLabel(this);
        // Its size is the radio mark's from the start, before a mark is drawn,
        // so that the row measures the same whenever it is measured.
        _mark->setFixedSize(radioSize, radioSize);
        row->addWidget(_mark);
    }

    // Does nothing when the state is unchanged, so updateControls can call it on all rows after
    // any choice. Going from classic to ink animates those two rows and leaves the other three
    // alone.
    void setSelected(bool selected)
    {
        // An empty optional never equals a bool, so the first call gets past the check below even
        // when it passes false, and the row receives its initial look.
        const bool first = !_selected.has_value();
        if (_selected == selected)
            return;
        _selected = selected;
        // Starts from the colours on screen rather than those of the old state, so a change made
        // halfway through an animation continues from the blended colours without a jump.
        const std::pair<QColor, QColor> from = _shown;
        const std::pair<QColor, QColor> to = colorsFor(selected);
        _animation.stop();
        if (first) {
            // With nothing shown before, there is no colour to fade from. This branch runs once
            // per row, so the theme connection below is made once. The row needs that connection
            // because a theme change leaves its selected state as it was, and setSelected would
            // return early.
            showColors(to);
            // From now on a change of theme restyles the row at once, in the
            // state it is in (an animation under way ends at its target).
            QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() {
                _animation.stop();
                showColors(colorsFor(*_selected));
                showMark();
            });
        } else {
            // The row's colours move to the new state over a short animation.
            _animation.setDuration(AppearanceSettingsDialog::rowAnimationMs);
            _animation.setStartValue(0.0);
            _animation.setEndValue(1.0);
            // The handler below captures its own pair of start and end colours. Left connected,
            // the handler of an earlier animation would go on painting its old colours alongside
            // the new one. On the first animation the connection is empty and this has no effect.
            QObject::disconnect(_animationConnection);
            _animationConnection =
                QObject::connect(&_animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &v) {
                    const double t = v.toDouble();
                    showColors({blend(from.first, to.first, t), blend(from.second, to.second, t)});
                });
            startDisplayAnimation(&_animation);
        }
        // On the selected row's container colour the texts take its own
        // foreground, which keeps them legible in every palette.
        setThemeForeground(_name, selected ? ColorRole::onSecondaryContainer : ColorRole::onSurface);
        setThemeForeground(_description, selected ? ColorRole::onSecondaryContainer : ColorRole::onSurfaceVariant);
        _mark->setObjectName(selected ? QStringLiteral("RadioChecked") : QStringLiteral("RadioEmpty"));
        showMark();
    }

protected:
    // Choosing on release, and only inside the row, lets the user back out by dragging off before
    // letting go.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    static QColor blend(const QColor &a, const QColor &b, double t)
    {
        // Linear mix of one channel: from 0.2 to 0.6 at t = 0.25 gives 0.3. Alpha is mixed as
        // well, so an opaque row being deselected has a background opacity of 0.75 at that point.
        const auto mix = [t](float x, float y) { return x + float(t) * (y - x); };
        return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                                mix(a.alphaF(), b.alphaF()));
    }

    // Background and border of the row in the theme in force. Unselected
    // rows are transparent: the container colour at no opacity, so the
    // change fades rather than flashes.
    static std::pair<QColor, QColor> colorsFor(bool selected)
    {
        const AppTheme &theme = ThemeScope::instance().theme();
        QColor background = theme.color(ColorRole::secondaryContainer);
        if (!selected)
            background.setAlpha(0);
        return {background, theme.color(selected ? ColorRole::primary : ColorRole::outlineVariant)};
    }

    // The theme colour is drawn into the pixmap, so this has to run again after a change of theme
    // as well as of state. The device pixel ratio is passed so the icon suits the screen's
    // scaling.
    void showMark()
    {
        const bool selected = _selected.value_or(false);
        _mark->setPixmap(app_icons::pixmap(
            selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), radioSize,
            ThemeScope::instance().theme().color(selected ? ColorRole::onSecondaryContainer
                                                          : ColorRole::onSurfaceVariant),
            devicePixelRatioF()));
    }

    void showColors(const std::pair<QColor, QColor> &colors)
    {
        // Recorded on each step, as setSelected takes its starting colours from here.
        _shown = colors;
        // HexArgb keeps the alpha channel. The default name format drops it, and an unselected
        // row, whose background has alpha 0, would then be painted opaque.
        setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: %3px; background: %4; }")
                          .arg(objectName(), colors.second.name(QColor::HexArgb),
                               QString::number(AppearanceSettingsDialog::rowRadius),
                               colors.first.name(QColor::HexArgb)));
    }

    std::function<void()> _onTap;
    // Empty until the first setSelected call, which tells a new row from one that is unselected.
    std::optional<bool> _selected;
    // Background first, border second, as in the last style sheet written.
    std::pair<QColor, QColor> _shown;
    QVariantAnimation _animation;
    QMetaObject::Connection _animationConnection;
    LocalizedText *_name;
    LocalizedText *_description;
    QLabel *_mark;
};

} // namespace

PaletteDescription describePalette(AppThemePalette palette)
{
    switch (palette) {
    case AppThemePalette::classic:
        return {QString::fromUtf8(uiKey("Classic teal")), QString::fromUtf8(uiKey("Teal, warm paper, and editorial gold"))};
    case AppThemePalette::ink:
        return {QString::fromUtf8(uiKey("Midnight ink")), QString::fromUtf8(uiKey("Deep blue, cyan, and warm amber"))};
    case AppThemePalette::forest:
        return {QString::fromUtf8(uiKey("Forest study")), QString::fromUtf8(uiKey("Evergreen, brass, and muted blue"))};
    case AppThemePalette::burgundy:
        return {QString::fromUtf8(uiKey("Burgundy editorial")),
                QString::fromUtf8(uiKey("Wine red, steel blue, and soft rose"))};
    case AppThemePalette::graphite:
        return {QString::fromUtf8(uiKey("Graphite studio")),
                QString::fromUtf8(uiKey("Neutral graphite, cobalt, and amber"))};
    }
    // Reached only by a value outside the cases above; both texts are then empty. Leaving out a
    // default label lets compilers warn when a new palette has no case.
    return {};
}

PaletteSwatches::PaletteSwatches(AppThemePalette palette, QWidget *parent)
    : QWidget(parent)
    , _palette(palette)
{
    setFixedSize(areaWidth, diameter);
}

void PaletteSwatches::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline comes from the theme in force, while the fills below come from the palette being
    // previewed.
    painter.setPen(QPen(ThemeScope::instance().theme().color(ColorRole::outlineVariant), 1));
    const std::array<QColor, 4> colors = previewColors(_palette);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        painter.setBrush(colors[i]);
        // The step of 14 is half the diameter of 28, so a later circle covers part of the one
        // before it. The half-pixel inset and the width of 27 leave room for the 1-pixel pen:
        // vertically the outline runs from 0 to 28.
        painter.drawEllipse(QRectF(double(i * offset) + 0.5, 0.5, diameter - 1, diameter - 1));
    }
}

AppearanceSettingsDialog::AppearanceSettingsDialog(AppThemeSettings settings, QWidget *parent)
    : QDialog(parent)
    , _initial(settings)
    , _settings(settings)
{
    setObjectName(QStringLiteral("AppearanceSettingsDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Zembra"));
    setThemeBackground(this, ColorRole::surfaceContainerHigh);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(16);
    auto *title = new LocalizedText(QStringLiteral("Appearance"), this);
    applyTextStyle(title, AppTextStyle::headlineSmall);
    outer->addWidget(title);

    // The content scrolls when the window is too low for it.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("AppearanceContent"));
    content->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *modeHeading = new LocalizedText(QStringLiteral("Color mode"), content);
    applyTextStyle(modeHeading, AppTextStyle::titleSmall);
    column->addWidget(modeHeading);
    column->addSpacing(8);
    auto *segments = new QHBoxLayout();
    segments->setSpacing(0);
    _modes = new QButtonGroup(this);
    _modes->setExclusive(true);
    for (const ModeSegment &segment : modeSegments) {
        auto *button = new LocalizedButton(QString::fromUtf8(segment.label), ButtonKind::outlined, content);
        button->setObjectName(QStringLiteral("ModeSegment_") + enumName(segment.mode));
        button->setIconName(QString::fromUtf8(segment.icon));
        button->setCheckable(true);
        // The mode's value serves as the button id: the click handler casts it back, and
        // updateControls looks the button up by it. No mode may have the value -1, which
        // QButtonGroup takes as a request to assign an id itself.
        _modes->addButton(button, int(segment.mode));
        segments->addWidget(button, 1);
    }
    // A segmented button with one required selection: pressing the selected
    // segment again keeps it.
    connect(_modes, &QButtonGroup::idClicked, this, [this](int id) { chooseMode(AppThemeMode(id)); });
    column->addLayout(segments);
    column->addSpacing(sectionGap);

    auto *paletteHeading = new LocalizedText(QStringLiteral("Color theme"), content);
    applyTextStyle(paletteHeading, AppTextStyle::titleSmall);
    column->addWidget(paletteHeading);
    column->addSpacing(8);
    for (std::size_t i = 0; i < appearancePaletteOrder.size(); ++i) {
        const AppThemePalette palette = appearancePaletteOrder[i];
        auto *row = new PaletteOption(palette, [this, palette]() { choosePalette(palette); }, content);
        // Index i matches appearancePaletteOrder, which updateControls relies on. It also casts
        // these pointers to PaletteOption, so nothing else may be stored here.
        _rows[i] = row;
        if (i > 0)
            column->addSpacing(rowGap);
        column->addWidget(row);
    }
    // Takes up surplus height, so the rows keep their own heights at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    // The list stands on the dialog's own surface, not on a panel of the
    // window colour behind it.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns this property on for the widget it is given.
    content->setAutoFillBackground(false);
    scroll->setMinimumWidth(contentWidth + 2);
    // Tall enough for every row; a lower window scrolls them.
    _scroll = scroll;
    fitContent();
    // The texts' wrapping, and so the height, follows the language: measured
    // again once the rows have been laid out with the new texts.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this]() { QTimer::singleShot(0, this, &AppearanceSettingsDialog::fitContent); });
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("AppearanceCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *apply = new LocalizedButton(QStringLiteral("Apply"), ButtonKind::filled, this);
    apply->setObjectName(QStringLiteral("AppearanceApply"));
    connect(apply, &QPushButton::clicked, this, [this]() {
        // Set before accept so the result is in place when exec returns. It is set even if nothing
        // was changed, so a returned value doesn't mean the settings differ.
        _result = _settings;
        accept();
    });
    actions->addWidget(cancel);
    actions->addWidget(apply);
    outer->addLayout(actions);
    // The selected segment's colours follow the theme.
    followTheme(this, [this]() { updateControls(); });
    // Comes last because the height hint depends on everything added above. The width of 576 less
    // the side margins of 48 leaves 528 for the list, whose content is 520 wide.
    resize(contentWidth + 56, sizeHint().height());
}

void AppearanceSettingsDialog::showEvent(QShowEvent *event)
{
    // Measured again with the styles in force, which apply once shown.
    fitContent();
    QDialog::showEvent(event);
}

// Needs the scroll area and its content widget to be in place. It sets a minimum height only:
// content 460 high gives 460, while content 700 high gives 520 and scrolls.
void AppearanceSettingsDialog::fitContent()
{
    // Measured at the content's own width, as the rows' descriptions wrap.
    constexpr int tallestContent = 520;
    QWidget *content = _scroll->widget();
    // A layout without wrapping items has no height for a width, and heightForWidth would return
    // -1, hence the size hint as fallback.
    const int height = content->hasHeightForWidth() ? content->heightForWidth(contentWidth)
                                                    : content->sizeHint().height();
    _scroll->setMinimumHeight(std::min(height, tallestContent));
}

void AppearanceSettingsDialog::chooseMode(AppThemeMode mode)
{
    _settings = _settings.copyWith(mode);
    updateControls();
}

void AppearanceSettingsDialog::choosePalette(AppThemePalette palette)
{
    // The first argument is the mode; nullopt there names no new one.
    _settings = _settings.copyWith(std::nullopt, palette);
    updateControls();
}

// Brings the controls in line with the working copy, whether the change came from a click, a
// direct call or the theme. Checking a button in code doesn't emit idClicked, so this never leads
// back into chooseMode.
void AppearanceSettingsDialog::updateControls()
{
    // Comes before the loop, which reads isChecked. The group is exclusive, so checking this
    // button unchecks the previous one.
    if (QAbstractButton *button = _modes->button(int(_settings.mode)))
        button->setChecked(true);
    const AppTheme &theme = ThemeScope::instance().theme();
    for (QAbstractButton *button : _modes->buttons()) {
        // The selected segment in the secondary container, without a check mark.
        button->setStyleSheet(button->isChecked()
                                  ? QStringLiteral("QPushButton { background: %1; color: %2; }")
                                        .arg(theme.color(ColorRole::secondaryContainer).name(),
                                             theme.color(ColorRole::onSecondaryContainer).name())
                                  : QString());
    }
    for (std::size_t i = 0; i < appearancePaletteOrder.size(); ++i)
        static_cast<PaletteOption *>(_rows[i])->setSelected(appearancePaletteOrder[i] == _settings.palette);
}

std::optional<AppThemeSettings> showAppearanceSettingsDialog(QWidget *parent, const AppThemeSettings &settings)
{
    AppearanceSettingsDialog dialog(settings, parent);
    dialog.exec();
    // Copied into the return value before the local dialog is destroyed. The return code of exec
    // isn't needed, because the result is filled in by Apply alone.
    return dialog.chosenSettings();
}

} // namespace zembra
