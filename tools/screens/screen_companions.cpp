// The editor's companions: the pinned section beside the editor, and the
// continuous editor over a part of twelve sections.
#include "screen_registry.h"

#include "data/store/project_database.h"
#include "features/editor/companion_commands.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"

#include <QApplication>
#include <QAbstractAnimation>
#include <QDir>

using namespace zembra;
using namespace zembra::screens;

namespace {

// Writes a book to a file, then opens it either in the whole workspace or in the continuous
// editor. The file is closed before its path is returned, and each builder opens it again in its
// own way. The workspace is driven through its controllers, with settle handling pending events
// after each step so the next one starts from the finished result. The continuous editor is built
// directly over a database and changed in place. The pinned screens also register shadowRaised,
// which tells when a floating pane has stopped moving.
void settle()
{
    // Handling one event can post others, so a single pass may leave work behind. The count is
    // fixed, so this returns even if events keep coming.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// A part of twelve chapters with text of different lengths; the fourth is
// locked.
QString writeCompanionBook(const ScreenContext &context, qint64 *partId)
{
    const QString path = QDir(context.workDir).filePath(QStringLiteral("companions.zembra"));
    ProjectDatabase db(path);
    const bool ru = context.russian;
    db.initializeProject(ru ? QStringLiteral("Смотритель маяка") : QStringLiteral("The Lighthouse Keeper"),
                         ru ? QStringLiteral("ru") : QStringLiteral("en"), WritingMood::novel);
    *partId = db.createNode(ru ? QStringLiteral("Часть первая") : QStringLiteral("Part One"), BookNodeType::part, {});
    const QString paragraph =
        ru ? QStringLiteral("Ветер пришёл с запада ещё до рассвета, и к полудню море стало серым, как старое олово. "
                            "Смотритель поднялся на галерею и долго стоял у перил, считая волны.")
           : QStringLiteral("The wind came in from the west before dawn, and by noon the sea had turned the grey of "
                            "old pewter. The keeper climbed to the gallery and stood at the rail, counting the waves.");
    // Counts from 1 so the number serves the title too. The paragraph count is 1 + i % 3: chapter
    // 1 has two, chapter 2 three and chapter 3 one.
    for (int i = 1; i <= 12; ++i) {
        CreateNodeOptions options;
        // Uses the id written through partId above, so that pointer must not be null.
        options.parentId = *partId;
        const QString title = (ru ? QStringLiteral("Глава %1") : QStringLiteral("Chapter %1")).arg(i);
        const qint64 id = db.createNode(title, BookNodeType::chapter, options);
        QStringList paragraphs;
        // The second paragraph is bold, so the chapters with a single paragraph, 3, 6, 9 and 12,
        // have none in bold.
        for (int p = 0; p < 1 + i % 3; ++p)
            paragraphs << (p == 1 ? QStringLiteral("**") + paragraph + QStringLiteral("**") : paragraph);
        const qint64 version = db.createVersion(paragraphs.join(QStringLiteral("\n\n")), QStringLiteral("Draft 1"), id);
        // The lock belongs to a version, not to the chapter, which is why the id from
        // createVersion is kept.
        if (i == 4)
            db.setVersionLocked(true, version);
    }
    // Closed here so that the builders can open the same file without this connection still on it.
    db.close();
    return path;
}

QWidget *buildPinnedWorkspace(const ScreenContext &context)
{
    qint64 part = 0;
    ZembraHomeInputs inputs;
    inputs.initialProjectPath = writeCompanionBook(context, &part);
    ZembraHomeEnvironment environment;
    // Keeps the library inside the work folder, next to the sample book.
    environment.libraryFolder = QDir(context.workDir).filePath(QStringLiteral("library"));
    auto *home = new ZembraHome(std::move(inputs), std::move(environment));
    // Lets the workspace handle its start-up events before its nodes are read below.
    settle();
    WorkspaceWindowState &state = home->state();
    std::vector<qint64> chapters;
    // The part itself is filtered out, so index 0 is the first chapter listed and index 1 the
    // second.
    for (const BookNode &node : state.services().projectSession().nodes()) {
        if (node.nodeType == BookNodeType::chapter)
            chapters.push_back(node.id);
    }
    // The second chapter pinned while the first is written.
    state.run(state.controllers().navigation().selectNode(chapters.at(1)));
    settle();
    // Acts on the current node and is a toggle, so the second chapter has to be selected first,
    // and a second call would undo the pin.
    state.run(state.controllers().companions().togglePinnedCurrentNode());
    settle();
    // Moving on to the first chapter puts a different section in the editor from the one that is
    // pinned.
    state.run(state.controllers().navigation().selectNode(chapters.at(0)));
    settle();
    return home;
}

QWidget *buildContinuousEditor(const ScreenContext &context)
{
    qint64 part = 0;
    const QString path = writeCompanionBook(context, &part);
    auto db = std::make_shared<ProjectDatabase>(path);
    ContinuousEditorScreenInputs inputs;
    // The screen gets the shared pointer itself and so can hold the database open; no separate
    // call is needed for that.
    inputs.database = db;
    inputs.nodes = db->listNodes();
    inputs.rootNodeId = part;
    auto *screen = new ContinuousEditorScreen(std::move(inputs));
    // The second section is the one the toolbar acts on, with a change typed.
    ContinuousSection &second = screen->section(2);
    // Made active before the text changes, so the edit lands in the section the toolbar works on.
    screen->setActive(second);
    // Appends a new paragraph to the current text through the editor's own controller, so this
    // statement does not write to the database.
    second.editor->contentController().setText(second.editor->contentController().text()
                                               + QStringLiteral("\n\n…"));
    return screen;
}

// A pane floating over the editor raises its shadow over a moment: it is
// pictured once the shadow stands at its full elevation.
bool shadowRaised(QWidget *screen)
{
    const auto *rise = screen->findChild<QAbstractAnimation *>(QStringLiteral("FloatingPaneRise"));
    // With no such animation there is nothing to wait for, so the screen counts as ready. A
    // running or paused one does not.
    return !rise || rise->state() == QAbstractAnimation::Stopped;
}

// The three pinned screens share a builder and the readiness check and differ by window size
// alone.
const RegisterScreen pinnedWorkspace{
    {QStringLiteral("workspace_pinned_1400x900"), {1400, 900}, &buildPinnedWorkspace, false, &shadowRaised}};
// The default window: too narrow to dock the pane beside the whole editor.
const RegisterScreen pinnedDefault{
    {QStringLiteral("workspace_pinned_1200x800"), {1200, 800}, &buildPinnedWorkspace, false, &shadowRaised}};
const RegisterScreen pinnedWide{
    {QStringLiteral("workspace_pinned_1900x900"), {1900, 900}, &buildPinnedWorkspace, false, &shadowRaised}};
// Registered without shadowRaised, in a wide and a narrow size of the same screen.
const RegisterScreen continuousEditor{{QStringLiteral("continuous_editor"), {1280, 860}, &buildContinuousEditor}};
const RegisterScreen continuousNarrow{{QStringLiteral("continuous_editor_600"), {600, 800}, &buildContinuousEditor}};

} // namespace
