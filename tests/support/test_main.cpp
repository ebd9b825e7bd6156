// Test entry point shared by every test program: one QApplication on the
// offscreen platform, so data, widget and host tests all have an event loop.
// Started with --child-role=NAME, the program runs that child role instead of
// the tests (see child_role.h).
#include "support/child_role.h"

#include <QApplication>
#include <gmock/gmock.h>

#include <cstdio>
#include <exception>

namespace {

int runChildRole(const QStringList &arguments)
{
    const QString name = arguments.front().mid(zembra::test::childRoleOption().size());
    const auto role = zembra::test::childRoles().find(name);
    if (role == zembra::test::childRoles().end()) {
        std::fprintf(stderr, "no child role named %s\n", qPrintable(name));
        return 2;
    }
    try {
        return role->second(arguments.mid(1));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "child role %s failed: %s\n", qPrintable(name), error.what());
    } catch (...) {
        std::fprintf(stderr, "child role %s failed\n", qPrintable(name));
    }
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZembraTests"));
    QApplication::setApplicationName(QStringLiteral("ZembraTests"));
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.front().startsWith(zembra::test::childRoleOption()))
        return runChildRole(arguments);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
