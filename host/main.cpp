/*
 * Makes the Qt application object, which the later steps need, then runs the host program.
 */
#include "data/util/start_timing.h"
#include "host_program.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    zembra::start_timing::mark("application object made");
    zembra::configureApplication();
    // Drops the program's own name.
    return zembra::runHostProgram(QCoreApplication::arguments().mid(1));
}
