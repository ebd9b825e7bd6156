// The visual editor with a section that holds every kind of block: headings,
// paragraphs with inline styles and colours, lists, a quote, a callout, a
// picture, a table, a divider and a code block.
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "sample_media_project.h"
#include "screen_registry.h"

namespace zembra::screens {

namespace {

// A timer that never runs. start() drops the callback, so the controller's autosave cannot fire
// while the editor is on show, and isActive() stays false even after a start.
class IdleTimer : public AutosaveTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()>) override {}
    void stop() override {}
    bool isActive() const override { return false; }
};

// Both languages hold the same blocks in the same order, so the two pictures can be compared; a
// block added to one belongs in the other too. The id must be that of an image in the sample
// project.
QString sectionText(bool russian, qint64 imageId)
{
    // The first arg() fills %1 with the id and the second fills %2 with the title. For id 2 in
    // English the result is ![Lighthouse](zembra-image:2 "The lighthouse in November").
    const QString image = QStringLiteral("![Lighthouse](zembra-image:%1 \"%2\")")
                              .arg(imageId)
                              .arg(russian ? QStringLiteral("Маяк в ноябре") : QStringLiteral("The lighthouse in November"));
    if (russian) {
        // Colours and alignment are written as HTML comments inside the Markdown, with an opening
        // and a closing mark around coloured words. The image is joined in with + and not through
        // arg(), so the rest of the text needs no care about percent signs.
        return QStringLiteral(
                   "# Глава первая\n\n"
                   "Утро началось с **тумана** и *тихого* звона колокола. Старый смотритель "
                   "<!-- zembra-color:#B42318 -->не спал<!-- /zembra-color --> всю ночь, а "
                   "<!-- zembra-background:#CDEFD8 -->записи<!-- /zembra-background --> в журнале ~~путались~~. "
                   "Подробности — [на сайте](https://example.com).\n\n"
                   "## <!-- zembra-align:center -->У моря\n\n"
                   "- сеть\n- фонарь\n    - запасная лампа\n\n"
                   "1. Подняться на башню\n2. Зажечь огонь\n\n"
                   "Потом он спустился к причалу.\n\n"
                   "> Море помнит всё.\n\n"
                   "> [!IMPORTANT]\n> Проверьте **даты** до сдачи рукописи.\n\n")
            + image
            + QStringLiteral("\n\n| Персонаж | Роль |\n| --- | :---: |\n| Смотритель | рассказчик |\n| Марта | дочь |\n\n"
                             "---\n\n```\nжурнал: 12 ноября\n```\n\nКонец главы.");
    }
    // Four spaces before "- spare lamp" nest it under "- lantern". The blank lines between blocks
    // matter as well: without the one after the first quote, the callout would run on from it.
    return QStringLiteral(
               "# Chapter One\n\n"
               "The morning began with **fog** and the *quiet* toll of a bell. The old keeper "
               "<!-- zembra-color:#B42318 -->had not slept<!-- /zembra-color -->, and the "
               "<!-- zembra-background:#CDEFD8 -->log entries<!-- /zembra-background --> were ~~muddled~~. "
               "More [on the site](https://example.com).\n\n"
               "## <!-- zembra-align:center -->By the Sea\n\n"
               "- nets\n- lantern\n    - spare lamp\n\n"
               "1. Climb the tower\n2. Light the fire\n\n"
               "Then he went down to the pier.\n\n"
               "> The sea remembers everything.\n\n"
               "> [!IMPORTANT]\n> Check the **dates** before the manuscript goes out.\n\n")
        + image
        + QStringLiteral("\n\n| Character | Role |\n| --- | :---: |\n| Keeper | narrator |\n| Martha | daughter |\n\n"
                         "---\n\n```\nlog: 12 November\n```\n\nEnd of the chapter.");
}

QWidget *buildVisualEditor(const ScreenContext &context)
{
    // The local shared pointer owns the project; the editor below receives only a raw pointer to
    // it.
    const auto project = sampleMediaProject(context.workDir, context.russian);
    // Takes the second image of the sample project, so the project must hold at least two.
    const qint64 imageId = project->listImages().at(1).id;
    // The save callback is a coroutine that finishes at once, and the timer is the idle one, so
    // nothing is written back while the screen is shown.
    auto *session = new EditorController([] { return true; }, [] { return false; },
                                         []() -> QCoro::Task<> { co_return; },
                                         EditorController::kDefaultAutosaveDelay, std::make_unique<IdleTimer>());
    session->load(QStringLiteral("Chapter"), sectionText(context.russian, imageId));
    auto *editor = new ManuscriptVisualEditor;
    // inputs.controller points into the session, so the session has to live as long as the editor.
    // As its child it is deleted along with it.
    session->setParent(editor);
    ManuscriptVisualEditorInputs inputs;
    inputs.controller = &session->contentController();
    inputs.database = project.get();
    inputs.enabled = true;
    VersionComment comment;
    comment.id = 1;
    // Has to occur word for word in sectionText(): "bell" and its Russian counterpart both stand
    // in the first paragraph. If that sentence changes, the anchor must change too.
    comment.anchorText = context.russian ? QStringLiteral("колокола") : QStringLiteral("bell");
    inputs.comments = {comment};
    editor->setInputs(inputs);
    // Keeps the project behind inputs.database open after this function returns.
    keepAlive(editor, project);
    return editor;
}

// The editor with nothing loaded: controller and database keep their default values and editing is
// off, so no session or project has to be kept alive.
QWidget *buildEmptyVisualEditor(const ScreenContext &)
{
    auto *editor = new ManuscriptVisualEditor;
    ManuscriptVisualEditorInputs inputs;
    inputs.enabled = false;
    editor->setInputs(inputs);
    return editor;
}

// The page is tall so that the whole sample section has room, from the first heading to the
// closing line.
const RegisterScreen visualEditorScreen{{QStringLiteral("visual_editor"), {860, 1260}, &buildVisualEditor}};
const RegisterScreen emptyVisualEditorScreen{{QStringLiteral("visual_editor_empty"), {600, 200}, &buildEmptyVisualEditor}};

} // namespace

} // namespace zembra::screens
