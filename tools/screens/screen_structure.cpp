// The library pane over a 40-chapter book with its recent books and search
// hits, the recent books dialog, find and replace with hits, its question
// before replacing and its state after, and the placement of an imported
// chapter.
#include "data/store/project_database.h"
#include "features/editor/find_replace_dialog.h"
#include "features/structure/structure_import_placement_dialog.h"
#include "features/workspace/library_pane.h"
#include "features/workspace/recent_projects_dialog.h"
#include "features/workspace/workspace_dialog_prompts.h"
#include "inert_actions.h"
#include "screen_registry.h"
#include "sample_media_project.h"

#include <QDir>
#include <QDialog>
#include <QLineEdit>

namespace zembra::screens {

namespace {

// Chooses by the context's language and decodes either literal as UTF-8. Results with %1 in them
// are completed by the caller, so both wordings must hold the same placeholders.
QString pick(const ScreenContext &context, const char *english, const char *russian)
{
    return context.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

// Four parts of ten chapters, a few scenes, a research folder and a note.
std::shared_ptr<ProjectDatabase> fortyChapterBook(const ScreenContext &context)
{
    // The book is a real database file in the context's work directory. The shared pointer
    // returned here is what keeps it open, so a caller whose widget uses the database must hold on
    // to it.
    auto db = std::make_shared<ProjectDatabase>(QDir(context.workDir).filePath(QStringLiteral("forty.zembra")));
    db->initializeProject(pick(context, "The Lighthouse Keeper", "Смотритель маяка"), context.russian ? "ru" : "en");
    // Picked with chapter % 5, so all five statuses come up in each run of five chapters.
    const BookNodeStatus statuses[] = {BookNodeStatus::ready, BookNodeStatus::needsRevision, BookNodeStatus::drafting,
                                       BookNodeStatus::planned, BookNodeStatus::hidden};
    int chapter = 0;
    for (int part = 1; part <= 4; ++part) {
        CreateNodeOptions partOptions;
        const qint64 partId = db->createNode(pick(context, "Part %1", "Часть %1").arg(part), BookNodeType::part,
                                             partOptions);
        for (int i = 0; i < 10; ++i) {
            // Raised before use and never reset between parts, so chapters run from 1 to 40
            // through the book; the first chapter of part 3 is number 21.
            ++chapter;
            CreateNodeOptions options;
            options.parentId = partId;
            const qint64 id = db->createNode(pick(context, "Chapter %1. The tide comes in", "Глава %1. Прилив")
                                                 .arg(chapter),
                                             BookNodeType::chapter, options);
            // Gives the chapter its text. The sentence holds the word that the find and replace
            // screens search for exactly once, so one chapter yields one match in its text.
            db->createVersion(pick(context, "The keeper climbed the stairs again.", "Смотритель снова поднялся по лестнице."),
                              QStringLiteral("Draft 1"), id);
            NodeChanges changes;
            // Chapter 1 gets statuses[1], needsRevision; chapter 4 gets hidden; chapter 5 wraps
            // round to statuses[0], ready.
            changes.status = statuses[chapter % 5];
            if (chapter == 3)
                changes.startOnNewPage = true;
            if (chapter == 4)
                changes.includeTitleInExport = false;
            db->updateNode(id, changes);
            // Only chapters 1 and 2 get a scene. These are the nodes that let the library pane
            // show chapters with something to fold.
            if (chapter <= 2) {
                CreateNodeOptions sceneOptions;
                sceneOptions.parentId = id;
                db->createNode(pick(context, "Scene: the storm", "Сцена: шторм"), BookNodeType::scene, sceneOptions);
            }
        }
    }
    db->createNode(pick(context, "Research", "Материалы"), BookNodeType::folder);
    db->createNode(pick(context, "Ideas for the ending", "Идеи для финала"), BookNodeType::note);
    return db;
}

// Fills the pane from the stored nodes and then sets by hand what the user would have done:
// folding, selecting and searching.
QWidget *buildLibraryPane(const ScreenContext &context)
{
    auto db = fortyChapterBook(context);
    LibraryPaneInputs inputs;
    inputs.projectPath = db->path();
    inputs.recentProjects = {LibraryProject{1, pick(context, "The Lighthouse Keeper", "Смотритель маяка"), db->path()},
                             LibraryProject{2, pick(context, "Short stories", "Рассказы"), QStringLiteral("stories.zembra")}};
    inputs.nodes = db->listNodes();
    for (const BookNode &node : inputs.nodes) {
        // Folds any chapter that has a scene, which means chapters 1 and 2. Ids go into a set-like
        // container, so a parent met twice does no harm.
        if (node.parentId && node.nodeType == BookNodeType::scene)
            inputs.collapsedNodeIds.insert(*node.parentId);
        // Folds parts 2, 3 and 4 by testing the last character of the title; "Part 1" stays open.
        // A part 11 would also stay open, so the test fits only a book with fewer than eleven
        // parts.
        if (node.nodeType == BookNodeType::part && !node.title.endsWith(QLatin1Char('1')))
            inputs.collapsedNodeIds.insert(node.id);
        // The full stop is part of the prefix: without it "Chapter 20" to "Chapter 29" would match
        // too, and the last of them would win.
        if (node.title.startsWith(pick(context, "Chapter 2.", "Глава 2."))) {
            inputs.selectedNodeId = node.id;
            inputs.selectedNode = node;
        }
    }
    inputs.searchText = pick(context, "storm", "шторм");
    // The hits are written by hand and not found by a search, so their snippets need not occur in
    // the book. They borrow ids and titles from nodes 1 and 3, so the list must hold at least four
    // nodes.
    inputs.searchHits = {SearchHit{inputs.nodes[1].id, inputs.nodes[1].title,
                                   pick(context, "The storm broke over the rocks at night.", "Ночью шторм обрушился на скалы.")},
                         SearchHit{inputs.nodes[3].id, inputs.nodes[3].title,
                                   pick(context, "After the storm the keeper counted the boats.", "После шторма смотритель пересчитал лодки.")}};
    // Every callback present: the buttons show enabled.
    inputs.actions = &screens::inertActions<screens::InertLibraryActions>();
    auto *pane = new LibraryPane(inputs);
    // The local shared pointer ends with this function. Tying the database to the pane keeps the
    // book there for as long as the pane is.
    keepAlive(pane, db);
    return pane;
}

// The three books exist only as entries with made-up paths; no file is created for them. The first
// one's path is passed as well, so it has to match an entry in the list.
QWidget *buildRecentBooks(const ScreenContext &context)
{
    std::vector<LibraryProject> projects{
        LibraryProject{1, pick(context, "The Lighthouse Keeper", "Смотритель маяка"), QStringLiteral("/home/author/Books/lighthouse.zembra")},
        LibraryProject{2, pick(context, "Short stories", "Рассказы"), QStringLiteral("/home/author/Books/stories.zembra")},
        LibraryProject{3, pick(context, "Notes on the sea", "Заметки о море"), QStringLiteral("/home/author/Documents/sea.zembra")}};
    return new RecentProjectsDialog(projects, projects.front().filePath, nullptr, {}, {});
}

// The book's forty chapters searched for the keeper, chapter 5 locked.
FindReplaceDialog *sampleFindReplace(const ScreenContext &context, WorkspacePrompts *prompts)
{
    auto db = fortyChapterBook(context);
    const std::vector<BookNode> nodes = db->listNodes();
    for (const BookNode &node : nodes) {
        // The lock is set before find() runs below, so that the search already sees chapter 5 as
        // locked. A chapter without a current version is simply left alone.
        if (node.title.startsWith(pick(context, "Chapter 5.", "Глава 5."))) {
            if (const auto version = db->getCurrentVersion(node.id))
                db->setVersionLocked(true, version->id);
        }
    }
    auto *dialog = new FindReplaceDialog(db, prompts);
    // Each search word is written with the same capitals as in the chapter text: small in "The
    // keeper climbed", capital at the start of the Russian sentence. The match therefore does not
    // depend on case handling.
    dialog->findField()->setText(pick(context, "keeper", "Смотритель"));
    dialog->replaceField()->setText(pick(context, "warden", "Хранитель"));
    dialog->find();
    // The dialog goes back to the caller while the local pointer to the book ends here, so the
    // book is tied to the dialog.
    keepAlive(dialog, db);
    return dialog;
}

QWidget *buildFindReplace(const ScreenContext &context)
{
    // This screen only shows the hits and never starts a replacement, so it passes no prompts.
    return sampleFindReplace(context, nullptr);
}

// Answers every question with one answer and keeps the last question asked.
class ScriptedPrompts : public QObject, public WorkspacePrompts
{
public:
    // std::nullopt stands for a question closed without a choice; a number is given back as the
    // chosen answer.
    explicit ScriptedPrompts(std::optional<int> answer)
        : _answer(answer)
    {
    }

    // Never suspends: it records the question and returns the stored answer at once, so a caller
    // awaiting it goes straight on without an event loop. The parameters are taken by value and
    // can be moved from.
    QCoro::Task<std::optional<int>> choose(UiText title, UiText text, std::vector<PromptAction> actions) override
    {
        asked = Question{std::move(title), std::move(text), std::move(actions)};
        co_return _answer;
    }

    struct Question
    {
        UiText title;
        UiText text;
        std::vector<PromptAction> actions;
    };
    // Empty until the first question, which lets a caller tell whether one was asked. A further
    // question overwrites it.
    std::optional<Question> asked;

private:
    std::optional<int> _answer;
};

// Leaves the first `count` matches that are not locked ticked.
void tickFirst(FindReplaceDialog &dialog, int count)
{
    int ticked = 0;
    // A copy of the matches is walked, so ticking cannot disturb the loop even if the dialog
    // updates its own list.
    const std::vector<ProjectTextMatch> matches = dialog.matches();
    for (const ProjectTextMatch &match : matches) {
        // The counter rises for unlocked matches only. With a count of 21, the first 21 unlocked
        // ones are ticked and the later ones cleared; locked chapter 5 is passed over without
        // using up a place.
        if (!match.locked)
            dialog.setTicked(match.versionId, ticked++ < count);
    }
}

// The question before replacing twenty-one matches in as many chapters, as
// the dialog asks it.
QWidget *buildFindReplaceConfirm(const ScreenContext &context)
{
    // Declared before the dialog, because locals are destroyed in reverse order and the dialog
    // holds a pointer to it. The empty answer declines the question, so the run is used only to
    // collect its wording.
    ScriptedPrompts prompts(std::nullopt);
    const std::unique_ptr<FindReplaceDialog> dialog(sampleFindReplace(context, &prompts));
    tickFirst(*dialog, 21);
    // Runs until the dialog has put its question to the prompts. The task is kept in a local and
    // not awaited, since this builder is no coroutine.
    QCoro::Task<> asking = dialog->replaceSelected();
    // Without a recorded question there is nothing to show, so no widget is returned.
    if (!prompts.asked)
        return nullptr;
    // Static because the choice dialog is returned and outlives this call; a local variable taken
    // by reference would be gone by the time a choice is written to it.
    static std::optional<int> ignored;
    return WorkspaceDialogPrompts::createChoiceDialog(nullptr, prompts.asked->title, prompts.asked->text,
                                                      prompts.asked->actions, ignored);
}

// The dialog once twenty-two matches in as many chapters were replaced.
QWidget *buildFindReplaceDone(const ScreenContext &context)
{
    // On the heap, unlike in the confirm screen, because here the find dialog itself is returned
    // and goes on holding the pointer. The answer 1 lets the replacement proceed.
    auto *prompts = new ScriptedPrompts(1);
    FindReplaceDialog *dialog = sampleFindReplace(context, prompts);
    // Makes the dialog the owner, so both are deleted together. This is why ScriptedPrompts is
    // also a QObject.
    prompts->setParent(dialog);
    tickFirst(*dialog, 22);
    QCoro::Task<> replacing = dialog->replaceSelected();
    return dialog;
}

// The placement of an imported document with a title too long for two lines,
// after the selected chapter.
QWidget *buildImportPlacement(const ScreenContext &context)
{
    // A node made up in memory with only a title and a type; no database is opened for this
    // screen.
    BookNode selected;
    selected.title = pick(context, "Chapter 12. The tide comes in", "Глава 12. Прилив");
    selected.nodeType = BookNodeType::chapter;
    return new StructureImportPlacementDialog(
        7, selected,
        pick(context, "Letters from the lighthouse: the keeper's journal of the winter storms, with the notes of his "
                      "daughter and the harbour master's replies",
             "Письма с маяка: дневник смотрителя о зимних штормах, с заметками его дочери и ответами начальника "
             "порта"));
}

// These objects register the builders during static initialization. No QApplication exists at that
// point, so they store function addresses and build nothing yet. Screen names must stay distinct
// to be told apart.
const RegisterScreen importPlacementScreen{{QStringLiteral("import_placement_dialog"), {460, 0}, &buildImportPlacement}};
const RegisterScreen libraryPaneScreen{{QStringLiteral("library_pane"), {340, 900}, &buildLibraryPane}};
const RegisterScreen recentBooksScreen{{QStringLiteral("recent_books_dialog"), {520, 0}, &buildRecentBooks}};
const RegisterScreen findReplaceScreen{{QStringLiteral("find_replace_dialog"), {1000, 700}, &buildFindReplace}};
const RegisterScreen findReplaceConfirmScreen{
    {QStringLiteral("find_replace_confirm"), {460, 0}, &buildFindReplaceConfirm}};
const RegisterScreen findReplaceDoneScreen{{QStringLiteral("find_replace_done"), {1000, 700}, &buildFindReplaceDone}};

} // namespace

} // namespace zembra::screens
