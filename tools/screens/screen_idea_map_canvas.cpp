// The idea map canvas over a board with every kind of card (notes, a note
// with a picture, a chapter and a character), a group, a collapsed group,
// directed and undirected connections with labels, two selected cards and
// the minimap; and the three dialogs of the map.
#include "features/idea_map/dialog_idea_map_prompts.h"
#include "features/idea_map/idea_connection_dialog.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_name_dialog.h"
#include "features/idea_map/idea_note_dialog.h"
#include "sample_media_project.h"
#include "sample_idea_map_workspace.h"
#include "screen_registry.h"

namespace zembra::screens {

namespace {

// Fills an idea map board through the project database, then opens it with a real controller and
// canvas, so the picture comes from stored data. The order runs from the data outwards: book items
// first, then the cards that refer to them, then connections between cards, then the controller,
// which is given its references and images before it loads the board, and last the selection and
// the view. The dialogs skip all this and take a plain value object or a string filled in place.
QString say(const ScreenContext &context, const char *english, const char *russian)
{
    return context.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

QWidget *buildIdeaMapCanvas(const ScreenContext &context)
{
    // Static because the controller is given it and lives on after this function returns.
    static DialogIdeaMapPrompts prompts;
    const auto project = sampleMediaProject(context.workDir, context.russian);
    const auto s = [&context](const char *english, const char *russian) { return say(context, english, russian); };
    const qint64 board = project->getOrCreateIdeaMapBoard().id;
    // Two cards use the image at index 1 for their title or picture, and at() throws if the sample
    // project has fewer than two.
    const std::vector<BookImageAsset> images = project->listImages();
    // The chapter and the character come before the cards because the cards store their ids.
    const qint64 chapter = project->createNode(s("The storm", "Шторм"), BookNodeType::chapter);
    const qint64 anna = project->createPlanningItem(PlanningItemType::character, s("Anna Keller", "Анна Келлер"),
                                                    s("Keeper of the lighthouse, stubborn and kind.",
                                                      "Смотритель маяка, упрямая и добрая."),
                                                    std::nullopt);

    // The frame runs from 60 to 700 across and from 60 to 520 down, which takes in the next three
    // cards; the one furthest right, the lighthouse, ends at 420 + 260 = 680.
    project->createIdeaMapGroup(board, s("Act one: the harbour", "Акт первый: гавань"), 60, 60, 640, 460);
    const qint64 arrival = project->createIdeaMapCard(
        board, IdeaMapCardKind::note, s("Arrival at night", "Прибытие ночью"),
        s("The ferry is late; nobody waits on the pier except the dog.",
          "Паром опаздывает; на пирсе никого, кроме собаки."),
        100, 130, 232, 132, std::nullopt, std::nullopt, 0xFFFFF2B8);
    const qint64 lighthouse = project->createIdeaMapCard(
        board, IdeaMapCardKind::note, images.at(1).name, s("Seen from the ferry", "Вид с парома"), 420, 130, 260, 220,
        std::nullopt, images.at(1).id, 0xFFF1F1F1);
    // Title and body stay empty on the chapter and character cards; the id passed near the end
    // links each to its project item, and setReferences below supplies those items.
    const qint64 storm = project->createIdeaMapCard(board, IdeaMapCardKind::bookNode, QString(), QString(), 100, 320,
                                                    232, 132, chapter, std::nullopt, 0xFFDCEEF4);
    const qint64 keeper = project->createIdeaMapCard(board, IdeaMapCardKind::planningItem, QString(), QString(), 800,
                                                     380, 232, 132, anna, std::nullopt, 0xFFE4E0F5);
    const qint64 letter = project->createIdeaMapCard(
        board, IdeaMapCardKind::note, s("A letter nobody sent, with a title long enough to wrap", "Письмо, которое никто не отправил, с длинным заголовком"),
        s("Found behind the stove.\nSigned only with an initial.", "Найдено за печью.\nПодписано одной буквой."), 800,
        560, 232, 150, std::nullopt, std::nullopt, 0xFF2F3B52);
    const qint64 dawn = project->createIdeaMapCard(board, IdeaMapCardKind::note, s("Dawn", "Рассвет"), QString(), 1120,
                                                   440, 200, 100, std::nullopt, std::nullopt, 0xFFDFF2E1);
    const qint64 folded = project->createIdeaMapGroup(board, s("Cut scenes", "Вырезанные сцены"), 1100, 60, 400, 200,
                                                      0x33B75462);
    // Lies within the frame of the group above: 1150 to 1382 across and 100 to 232 down, inside
    // 1100 to 1500 and 60 to 260.
    project->createIdeaMapCard(board, IdeaMapCardKind::note, s("Hidden", "Скрытая"), QString(), 1150, 100, 232, 132);
    // Only the collapsed field is named, so the other fields of the update keep their default
    // values.
    project->updateIdeaMapGroup(folded, {.collapsed = true});
    project->createIdeaMapConnection(board, arrival, lighthouse, s("sees", "видит"), true);
    project->createIdeaMapConnection(board, storm, keeper, s("tests her", "испытывает её"), true);
    // The one undirected connection, and it joins the two cards that are selected further down.
    project->createIdeaMapConnection(board, keeper, letter, QString(), false);
    project->createIdeaMapConnection(board, letter, dawn, QString(), true);

    auto *controller = new IdeaMapBoardController(*project, prompts);
    // The references are built from lists read at this moment, so it has to come after the chapter
    // and the character are created; items added later would not be in them.
    controller->document().setReferences(IdeaMapReferences::from(project->listNodes(), project->listPlanningItems()));
    controller->document().setImages(images);
    controller->load(board);
    // False starts a new selection and true on the next call adds to it; with false in both, only
    // the letter would stay selected.
    controller->gestures().selectCard(keeper, false);
    controller->gestures().selectCard(letter, true);
    auto *canvas = new IdeaMapCanvas(*controller);
    // Ties the controller's life to the canvas that uses it. As a child it is deleted by the base
    // class, after the canvas's own destructor has run.
    controller->setParent(canvas);
    canvas->resize(1280, 720);
    // Comes after the load, so this fixed pan and zoom is the last view set here.
    controller->changeView([](IdeaMapViewState &view) { view.setTransform(QPointF(10, 10), 0.95); });
    // The controller was given a plain reference to the project and so owns no share of it, while
    // the local pointer ends here.
    keepAlive(canvas, project);
    return canvas;
}

QWidget *buildNoteDialog(const ScreenContext &context)
{
    // Only the two texts are set and the rest of the card keeps its defaults; no project is
    // needed. The connection dialog below is fed in the same way.
    IdeaMapCard card;
    card.title = say(context, "Arrival at night", "Прибытие ночью");
    card.body = say(context, "The ferry is late; nobody waits on the pier except the dog.",
                    "Паром опаздывает; на пирсе никого, кроме собаки.");
    return new IdeaNoteDialog(card);
}

QWidget *buildConnectionDialog(const ScreenContext &context)
{
    IdeaMapConnection link;
    link.label = say(context, "tests her", "испытывает её");
    return new IdeaConnectionDialog(link);
}

QWidget *buildNameDialog(const ScreenContext &context)
{
    return new IdeaMapNameDialog(QStringLiteral("Rename group"), say(context, "Act one: the harbour", "Акт первый: гавань"));
}

// Only the canvas passes ideaMapDrawn as a readiness test; the three dialogs are registered
// without one.
const RegisterScreen canvasScreen{
    {QStringLiteral("idea_map_canvas"), {1280, 720}, &buildIdeaMapCanvas, false, &ideaMapDrawn}};
const RegisterScreen noteScreen{{QStringLiteral("idea_note_dialog"), {560, 0}, &buildNoteDialog}};
const RegisterScreen connectionScreen{{QStringLiteral("idea_connection_dialog"), {500, 0}, &buildConnectionDialog}};
const RegisterScreen nameScreen{{QStringLiteral("idea_map_name_dialog"), {440, 0}, &buildNameDialog}};

} // namespace

} // namespace zembra::screens
