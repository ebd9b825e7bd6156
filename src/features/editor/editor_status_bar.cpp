/*
 * Turns one EditorPaneInputs snapshot into four coloured chips and a zoom control. Each refresh()
 * pushes all values again through MetricChip::present(), which stores the icon name and colour
 * roles so that a theme change can redraw the chip without a new refresh. The zoom control gets
 * the scale and a callback that leads back to the pane's actions. Layout runs apart from this:
 * resizeEvent() watches the width and arrange() moves the two parts between one row and two.
 */
#include "features/editor/editor_status_bar.h"

#include "features/editor/editor_text_zoom_control.h"
#include "ui_kit/editor_widget_style.h"
#include "l10n/app_localizations.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "theme/app_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <functional>

namespace zembra {

MetricChip::MetricChip(QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    _icon = new QLabel(this);
    _text = new QLabel(this);
    applyTextStyle(_text, AppTextStyle::labelLarge);
    row->addWidget(_icon);
    row->addWidget(_text);
    // The colours are drawn into the icon and the style sheets: a new theme
    // draws them again.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, [this]() { applyColours(); });
}

// The icon name and roles are stored before applyColours() runs, because it reads only the
// members. The same members serve later theme changes.
void MetricChip::present(const QString &icon, const QString &text, ColorRole background, ColorRole foreground)
{
    _iconName = icon;
    _background = background;
    _foreground = foreground;
    _text->setText(uiText(text));
    applyColours();
}

void MetricChip::applyColours()
{
    // A theme change can arrive before the first present(); there is no icon to draw yet, so the
    // chip stays unstyled until then.
    if (_iconName.isEmpty())
        return;
    editor_style::setIconPixmap(_icon, _iconName, iconSize, editor_style::color(_foreground));
    editor_style::setStyleSheet(_text, QStringLiteral("color: %1;").arg(editor_style::color(_foreground).name()));
    // The box style is built with objectName(), so the name has to be set before the first
    // present(), as the chip lambda in EditorStatusBar does.
    editor_style::setStyleSheet(this, editor_style::roundedBox(objectName(), _background, radius));
}

// Gives the label's text as shown, after uiText(), not the string passed to present().
QString MetricChip::text() const
{
    return _text->text();
}

EditorStatusBar::EditorStatusBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EditorStatusBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    auto chip = [this, chipRow](const char *name) {
        auto *made = new MetricChip(_chips);
        made->setObjectName(QString::fromLatin1(name));
        chipRow->addWidget(made);
        return made;
    };
    _words = chip("EditorWordsChip");
    _characters = chip("EditorCharactersChip");
    _minutes = chip("EditorMinutesChip");
    _save = chip("editor-save-status");
    chipRow->addStretch(1);
    _zoom = new EditorTextZoomControl(this);
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setHorizontalSpacing(gap);
    _grid->setVerticalSpacing(8);
    // _wide starts as true, so this first call lays out the single row; resizeEvent() corrects it
    // once a real width is known.
    arrange();
}

// Both widgets are taken out of the grid first, since they are added again at other cells. In the
// narrow layout the chips span both columns, and the zoom control goes into the row below them.
void EditorStatusBar::arrange()
{
    _grid->removeWidget(_chips);
    _grid->removeWidget(_zoom);
    if (_wide) {
        _grid->addWidget(_chips, 0, 0, Qt::AlignBottom);
        _grid->addWidget(_zoom, 0, 1, Qt::AlignBottom | Qt::AlignRight);
    } else {
        _grid->addWidget(_chips, 0, 0, 1, 2);
        _grid->addWidget(_zoom, 1, 0, Qt::AlignLeft);
    }
    // The column around the bar gives the editor what the bar no longer needs.
    updateGeometry();
}

void EditorStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With wideFrom at 720, a width of 720 gives one row and 719 gives two. Only crossing that
    // limit calls arrange(), so ordinary resizing leaves the grid alone.
    const bool wide = event->size().width() >= wideFrom;
    if (wide != _wide) {
        _wide = wide;
        arrange();
    }
}

void EditorStatusBar::refresh(const EditorPaneInputs &in)
{
    _words->present(QStringLiteral("notes"), countedText(in.metrics.words, QStringLiteral("{count} word"), QStringLiteral("{count} words")),
                 ColorRole::surfaceContainerLowest, ColorRole::onSurfaceVariant);
    _characters->present(QStringLiteral("text_format"),
                      countedText(in.metrics.characters, QStringLiteral("{count} character"),
                                  QStringLiteral("{count} characters")),
                      ColorRole::surfaceContainerLowest, ColorRole::onSurfaceVariant);
    _minutes->present(QStringLiteral("timer"), formatGroupedInteger(qint64(in.metrics.readingMinutes)) + QStringLiteral(" min"),
                   ColorRole::surfaceContainerLowest, ColorRole::onSurfaceVariant);
    // The colours follow the saved flag, also while a save runs.
    if (in.currentVersionLocked) {
        // The lock is tested first, so a locked version shows as locked whatever the saving and
        // saved flags say.
        _save->present(QStringLiteral("lock"), QStringLiteral("Locked"), ColorRole::errorContainer,
                    ColorRole::onErrorContainer);
    } else {
        const ColorRole background = in.saved ? ColorRole::surfaceContainerHigh : ColorRole::secondaryContainer;
        const ColorRole foreground = in.saved ? ColorRole::onSurfaceVariant : ColorRole::onSecondaryContainer;
        if (in.saving)
            _save->present(QStringLiteral("sync"), QStringLiteral("Saving"), background, foreground);
        else if (in.saved)
            _save->present(QStringLiteral("cloud_done"), QStringLiteral("Saved"), background, foreground);
        else
            _save->present(QStringLiteral("edit"), QStringLiteral("Editing"), background, foreground);
    }
    // Without actions the function stays empty, and the zoom control then ignores clicks.
    // Otherwise it captures the bare pointer, so the actions object must stay alive for as long as
    // the zoom control can call this callback.
    std::function<void(double)> setScale;
    if (EditorPaneActions *actions = in.actions)
        setScale = [actions](double value) { actions->setTextScale(value); };
    _zoom->refresh(in.textScale, std::move(setScale));
}

} // namespace zembra
