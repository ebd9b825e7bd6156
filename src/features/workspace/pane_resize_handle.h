#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace zembra {

// A strip between two panes that the user drags sideways to resize them:
// each drag step passes the horizontal movement in logical pixels.
class PaneResizeHandle : public QWidget
{
public:
    static constexpr int width = 7;

    explicit PaneResizeHandle(std::function<void(double dx)> onDrag, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void(double)> _onDrag;
    std::optional<double> _lastX;
};

} // namespace zembra
