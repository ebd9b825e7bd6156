#pragma once

#include <QTableView>

namespace zembra {

class LocalizedText;
class PlanningGridModel;

// The table of a planning grid over a PlanningGridModel: the "MANUSCRIPT"
// corner, a coloured header per column, a header per section indented by its
// depth, and cells that show their note in their column's colour or a plus
// on an empty cell. Only the cells in view are painted, so a grid of hundreds
// of sections scrolls as fast as a small one. A click (or Enter) on a cell
// asks for it to be edited.
class PlanningGridView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int cornerWidth = 220;
    static constexpr int headerHeight = 72;
    static constexpr int rowHeaderWidth = 220;
    static constexpr int columnWidth = 210;
    static constexpr int rowHeight = 84;
    static constexpr int cellPadding = 10;
    static constexpr int barWidth = 4;
    static constexpr int barGap = 8;
    static constexpr int noteLines = 4;
    static constexpr int titleLines = 2;
    static constexpr int rowIconSize = 18;
    static constexpr int plusIconSize = 22;
    static constexpr double filledOpacity = 0.16;
    static constexpr double subtitleOpacity = 0.70;
    static constexpr int subtitlePixelSize = 12;

    explicit PlanningGridView(QWidget *parent = nullptr);

    void setGridModel(PlanningGridModel *model);
    PlanningGridModel *gridModel() const { return _model; }

signals:
    void cellChosen(int row, int column);

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PlanningGridModel *_model = nullptr;
    LocalizedText *_corner = nullptr;
};

} // namespace zembra
