// The collections mode over a small book: the wide and compact layouts with
// a manual collection, a saved search, and every collection dialog.
#include "data/store/project_database.h"
#include "features/collections/collection_editor_dialog.h"
#include "features/collections/collection_membership_dialog.h"
#include "features/collections/collection_nodes_dialog.h"
#include "features/collections/collections_prompts.h"
#include "features/collections/collections_workspace.h"
#include "features/collections/delete_collection_dialog.h"
#include "features/collections/new_collection_dialog.h"
#include "sample_media_project.h"
#include "screen_registry.h"

#include <QDir>

namespace zembra::screens {

namespace {

// Writes a small book from a table of sections, adds an empty, a saved-search and a manual
// collection, and builds the workspace and the dialogs on top. The ids of the sections are
// gathered in table order, so positions in the table decide what the manual collection holds.
// Builders that need the project make a fresh one through sampleCollectionsProject and pass it to
// keepAlive with their widget. The editor and the two plain dialogs work without a project.
struct SampleSection {
    const char *english;
    const char *russian;
    BookNodeType type;
    BookNodeStatus status;
    // An empty text means the section gets no version at all, as with the map of the valley.
    const char *textEnglish;
    const char *textRussian;
};

// Order matters, because sampleCollectionsProject refers to these entries by index. The word
// "storm" occurs in four of them, in the text of entries 0, 1 and 5 and in the title of entry 2,
// which gives the saved search something to find. Some texts hold raw markup: a heading, an
// alignment marker and a run of spaces.
const SampleSection sampleSections[] = {
    {"The harbour at dawn", "Гавань на рассвете", BookNodeType::chapter, BookNodeStatus::ready,
     "# The harbour\n\nThe boats came in before the storm, one by one, their lamps still lit.",
     "# Гавань\n\nЛодки возвращались до шторма, одна за другой, с ещё горящими фонарями."},
    {"Anna's letter", "Письмо Анны", BookNodeType::scene, BookNodeStatus::needsRevision,
     "<!-- zembra-align:center -->Dear Martin,   I write to you from the lighthouse, where the storm has kept us.",
     "<!-- zembra-align:center -->Дорогой Мартин,   пишу тебе с маяка, где нас задержал шторм."},
    {"The storm", "Шторм", BookNodeType::chapter, BookNodeStatus::drafting,
     "Rain hammered the windows all night and nobody in the house slept.",
     "Дождь всю ночь стучал в окна, и никто в доме не спал."},
    {"A map of the valley", "Карта долины", BookNodeType::appendix, BookNodeStatus::planned, "", ""},
    {"Why this book", "Зачем эта книга", BookNodeType::authorNote, BookNodeStatus::ready,
     "This book began with one photograph of a harbour in November.",
     "Эта книга началась с одной фотографии гавани в ноябре."},
    {"The train leaves", "Поезд уходит", BookNodeType::scene, BookNodeStatus::hidden,
     "The station clock had stopped at twenty past six, and the storm had not.",
     "Вокзальные часы остановились на шести двадцати, а шторм — нет."},
    {"Epilogue: the garden", "Эпилог: сад", BookNodeType::chapter, BookNodeStatus::ready,
     "In June the garden was full again.", "В июне сад снова был полон."},
};

// Both id pointers are optional outputs; a caller that needs no id leaves them null.
std::shared_ptr<ProjectDatabase> sampleCollectionsProject(const QString &folder, bool russian,
                                                          qint64 *manualId = nullptr, qint64 *searchId = nullptr)
{
    auto db = std::make_shared<ProjectDatabase>(QDir(folder).filePath(QStringLiteral("collections.zembra")));
    db->initializeProject(russian ? QStringLiteral("Маяк") : QStringLiteral("The Lighthouse"),
                          russian ? QStringLiteral("ru") : QStringLiteral("en"));
    std::vector<qint64> ids;
    for (const SampleSection &section : sampleSections) {
        CreateNodeOptions options;
        options.status = section.status;
        const qint64 id = db->createNode(QString::fromUtf8(russian ? section.russian : section.english),
                                         section.type, options);
        const QString text = QString::fromUtf8(russian ? section.textRussian : section.textEnglish);
        // Skips createVersion for an empty text, so that node exists without a draft.
        if (!text.isEmpty())
            db->createVersion(text, QStringLiteral("Draft 1"), id);
        ids.push_back(id);
    }
    // The folder is created after the loop and its id is not kept, so ids holds the seven table
    // sections and nothing else.
    db->createNode(russian ? QStringLiteral("Черновики") : QStringLiteral("Drafts"), BookNodeType::folder);
    // Gets no nodes, so the list also has a collection with nothing in it.
    db->createCollection(russian ? QStringLiteral("Пустая подборка") : QStringLiteral("An empty pick"));
    // A saved search is defined by its query, so no nodes are assigned to it, unlike the manual
    // collection below.
    const qint64 search = db->createCollection(russian ? QStringLiteral("Шторм, готовые главы")
                                                       : QStringLiteral("Storm, ready chapters"),
                                               ProjectCollectionKind::savedSearch, russian ? QStringLiteral("шторм")
                                                                                           : QStringLiteral("storm"),
                                               std::nullopt, std::nullopt);
    const qint64 manual = db->createCollection(russian ? QStringLiteral("Сцены для чтения вслух")
                                                       : QStringLiteral("Scenes to read aloud"));
    // The order is given on purpose out of book order: the letter comes before the harbour and the
    // train before the author's note. Entries 3 and 6 are left out. Removing table rows can push
    // these indexes past the end of ids.
    db->replaceCollectionNodes(manual, {ids[1], ids[0], ids[2], ids[5], ids[4]});
    // Written after all the content exists, and skipped for a null pointer.
    if (manualId)
        *manualId = manual;
    if (searchId)
        *searchId = search;
    return db;
}

DialogCollectionsPrompts &prompts()
{
    // One object for all workspaces, created on first use and kept until the program ends, because
    // each workspace is handed a reference to it.
    static DialogCollectionsPrompts dialogs;
    return dialogs;
}

CollectionsWorkspace *workspace(const ScreenContext &context, bool savedSearch)
{
    qint64 manual = 0;
    qint64 search = 0;
    const auto project = sampleCollectionsProject(context.workDir, context.russian, &manual, &search);
    // The workspace is given the database itself and no share in its ownership, so something else
    // has to keep it open. Both callbacks do nothing, since no surrounding window is there to act
    // on them.
    auto *shown = new CollectionsWorkspace(*project, prompts(), project->listNodes(), [](qint64) {},
                                           [](const UiText &) {});
    // Without this call the workspace keeps whatever selection it starts with.
    if (savedSearch)
        shown->selectCollection(search);
    // The local shared pointer ends with this function; this call ties the project to the widget
    // that goes on reading it.
    keepAlive(shown, project);
    return shown;
}

// The same screen renders wide or compact by the size it is given.
QWidget *buildManual(const ScreenContext &context)
{
    // Selects nothing itself, so both layouts show the workspace in its starting state.
    return workspace(context, false);
}

QWidget *buildSavedSearch(const ScreenContext &context)
{
    return workspace(context, true);
}

QWidget *buildEditor(const ScreenContext &context)
{
    // A collection written out by hand, so id 1 refers to no stored row. Query, status and type
    // are all filled in, so the editor opens with each filter set.
    const ProjectCollection stored{1, context.russian ? QStringLiteral("Шторм, готовые главы")
                                                      : QStringLiteral("Storm, ready chapters"),
                                   ProjectCollectionKind::savedSearch,
                                   context.russian ? QStringLiteral("шторм") : QStringLiteral("storm"),
                                   BookNodeStatus::ready, BookNodeType::chapter};
    return new CollectionEditorDialog(ProjectCollectionKind::savedSearch, stored);
}

QWidget *buildNewCollection(const ScreenContext &)
{
    // nullopt in place of a stored collection is what sets a new one apart from the editing case
    // above.
    return new CollectionEditorDialog(ProjectCollectionKind::manual, std::nullopt);
}

QWidget *buildMembers(const ScreenContext &context)
{
    const auto project = sampleCollectionsProject(context.workDir, context.russian);
    const std::vector<BookNode> nodes = project->listNodes();
    // The second and third nodes are passed as already chosen. at() throws if the list is shorter
    // than that, while the sample project creates eight nodes.
    auto *dialog = new CollectionNodesDialog(nodes, {nodes.at(1).id, nodes.at(2).id});
    keepAlive(dialog, project);
    return dialog;
}

QWidget *buildMembership(const ScreenContext &context)
{
    qint64 manual = 0;
    const auto project = sampleCollectionsProject(context.workDir, context.russian, &manual);
    std::vector<ProjectCollection> collections;
    // Keeps manual collections and drops the saved search, whose content comes from a query and
    // not from chosen nodes.
    for (const ProjectCollection &collection : project->listCollections()) {
        if (collection.kind == ProjectCollectionKind::manual)
            collections.push_back(collection);
    }
    // Exists in this list and not in the database. Its id, 99, has to differ from those of the
    // collections copied above.
    collections.push_back({99, context.russian ? QStringLiteral("Любимое") : QStringLiteral("Favourites"),
                           ProjectCollectionKind::manual, {}, std::nullopt, std::nullopt});
    // The title is far longer than the one stored for the letter, so the dialog has to cope with
    // long text. Of the listed collections, the one passed as already holding the section is the
    // manual one.
    auto *dialog = new CollectionMembershipDialog(
        context.russian ? QStringLiteral("Письмо Анны, которое она написала на маяке в ночь большого шторма")
                        : QStringLiteral("Anna's letter, the one she wrote at the lighthouse on the night of the "
                                         "great storm"),
        collections, {manual});
    keepAlive(dialog, project);
    return dialog;
}

QWidget *buildName(const ScreenContext &)
{
    return new NewCollectionDialog;
}

QWidget *buildDelete(const ScreenContext &)
{
    return new DeleteCollectionDialog;
}

// The wide and compact screens share a builder and a height; the width of 1100 or 700 is the
// difference that decides the layout.
const RegisterScreen wideScreen{{QStringLiteral("collections_wide"), {1100, 640}, &buildManual}};
const RegisterScreen compactScreen{{QStringLiteral("collections_compact"), {700, 640}, &buildManual}};
const RegisterScreen searchScreen{{QStringLiteral("collections_saved_search"), {1100, 640}, &buildSavedSearch}};
const RegisterScreen editorScreen{{QStringLiteral("collection_editor_dialog"), {560, 0}, &buildEditor}};
const RegisterScreen newScreen{{QStringLiteral("collection_new_dialog"), {560, 0}, &buildNewCollection}};
// The dialogs below are registered with a height of 0, while the workspace screens above give a
// full size.
const RegisterScreen membersScreen{{QStringLiteral("collection_members_dialog"), {700, 0}, &buildMembers}};
const RegisterScreen membershipScreen{{QStringLiteral("add_to_collection_dialog"), {520, 0}, &buildMembership}};
const RegisterScreen nameScreen{{QStringLiteral("new_collection_name_dialog"), {480, 0}, &buildName}};
const RegisterScreen deleteScreen{{QStringLiteral("delete_collection_dialog"), {500, 0}, &buildDelete}};

} // namespace

} // namespace zembra::screens
