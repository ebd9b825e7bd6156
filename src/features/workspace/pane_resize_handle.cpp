/*
 * Draws a one-pixel line down the middle of the strip and turns a left-button drag into horizontal
 * steps for the callback, holding the last pointer position from press to release.
 */
#include "features/workspace/pane_resize_handle.h"

#include "theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace zembra {

PaneResizeHandle::PaneResizeHandle(std::function<void(double dx)> onDrag, QWidget *parent)
    : QWidget(parent)
    , _onDrag(std::move(onDrag))
{
    setObjectName(QStringLiteral("PaneResizeHandle"));
    setCursor(Qt::SplitHCursor);
    setFixedWidth(width);
}

void PaneResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The class constant width hides QWidget::width(), hence the qualified call; at 7 pixels the
    // line falls on x = 3.
    const int x = this->QWidget::width() / 2;
    painter.fillRect(QRect(x, 0, 1, height()), ThemeScope::instance().theme().color(ColorRole::outlineVariant));
}

void PaneResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _lastX = event->globalPosition().x();
    event->accept();
}

void PaneResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!_lastX)
        return;
    // Global coordinates stay valid if the strip itself moves as the panes resize. Pointer
    // positions 100, 104, 101 give steps of 4 and -3.
    const double x = event->globalPosition().x();
    const double dx = x - *_lastX;
    _lastX = x;
    if (dx != 0 && _onDrag)
        _onDrag(dx);
    event->accept();
}

void PaneResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    _lastX.reset();
    event->accept();
}

} // namespace zembra
