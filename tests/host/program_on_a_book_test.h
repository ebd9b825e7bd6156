// What the tests that run the real program on a book share on the test's
// side: they run only on an X server of their own (their own CTest entry),
// in a temporary folder holding the program's home and the book in "books".
#pragma once

#include "real_app_profile.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zembra::test {

class ProgramOnABookTest : public ::testing::Test
{
protected:
    // Makes the home and the books folder; the book itself is the test's.
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on an X server of its own, as its own CTest entry";
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("home"));
        makeProgramHome(home);
        QDir(dir.path()).mkpath(QStringLiteral("books"));
        book = dir.filePath(QStringLiteral("books/book.zembra"));
    }

    // Whether the test goes on after SetUp of this class.
    bool setUpGoesOn() const { return !IsSkipped() && !HasFatalFailure(); }

    QString library() const { return QDir(home).filePath(QStringLiteral("library")); }

    // Starts the program as the child role on the path.
    void startOn(QProcess &child, const QString &role, const QString &path)
    {
        startProgramInHome(child, home, role, path);
        ASSERT_TRUE(child.waitForStarted(30000));
    }

    QTemporaryDir dir;
    QString home;
    QString book;
};

} // namespace zembra::test
