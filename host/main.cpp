#include "main_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zembra"));
    QApplication::setApplicationName(QStringLiteral("Zembra"));
    zembra::MainWindow window;
    window.show();
    return app.exec();
}
