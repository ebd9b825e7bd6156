// Test entry point shared by every test program: one QApplication on the
// offscreen platform, so data, widget and host tests all have an event loop.
#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZembraTests"));
    QApplication::setApplicationName(QStringLiteral("ZembraTests"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
