// What connects the idea map with the book: a board with reference cards for
// chapters, scenes and planning items beside the project items panel (one
// search typed in it too), the import dialog of an exchange file, the dialog
// that adds a project item and the dialog that turns notes into structure
// items.
#include "features/idea_map/idea_map_import_dialog.h"
#include "features/idea_map/idea_map_project_items_panel.h"
#include "features/idea_map/idea_map_reference_dialog.h"
#include "features/idea_map/idea_map_structure_commands.h"
#include "features/idea_map/idea_map_structure_dialogs.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "sample_idea_map_workspace.h"
#include "sample_media_project.h"
#include "screen_registry.h"

#include <QLineEdit>

namespace zembra::screens {

namespace {

// Carries the sample project, its board and three chosen cards from the function that makes them
// to the build functions. referenceSample writes the book structure, the planning items, the cards
// and the connections; referenceWorkspace opens a workspace on the result, and buildReferenceBoard
// puts that workspace into one of five states. The reference and conversion dialogs use the same
// sample but take only its lists of items, and the import dialog uses none of it. The ids have
// meaning only together with the database held here.
struct ReferenceSample
{
    // Shared ownership lets the project leave referenceSample inside the returned struct.
    std::shared_ptr<ProjectDatabase> project;
    // The ids are zero until referenceSample has created the rows they name.
    qint64 board = 0;
    qint64 chapterCard = 0;
    qint64 characterCard = 0;
    qint64 noteCard = 0;
};

ReferenceSample referenceSample(const ScreenContext &context)
{
    const bool ru = context.russian;
    const auto s = [ru](const char *english, const char *russian) {
        return ru ? QString::fromUtf8(russian) : QString::fromUtf8(english);
    };
    ReferenceSample sample;
    sample.project = sampleMediaProject(context.workDir, ru);
    // A shorthand that stays valid because sample owns the project for as long as the reference is
    // used.
    ProjectDatabase &db = *sample.project;
    sample.board = db.getOrCreateIdeaMapBoard().id;
    // Built from the top down, since a child needs the id of its parent: the part holds the
    // chapters Arrival and Dawn, and Arrival holds the scenes At the dock and The storm.
    const qint64 part = db.createNode(s("Part one: the harbour", "Часть первая: гавань"), BookNodeType::part);
    CreateNodeOptions underPart;
    underPart.parentId = part;
    underPart.summary = s("The ferry brings the keeper's letter.", "Паром привозит письмо смотрителя.");
    const qint64 arrival = db.createNode(s("Arrival", "Прибытие"), BookNodeType::chapter, underPart);
    CreateNodeOptions underArrival;
    underArrival.parentId = arrival;
    const qint64 dock = db.createNode(s("At the dock", "У причала"), BookNodeType::scene, underArrival);
    db.createNode(s("The storm", "Шторм"), BookNodeType::scene, underArrival);
    db.createNode(s("Dawn", "Рассвет"), BookNodeType::chapter, underPart);
    const qint64 keeper = db.createPlanningItem(PlanningItemType::character, s("Mara, the keeper", "Мара, смотрительница"),
                                                s("Keeps the light and a secret.", "Хранит маяк и тайну."));
    // No id is kept for this item, nor for the tide tables, the storm or Dawn: they exist in the
    // project without a card on this board, so the lists of items hold more than the board shows.
    db.createPlanningItem(PlanningItemType::location, s("The lighthouse", "Маяк"), s("On the northern cliff.", "На северном утёсе."));
    const qint64 debt = db.createPlanningItem(PlanningItemType::plotThread, s("The old debt", "Старый долг"), QString());
    db.createPlanningItem(PlanningItemType::note, s("Tide tables", "Таблицы приливов"), QString());

    // Fixes what the four reference cards have in common: the board, the size of 232 by 132, a
    // project item and no picture. The id must belong to the same sort of item as the kind says, a
    // book node or a planning item.
    const auto reference = [&](IdeaMapCardKind kind, qint64 id, const QString &title, const QString &body, double x,
                               double y, qint64 colour) {
        return db.createIdeaMapCard(sample.board, kind, title, body, x, y, 232, 132, id, std::nullopt, colour);
    };
    // The title and body are written out again here rather than read from the node, so a change to
    // the chapter's texts above has to be repeated in this call.
    const qint64 a = reference(IdeaMapCardKind::bookNode, arrival, s("Arrival", "Прибытие"),
                               s("The ferry brings the keeper's letter.", "Паром привозит письмо смотрителя."), 120,
                               120, 0xFFDCEEF4);
    // The cards are placed so that none overlap: Arrival ends at 120 + 232 = 352, this one runs
    // from 410 to 642, and the right-hand column starts at 700.
    const qint64 b = reference(IdeaMapCardKind::bookNode, dock, s("At the dock", "У причала"), QString(), 410, 278,
                               0xFFFFE8CC);
    const qint64 c = reference(IdeaMapCardKind::planningItem, keeper, s("Mara, the keeper", "Мара, смотрительница"),
                               s("Keeps the light and a secret.", "Хранит маяк и тайну."), 120, 400, 0xFFDFF2E1);
    const qint64 d = reference(IdeaMapCardKind::planningItem, debt, s("The old debt", "Старый долг"), QString(), 700,
                               140, 0xFFFFE1D8);
    // A note refers to no project item, so it bypasses the helper and leaves the last arguments to
    // their defaults, the colour among them.
    const qint64 n = db.createIdeaMapCard(sample.board, IdeaMapCardKind::note, s("Why now?", "Почему сейчас?"),
                                          s("The letter must arrive on the day of the storm.",
                                            "Письмо должно прийти в день шторма."),
                                          700, 400, 232, 132);
    db.createIdeaMapConnection(sample.board, a, b, QStringLiteral("contains"), true);
    db.createIdeaMapConnection(sample.board, c, a, s("arrives in", "прибывает в"), true);
    // The only connection of the three that has neither a label nor a direction.
    db.createIdeaMapConnection(sample.board, d, n, QString(), false);
    // Only the three cards that a screen selects are handed out; the dock and debt cards are
    // reached through the board alone.
    sample.chapterCard = a;
    sample.characterCard = c;
    sample.noteCard = n;
    return sample;
}

IdeaMapWorkspace *referenceWorkspace(const ReferenceSample &sample)
{
    IdeaMapWorkspace *workspace = sampleIdeaMapWorkspace(sample.project);
    // A fixed view gives the five board screens the same pan and zoom, so they differ only in the
    // state set afterwards.
    workspace->controller()->board().changeView([](IdeaMapViewState &view) { view.setTransform(QPointF(0, 0), 0.9); });
    return workspace;
}

// One value for each board screen registered below; a new value needs a case in
// buildReferenceBoard and a registration of its own.
enum class Shown { board, searched, chapterSelected, characterSelected, noteSelected };

// The state is a template parameter because a registration takes a plain function pointer whose
// only argument is the context. Each value thus yields a separate function with an address of its
// own.
template<Shown shown>
QWidget *buildReferenceBoard(const ScreenContext &context)
{
    const ReferenceSample sample = referenceSample(context);
    IdeaMapWorkspace *workspace = referenceWorkspace(sample);
    IdeaMapBoardController &board = workspace->controller()->board();
    switch (shown) {
    case Shown::board:
        break;
    case Shown::searched:
        // Setting the text of the field makes it emit its change signal, so the panel can react
        // without simulated key presses. The fragment occurs in the part's title in both
        // languages: "harb" in "harbour" and "гав" in "гавань".
        workspace->projectItems()->searchField()->setText(context.russian ? QStringLiteral("гав")
                                                                           : QStringLiteral("harb"));
        break;
    case Shown::chapterSelected:
        // False makes this card the whole selection, as the inspector screens show one card each.
        board.gestures().selectCard(sample.chapterCard, false);
        break;
    case Shown::characterSelected:
        board.gestures().selectCard(sample.characterCard, false);
        break;
    case Shown::noteSelected:
        board.gestures().selectCard(sample.noteCard, false);
        break;
    }
    return workspace;
}

QWidget *buildImportDialog(const ScreenContext &context)
{
    // The figures are written by hand and no exchange file is read, so nothing checks them against
    // each other. Resolved and unresolved are both above zero, 9 and 3, which gives the dialog
    // both outcomes to show at once.
    IdeaMapImportAnalysis analysis;
    analysis.title = context.russian ? QStringLiteral("Сюжетные линии: акт 1") : QStringLiteral("Plot lines: act 1");
    analysis.cards = 42;
    analysis.groups = 3;
    analysis.connections = 57;
    analysis.images = 4;
    analysis.resolved = 9;
    analysis.unresolved = 3;
    return new IdeaMapImportDialog(analysis);
}

QWidget *buildReferenceDialog(const ScreenContext &context)
{
    const ReferenceSample sample = referenceSample(context);
    // The lists are read here, once, so the dialog is offered the items as they stand after
    // referenceSample, including those without a card.
    auto *dialog = new IdeaMapReferenceDialog(sample.project->listNodes(), sample.project->listPlanningItems(),
                                              {{IdeaMapCardKind::bookNode, 0}});
    keepAlive(dialog, sample.project);
    return dialog;
}

QWidget *buildConversionDialog(const ScreenContext &context)
{
    const ReferenceSample sample = referenceSample(context);
    // The number and the name are made up for the dialog, as referenceSample creates no group;
    // only the list of nodes comes from the project.
    auto *dialog = new IdeaMapGroupStructureDialog(3, context.russian ? QStringLiteral("Акт первый")
                                                                       : QStringLiteral("Act one"),
                                                   sample.project->listNodes());
    keepAlive(dialog, sample.project);
    return dialog;
}

// The five board screens share one size and wait for ideaMapDrawn; they differ only in the
// template argument. The dialogs after them are registered without a readiness test.
const RegisterScreen referenceBoardScreen{
    {QStringLiteral("idea_map_reference_cards"), {1440, 860},
     &buildReferenceBoard<Shown::board>, false, &ideaMapDrawn}};
const RegisterScreen itemsSearchScreen{
    {QStringLiteral("idea_map_project_items_search"), {1440, 860},
     &buildReferenceBoard<Shown::searched>, false, &ideaMapDrawn}};
// The inspector of each kind of card: a chapter's reference, a character's
// reference and a note.
const RegisterScreen chapterInspectorScreen{
    {QStringLiteral("idea_map_inspector_chapter"), {1440, 860},
     &buildReferenceBoard<Shown::chapterSelected>, false, &ideaMapDrawn}};
const RegisterScreen characterInspectorScreen{
    {QStringLiteral("idea_map_inspector_character"), {1440, 860},
     &buildReferenceBoard<Shown::characterSelected>, false, &ideaMapDrawn}};
const RegisterScreen noteInspectorScreen{
    {QStringLiteral("idea_map_inspector_note"), {1440, 860},
     &buildReferenceBoard<Shown::noteSelected>, false, &ideaMapDrawn}};
const RegisterScreen importDialogScreen{{QStringLiteral("idea_map_import_dialog"), {520, 0}, &buildImportDialog}};
const RegisterScreen referenceDialogScreen{{QStringLiteral("idea_map_reference_dialog"), {680, 0}, &buildReferenceDialog}};
const RegisterScreen groupStructureScreen{
    {QStringLiteral("idea_map_group_structure_dialog"), {480, 0}, &buildConversionDialog}};

} // namespace

} // namespace zembra::screens
