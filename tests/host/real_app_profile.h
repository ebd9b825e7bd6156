// What the tests that start the real App share: a library whose welcome
// slides are all seen, so that the App opens on the workspace, and the host
// menu bar's entries found by their text.
#pragma once

#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "features/onboarding/welcome_onboarding_service.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>

namespace zembra::test {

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
