// The publishing package on each of its five tabs, for a new book and for a
// filled package.
#include "screen_registry.h"

#include "data/store/project_database.h"
#include "features/publishing/publishing_package_workspace.h"

#include <QDir>
#include <QTabBar>

using namespace zembra;
using namespace zembra::screens;

namespace {

// Shows the publishing workspace ten times: five tabs, each for a bare book and for a filled
// package. writeBook creates the database in the rendering's own folder, under a file name that
// differs between the two cases, and returns early for the bare book, which has just a title, a
// language and a mood. buildPackage hands that database to a new workspace and then selects the
// tab. The macro at the end turns each combination into a registered screen.
std::shared_ptr<ProjectDatabase> writeBook(const ScreenContext &context, bool filled)
{
    const QString path = QDir(context.workDir).filePath(filled ? QStringLiteral("filled.zembra")
                                                               : QStringLiteral("empty.zembra"));
    auto db = std::make_shared<ProjectDatabase>(path);
    const bool ru = context.russian;
    db->initializeProject(ru ? QStringLiteral("Смотритель маяка") : QStringLiteral("The Lighthouse Keeper"),
                          ru ? QStringLiteral("ru") : QStringLiteral("en"), WritingMood::novel);
    if (!filled)
        return db;
    // Fields not set below keep the defaults of PublishingPackage. The whole package is stored by
    // one update at the end, so a field assigned after that call would not reach the screen.
    PublishingPackage p;
    p.genre = ru ? QStringLiteral("Морской детектив") : QStringLiteral("Maritime mystery");
    p.targetAudience = ru ? QStringLiteral("Взрослые читатели атмосферных детективов") : QStringLiteral("Adult readers of atmospheric mysteries");
    p.logline = ru ? QStringLiteral("Смотритель маяка должен зажечь огонь, пока шторм не погубил лодки.")
                   : QStringLiteral("A lighthouse keeper must light the lamp before the storm takes the boats.");
    p.pitch = ru ? QStringLiteral("Камерная история о долге и одиночестве.") : QStringLiteral("A close story of duty and solitude.");
    p.annotation = ru ? QStringLiteral("Маяк молчит третий день, и никто в деревне не знает почему.")
                      : QStringLiteral("The lighthouse has been dark for three days, and no one in the village knows why.");
    p.synopsis = ru ? QStringLiteral("Анна поднимается на скалу и находит смотрителя больным.")
                    : QStringLiteral("Anna climbs the cliff and finds the keeper ill.");
    p.synopsisComplete = true;
    p.authorName = ru ? QStringLiteral("Анна Петрова") : QStringLiteral("Anna Peters");
    p.contacts = QStringLiteral("anna@example.org");
    p.manuscriptComplete = true;
    p.aiUsage = ru ? QStringLiteral("Не использовался") : QStringLiteral("Not used");
    db->updatePublishingPackage(p);
    return db;
}

QWidget *buildPackage(const ScreenContext &context, bool filled, int tab)
{
    auto *screen = new PublishingPackageWorkspace({writeBook(context, filled), nullptr, {}});
    // Tabs are chosen by position, counted from 0, so reordering them in the workspace would put
    // the wrong page under a screen's name. QTabBar ignores an index out of range and stays on its
    // current tab.
    screen->tabBar()->setCurrentIndex(tab);
    return screen;
}

// One argument serves as both the constant's identifier and, through #name, the registered screen
// name. The other two are pasted into the lambda as literals, so it captures nothing. The
// semicolon is part of the macro, hence none after its uses.
#define PACKAGE_SCREEN(name, filled, tab)                                                                              \
    const RegisterScreen name{{QStringLiteral(#name), {1100, 860},                                                     \
                               [](const ScreenContext &c) { return buildPackage(c, filled, tab); }}};

PACKAGE_SCREEN(publishing_positioning_empty, false, 0)
PACKAGE_SCREEN(publishing_positioning_filled, true, 0)
PACKAGE_SCREEN(publishing_synopsis_empty, false, 1)
PACKAGE_SCREEN(publishing_synopsis_filled, true, 1)
PACKAGE_SCREEN(publishing_author_empty, false, 2)
PACKAGE_SCREEN(publishing_author_filled, true, 2)
PACKAGE_SCREEN(publishing_rights_empty, false, 3)
PACKAGE_SCREEN(publishing_rights_filled, true, 3)
PACKAGE_SCREEN(publishing_readiness_empty, false, 4)
PACKAGE_SCREEN(publishing_readiness_filled, true, 4)

} // namespace
