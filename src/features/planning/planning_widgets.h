#pragma once

#include "theme/color_scheme.h"
#include "ui_kit/chip_flow_layout.h"

#include <QFrame>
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

// The chips of a strip, wrapped in lines 8 apart, each named chipName; or,
// without chips, the small line saying so (an English text, translated).
QWidget *planningChips(const std::vector<PlanningChipText> &chips, const QString &chipName, const char *englishNone,
                       const QString &noneName);

// A row of a list: an icon, a title and a line beneath it (both cut with an
// ellipsis, shown as written), and widgets added at its end.
class PlanningListRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iconSize = 22;

    PlanningListRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    void addTrailing(QWidget *widget);
    // The selected row lies on the selection's tint: its texts take the
    // colour made to be read on it.
    void setSelected(bool selected);

private:
    QHBoxLayout *_layout = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
};

// A compact chip: a small icon and a text shown as written.
class PlanningChip : public QFrame
{
    Q_OBJECT
public:
    static constexpr int iconSize = 16;

    PlanningChip(const QString &icon, const QString &text, QWidget *parent = nullptr);
};

} // namespace zembra
