#include "ui_kit/full_window_page.h"

#include <QApplication>
#include <QWidget>

namespace zembra {

namespace {

// The program's window a page without an owner covers: the active one, else
// (nothing is active where no window manager activates windows) the largest
// one shown.
const QWidget *programWindow(const QWidget &page)
{
    if (const QWidget *active = QApplication::activeWindow(); active && active != &page)
        return active;
    const QWidget *largest = nullptr;
    for (const QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate == &page || !candidate->isVisible())
            continue;
        const auto area = [](const QWidget *w) { return qint64(w->width()) * w->height(); };
        if (!largest || area(candidate) > area(largest))
            largest = candidate;
    }
    return largest;
}

} // namespace

void fillWindow(QWidget &page, const QWidget *over)
{
    const QWidget *window = over ? over->window() : programWindow(page);
    if (window && window != &page)
        page.setGeometry(window->geometry());
    page.setWindowState(page.windowState() | Qt::WindowMaximized);
}

} // namespace zembra
