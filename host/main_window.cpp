#include "main_window.h"

#include "app/app_entry.h"

namespace zembra {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Zembra"));
    setMinimumSize(800, 600);
    resize(1200, 800);
    setCentralWidget(startZembraApp(this));
}

} // namespace zembra
