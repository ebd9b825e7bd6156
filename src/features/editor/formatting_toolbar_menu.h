#pragma once

#include <QString>
#include <QToolButton>

#include <functional>
#include <vector>

namespace zembra {

// One entry of a toolbar menu: an English label, an icon and its value.
struct FormattingMenuItem
{
    QString label;
    QString icon;
    int value = 0;
    bool checked = false;
};

// A toolbar button that opens a menu of values of one kind; its tooltip is
// the translated label. Each entry is the item's icon, a gap and the
// translated label; choosing one hands its value to the callback.
class FormattingToolbarMenu : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int entryIconSize = 19;
    static constexpr int entryHeight = 48;

    FormattingToolbarMenu(const QString &englishLabel, const QString &icon, int iconSize, QWidget *parent = nullptr);
    // translateTooltip false: the label is shown as written.
    void setTooltipTranslated(bool translated);
    void setItems(std::vector<FormattingMenuItem> items, std::function<void(int)> onSelected);
    const std::vector<FormattingMenuItem> &items() const { return _items; }
    // Chooses the entry with the value as a click would.
    void choose(int value);

private:
    void rebuild();

    QString _label;
    QString _icon;
    int _iconSize;
    std::vector<FormattingMenuItem> _items;
    std::function<void(int)> _onSelected;
};

} // namespace zembra
