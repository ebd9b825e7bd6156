// Test entry point shared by every test program: one QApplication on the
// offscreen platform, so data, widget and host tests all have an event loop.
// Started with --child-role=NAME, the program runs that child role instead of
// the tests (see child_role.h).
#include "jobs/background_jobs.h"
#include "support/child_role.h"
#include "theme/app_theme.h"
#include "ui_kit/empty_paste_guard.h"

#include <QApplication>
#include <QThreadPool>
#include <gmock/gmock.h>

#ifdef ZEMBRA_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <exception>
#include <memory>

namespace {

QString childRoleName(const QStringList &arguments)
{
    return arguments.front().mid(zembra::test::childRoleOption().size());
}

int runChildRole(const QStringList &arguments)
{
    const QString name = childRoleName(arguments);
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

#ifdef ZEMBRA_SANITIZE
// Runtime options of a sanitized test program, read by the sanitizer runtimes
// before main; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still override them.
// Every report ends the program with a failure status.
// intercept_tls_get_addr=0: the leak checker's record of dynamically
// allocated thread-local blocks can hold a block that the C library has
// already moved, and reading it brings the checker down at the end of a run
// that passed; those blocks are then simply not scanned.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:strict_string_checks=1:intercept_tls_get_addr=0";
}
extern "C" const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
// Only the leaks of the system libraries below this program are suppressed,
// by the list kept next to the tests. Leaks are looked for by finishRun below
// rather than at exit.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" ZEMBRA_LSAN_SUPPRESSIONS ":print_suppressions=0:leak_check_at_exit=0";
}
#endif

namespace {

// Looks for leaks once the run is over but before the program ends, while its
// threads are idle: at exit, threads that end while the leak checker stops
// them can bring the checker down. A leak turns a passing run into a failure.
int finishRun(int status)
{
    // Qt's pool and the jobs' pool go with the application object.
    if (QCoreApplication::instance()) {
        QThreadPool::globalInstance()->waitForDone();
        zembra::detail::jobPool()->waitForDone();
    }
#ifdef ZEMBRA_SANITIZE
    if (__lsan_do_recoverable_leak_check() != 0 && status == 0)
        return 1;
#endif
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZembraTests"));
    QApplication::setApplicationName(QStringLiteral("ZembraTests"));
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.front().startsWith(zembra::test::childRoleOption())) {
        const int status = runChildRole(arguments);
        const auto ending = zembra::test::childEndings().find(childRoleName(arguments));
        if (ending != zembra::test::childEndings().end()
            && ending->second == zembra::test::ChildEnding::applicationFirst)
            app.reset();
        return finishRun(status);
    }
    // The look the program starts in before any preference is read (light
    // graphite), applied once as the application root applies it: the tests
    // measure and click the widgets a user sees. A test that needs another
    // palette sets it and puts this one back (support/theme_for_test.h).
    const zembra::AppThemeSettings startSettings;
    zembra::ThemeScope::instance().setTheme(zembra::AppTheme::build(
        startSettings.palette,
        zembra::brightnessForMode(startSettings.mode, zembra::ThemeScope::instance().systemBrightness())));
    // Every text field refuses a paste from an empty clipboard, as the App
    // makes it at start. Child roles run without it (they return above), so
    // that a role can check the App's own installation.
    zembra::refuseEmptyPastes();
    testing::InitGoogleMock(&argc, argv);
    return finishRun(RUN_ALL_TESTS());
}
