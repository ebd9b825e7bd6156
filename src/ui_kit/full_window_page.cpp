#include "ui_kit/full_window_page.h"

#include <QApplication>
#include <QWidget>

namespace zembra {

void fillWindow(QWidget &page, const QWidget *over)
{
    const QWidget *window = over ? over->window() : QApplication::activeWindow();
    if (!window && page.parentWidget())
        window = page.parentWidget()->window();
    if (window && window != &page)
        page.setGeometry(window->geometry());
    page.setWindowState(page.windowState() | Qt::WindowMaximized);
}

} // namespace zembra
