// What the tests that start the real App share: a child process of the test
// program kept to a folder of its own, a library whose welcome slides are all
// seen, so that the App opens on the workspace, and the host menu bar's
// entries found by their text.
#pragma once

#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "support/child_role.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zembra::test {

// Starts this test program as the child role, offscreen, with its home and
// its data and configuration folders inside the given folder; its standard
// error joins the test's.
inline void startChildInFolder(QProcess &child, const QString &folder, const QString &role, const QStringList &arguments)
{
    const QDir dir(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), childRoleArguments(role, arguments));
}

// Points the library database at the folder and marks every welcome slide
// seen there.
inline void useLibraryWithSlidesSeen(const QString &folder)
{
    setDatabaseFolderOverride(folder);
    LibraryDatabase library;
    QStringList seen;
    for (const WelcomeOnboardingSlide &slide : welcomeOnboardingSlides())
        seen << slide.id;
    WelcomeOnboardingService(library).markSeen(seen);
    library.close();
}

// The menu bar's entry with that text, in any menu.
inline QAction *menuEntry(QMenuBar *bar, const QString &text)
{
    for (QAction *top : bar->actions()) {
        if (QMenu *menu = top->menu()) {
            for (QAction *item : menu->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
    }
    return nullptr;
}

} // namespace zembra::test
