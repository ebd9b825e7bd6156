#pragma once

#include "l10n/ui_text.h"
#include "theme/color_scheme.h"
#include "ui_kit/chip_flow_layout.h"

#include <QFrame>
#include <QHash>
#include <QPixmap>
#include <optional>
#include <QLayout>
#include <QList>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace zembra {

// Small pieces the planning screens share.

// A Material icon as a label, in a colour role of the theme in force.
QLabel *planningIcon(const QString &name, int size, ColorRole role);
// Takes a widget out of its parent at once and deletes it once the user
// action that may have come from it is over.
void retireWidget(QWidget *widget);
// A thin line between rows or columns.
QFrame *planningDivider(Qt::Orientation orientation);

// One chip of a strip: its icon and its text.
struct PlanningChipText
{
    QString icon;
    QString text;
};

// The chips of a strip as one PlanningChipStrip named stripName; or, without
// chips, the small line saying so (an English text, translated).
QWidget *planningChips(std::vector<PlanningChipText> chips, const QString &stripName, const char *englishNone,
                       const QString &noneName);

// A row of a list: an icon, a title and a line beneath it (both cut with an
// ellipsis; an interface text among them follows the language), and
// widgets added at its end.
class PlanningListRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 22;

    PlanningListRow(const QString &icon, const UiText &title, const UiText &subtitle, QWidget *parent = nullptr);
    void addTrailing(QWidget *widget);
    // The selected row lies on the selection's tint: its texts take the
    // colour made to be read on it.
    void setSelected(bool selected);

private:
    QHBoxLayout *_layout = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    // Neither until the row is first marked.
    std::optional<bool> _selected;
};

// Compact chips, each a small icon and a text shown as written, wrapped in
// lines 8 apart. One widget paints them all: a strip may hold hundreds (a
// character seen in every scene), and a widget per chip, each styled on its
// own, took the window a second to build. A chip wider than the strip is cut
// to its width, its text ending with an ellipsis.
class PlanningChipStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 16;
    static constexpr int gap = 8;
    static constexpr int radius = 8;
    // Inside the chip's one-pixel border: before the icon, above and below
    // the text, after the text; and between the icon and the text.
    static constexpr int paddingStart = 8;
    static constexpr int paddingVertical = 4;
    static constexpr int paddingEnd = 10;
    static constexpr int iconGap = 6;

    explicit PlanningChipStrip(std::vector<PlanningChipText> chips, QWidget *parent = nullptr);

    const std::vector<PlanningChipText> &chips() const { return _chips; }
    // Where each chip lies when the strip is `width` wide.
    std::vector<QRect> chipRects(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Measures the chips once for the font in force, when first needed.
    void measure() const;
    int chipHeight() const;
    const QPixmap &iconPixmap(const QString &name);

    std::vector<PlanningChipText> _chips;
    // Each chip's width when its text is shown whole.
    mutable std::vector<int> _widths;
    mutable int _widest = 0;
    mutable bool _measured = false;
    QHash<QString, QPixmap> _icons;
};

} // namespace zembra
