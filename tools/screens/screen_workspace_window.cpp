// The loading screen, the welcome slides and the workspace window with a
// sample book, as the user sees them.
#include "screen_registry.h"

#include "data/store/project_database.h"
#include "features/onboarding/welcome_onboarding_screen.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_loader.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"

#include <QApplication>
#include <QDir>

using namespace zembra;
using namespace zembra::screens;

namespace {

// Registers widget builders under fixed names and pixel sizes, so that each picture can be made on
// demand from a ScreenContext. The RegisterScreen objects at the end are set up during static
// initialization and only hand over builders; the widgets need a live QApplication, so the
// builders must run later. The loader and welcome builders ignore the context, while the workspace
// builder first writes a book to disk and then opens it. Each builder returns a new widget without
// passing it a parent, and nothing here deletes it, so that is left to the caller.
QWidget *buildLoader(const ScreenContext &)
{
    auto *loader = new ZembraLoader(QStringLiteral("Opening library"));
    loader->pauseAt(0.5);
    return loader;
}

// The page index counts from zero, so welcome_slide_1 passes 0 and welcome_slide_4 passes 3.
QWidget *buildWelcome(int page)
{
    WelcomeOnboardingScreenInputs inputs;
    inputs.slides = welcomeOnboardingSlides();
    // Both callbacks are coroutines that finish at once, so completing the slides or choosing an
    // action does nothing further here.
    inputs.onComplete = []() -> QCoro::Task<> { co_return; };
    inputs.onAction = [](WelcomeOnboardingAction) -> QCoro::Task<> { co_return; };
    inputs.skipLabel = QStringLiteral("Skip");
    inputs.finishLabel = QStringLiteral("Start writing");
    auto *screen = new WelcomeOnboardingScreen(std::move(inputs));
    screen->setCurrentPage(page);
    return screen;
}

// A short book with a part, chapters and text, in the rendering's language.
QString writeSampleBook(const ScreenContext &context)
{
    const QString path = QDir(context.workDir).filePath(QStringLiteral("sample.zembra"));
    ProjectDatabase db(path);
    // This one flag picks the book title, its language code, the node titles and the body text,
    // which keeps them in step.
    const bool ru = context.russian;
    db.initializeProject(ru ? QStringLiteral("Смотритель маяка") : QStringLiteral("The Lighthouse Keeper"),
                         ru ? QStringLiteral("ru") : QStringLiteral("en"), WritingMood::novel);
    CreateNodeOptions top;
    // The part is created first because its id becomes the parent of each chapter below.
    const qint64 part = db.createNode(ru ? QStringLiteral("Часть первая") : QStringLiteral("Part One"),
                                      BookNodeType::part, top);
    const QStringList titles = ru ? QStringList{QStringLiteral("Шторм"), QStringLiteral("Письмо"),
                                                QStringLiteral("Остров")}
                                  : QStringList{QStringLiteral("The Storm"), QStringLiteral("The Letter"),
                                                QStringLiteral("The Island")};
    // The blank line splits the body into two paragraphs. The same text goes into each chapter.
    const QString text =
        ru ? QStringLiteral("Ветер пришёл с запада ещё до рассвета, и к полудню море стало серым, как старое "
                            "олово.\n\nСмотритель поднялся на галерею и долго стоял у перил, считая волны.")
           : QStringLiteral("The wind came in from the west before dawn, and by noon the sea had turned the grey "
                            "of old pewter.\n\nThe keeper climbed to the gallery and stood at the rail for a long "
                            "time, counting the waves.");
    // Three titles give three chapters under the part, each with one version. A chapter has to
    // exist before its version, since createVersion takes the new node's id.
    for (const QString &title : titles) {
        CreateNodeOptions options;
        options.parentId = part;
        const qint64 id = db.createNode(title, BookNodeType::chapter, options);
        db.createVersion(text, QStringLiteral("Draft 1"), id);
    }
    // Closed before the path is returned, so this connection is finished by the time the workspace
    // is given the file.
    db.close();
    return path;
}

// Works in a strict order: write the book, build the window on it, let queued events run, select a
// chapter, then let events run again.
QWidget *buildWorkspace(const ScreenContext &context)
{
    ZembraHomeInputs inputs;
    inputs.initialProjectPath = writeSampleBook(context);
    ZembraHomeEnvironment environment;
    // Lies under the same workDir as the sample book.
    environment.libraryFolder = QDir(context.workDir).filePath(QStringLiteral("library"));
    auto *home = new ZembraHome(std::move(inputs), std::move(environment));
    // Nothing is running an event loop for the window at this point, so queued work is handled by
    // hand. Ten passes are a fixed bound, not a wait for a condition: processEvents returns once
    // no events are pending.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // The first chapter, rather than the part above it.
    const std::vector<BookNode> nodes = home->state().services().projectSession().nodes();
    // Walks a local vector, so whatever the selection changes in the session cannot disturb the
    // loop. The break keeps the first chapter in list order; with no chapter in the list, nothing
    // is selected.
    for (const BookNode &node : nodes) {
        if (node.nodeType == BookNodeType::chapter) {
            home->state().run(home->state().controllers().navigation().selectNode(node.id));
            break;
        }
    }
    // Gives events queued by the selection a chance to be handled before the widget is returned.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return home;
}

// The inner braces hold the name, the size and the builder. buildLoader already takes a
// ScreenContext, so its address can be given directly.
const RegisterScreen loaderScreen{{QStringLiteral("loader"), {1000, 700}, &buildLoader}};
// buildWelcome takes a page number instead of a context, so a lambda that captures nothing adapts
// it and fixes the page.
const RegisterScreen welcome1{{QStringLiteral("welcome_slide_1"), {1200, 800}, [](const ScreenContext &) {
                                   return buildWelcome(0);
                               }}};
const RegisterScreen welcome2{{QStringLiteral("welcome_slide_2"), {1200, 800}, [](const ScreenContext &) {
                                   return buildWelcome(1);
                               }}};
const RegisterScreen welcome3{{QStringLiteral("welcome_slide_3"), {1200, 800}, [](const ScreenContext &) {
                                   return buildWelcome(2);
                               }}};
const RegisterScreen welcome4{{QStringLiteral("welcome_slide_4"), {1200, 800}, [](const ScreenContext &) {
                                   return buildWelcome(3);
                               }}};
// The narrow set repeats the four pages at 860 by 700 instead of 1200 by 800; a slide added above
// needs its own entry here too.
const RegisterScreen welcome1Narrow{{QStringLiteral("welcome_slide_1_narrow"), {860, 700},
                                     [](const ScreenContext &) { return buildWelcome(0); }}};
const RegisterScreen welcome2Narrow{{QStringLiteral("welcome_slide_2_narrow"), {860, 700},
                                     [](const ScreenContext &) { return buildWelcome(1); }}};
const RegisterScreen welcome3Narrow{{QStringLiteral("welcome_slide_3_narrow"), {860, 700},
                                     [](const ScreenContext &) { return buildWelcome(2); }}};
const RegisterScreen welcome4Narrow{{QStringLiteral("welcome_slide_4_narrow"), {860, 700},
                                     [](const ScreenContext &) { return buildWelcome(3); }}};
// Both workspace entries share one builder, so they differ only in name and size, and each call
// writes the sample book again.
const RegisterScreen workspaceWide{{QStringLiteral("workspace_1400x900"), {1400, 900}, &buildWorkspace}};
const RegisterScreen workspaceNarrow{{QStringLiteral("workspace_900x700"), {900, 700}, &buildWorkspace}};

} // namespace
