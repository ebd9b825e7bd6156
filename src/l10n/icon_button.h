#pragma once

#include "theme/color_scheme.h"

#include <QToolButton>
#include <functional>
#include <optional>

namespace zembra {

enum class IconButtonVariant { standard, filledTonal };

// An icon button with a translated tooltip. The icon is a Material icon name,
// drawn in the theme's colour for the variant (or a colour given for it) and
// redrawn when the theme changes; the tooltip follows the interface language.
// A button without a press handler is disabled.
class IconButton : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int defaultIconSize = 24;

    IconButton(const QString &iconName, const QString &englishTooltip,
               std::function<void()> onPressed, QWidget *parent = nullptr);

    const QString &iconName() const { return _iconName; }
    void setIconName(const QString &iconName);
    // The icon shown while the button is selected (default: the same icon).
    void setSelectedIconName(const QString &iconName);

    QString englishTooltip() const;
    void setEnglishTooltip(const QString &englishTooltip);

    void setOnPressed(std::function<void()> onPressed);

    IconButtonVariant variant() const { return _variant; }
    void setVariant(IconButtonVariant variant);

    // A selected button is checked, filled with the primary colour and shows
    // its selected icon in the colour on primary.
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    // Draws the icon in this colour instead of the variant's.
    void setIconColor(std::optional<QColor> color);
    void setIconPixelSize(int size);

    // The colour the glyph is drawn in now.
    QColor glyphColor() const;

private:
    void renderIcon();

    QString _iconName;
    QString _selectedIconName;
    std::function<void()> _onPressed;
    IconButtonVariant _variant = IconButtonVariant::standard;
    std::optional<QColor> _iconColor;
};

} // namespace zembra
