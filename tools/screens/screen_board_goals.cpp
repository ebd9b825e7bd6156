// The manuscript board over a book of forty scenes in every status with a
// character filter on, the writing goals dashboard's three tabs over a month
// of writing, and the dialogs of both.
#include "data/store/project_database.h"
#include "features/board/board_filter_picker_dialog.h"
#include "features/board/scene_board_edit_dialog.h"
#include "features/board/scene_board_prompts.h"
#include "features/board/scene_board_workspace.h"
#include "features/goals/writing_goal_dialog.h"
#include "features/goals/writing_goals_dashboard.h"
#include "features/goals/writing_goals_prompts.h"
#include "sample_media_project.h"
#include "screen_registry.h"

#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zembra::screens {

namespace {

// Fills two throwaway project databases, one for the board and one for the writing goals, and
// builds widgets over them or directly over plain values. Variety comes from remainders of loop
// counters, not from random numbers, so statuses, summaries and tags fall on the same scenes each
// time. The goals project also drives the database through a clock it can move, which lets it
// record a month of activity in one go. Widgets that read a database are passed to keepAlive with
// the shared pointer, as the builder's own pointer ends when it returns. Text pairs hold English
// first and Russian second.
const char *const sceneTitles[][2] = {
    {"The harbour at dawn", "Гавань на рассвете"}, {"Anna's letter", "Письмо Анны"},
    {"The storm", "Шторм"}, {"A lamp in the window", "Лампа в окне"},
    {"The keeper's log", "Журнал смотрителя"}, {"Fog over the bay", "Туман над заливом"},
    {"Martin arrives", "Приезд Мартина"}, {"The broken oar", "Сломанное весло"},
};
// The board picks an entry by scene number modulo three, so the empty middle pair is what leaves
// some scenes without a summary. Entry 0 also serves the edit dialog.
const char *const summaries[][2] = {
    {"Anna watches the boats come in before the storm and counts the lamps still lit.",
     "Анна смотрит, как лодки возвращаются до шторма, и считает горящие фонари."},
    {"", ""},
    {"Rain all night; nobody in the house sleeps, and the keeper goes out twice to check the light on the "
     "rocks below the cliff.",
     "Дождь всю ночь; в доме никто не спит, а смотритель дважды выходит проверить огонь на скалах под обрывом."},
};

// Carries Anna's id out with the database, because ids are handed out on creation and the filter
// needs hers.
struct BoardProject {
    std::shared_ptr<ProjectDatabase> db;
    qint64 anna = 0;
};

BoardProject sampleBoardProject(const QString &folder, bool russian)
{
    auto db = std::make_shared<ProjectDatabase>(QDir(folder).filePath(QStringLiteral("board.zembra")));
    db->initializeProject(russian ? QStringLiteral("Маяк") : QStringLiteral("The Lighthouse"),
                          russian ? QStringLiteral("ru") : QStringLiteral("en"));
    // Takes column 1 for Russian and 0 for English, so each pair passed in has to keep that order.
    const auto name = [russian](const char *const pair[2]) { return QString::fromUtf8(pair[russian ? 1 : 0]); };
    const char *const characterNames[][2] = {{"Anna", "Анна"}, {"Martin", "Мартин"}, {"The keeper", "Смотритель"},
                                            {"Old Ruth", "Старая Рут"}};
    const char *const threadNames[][2] = {{"The wreck", "Крушение"}, {"Letters", "Письма"}, {"Inheritance", "Наследство"}};
    const char *const characterSummaries[][2] = {
        {"The keeper's daughter, who writes letters she never sends.", "Дочь смотрителя; пишет письма и не отправляет их."},
        {"A surveyor from the city.", "Землемер из города."}};
    std::vector<qint64> people;
    // There are four characters but two summaries. The size check gives the last two characters
    // nullopt instead of reading past the shorter array, and the std::optional wrapper lets both
    // branches of the conditional share a type.
    for (std::size_t i = 0; i < std::size(characterNames); ++i)
        people.push_back(db->createPlanningItem(
            PlanningItemType::character, name(characterNames[i]),
            i < std::size(characterSummaries) ? std::optional(name(characterSummaries[i])) : std::nullopt));
    std::vector<qint64> threads;
    for (const auto &thread : threadNames)
        threads.push_back(db->createPlanningItem(PlanningItemType::plotThread, name(thread), std::nullopt));
    const BookNodeStatus statuses[] = {BookNodeStatus::planned, BookNodeStatus::drafting, BookNodeStatus::needsRevision,
                                       BookNodeStatus::ready, BookNodeStatus::hidden};
    CreateNodeOptions chapterOptions;
    chapterOptions.status = BookNodeStatus::drafting;
    for (int part = 0; part < 4; ++part) {
        const qint64 chapter = db->createNode(
            (russian ? QStringLiteral("Глава %1") : QStringLiteral("Chapter %1")).arg(part + 1), BookNodeType::chapter,
            chapterOptions);
        // Each chapter is linked to Anna as well, apart from the links its scenes get below.
        db->setPlanningItemLinked(chapter, people[0], true);
        for (int i = 0; i < 10; ++i) {
            // A running number over the whole book, 0 to 39; the remainders below depend on it, so
            // patterns carry on across chapters.
            const int n = part * 10 + i;
            CreateNodeOptions options;
            options.parentId = chapter;
            // Stepping by 3 modulo 5 visits all five statuses, so ten scenes hold each status
            // twice, and part shifts the start. The first chapter begins planned, ready, drafting,
            // hidden, needsRevision; the second begins with drafting.
            options.status = statuses[(n * 3 + part) % 5];
            // Leaves out scenes 3, 10, 17, 24, 31 and 38, six of the forty.
            options.includeInExport = n % 7 != 3;
            const QString summary = name(summaries[n % 3]);
            // An empty text leaves options.summary unset instead of storing an empty string. This
            // happens when n % 3 is 1, for 13 scenes.
            if (!summary.isEmpty())
                options.summary = summary;
            // Eight titles repeat over forty scenes, so the number keeps them distinct: n = 8
            // gives "The harbour at dawn 9".
            const qint64 scene =
                db->createNode(name(sceneTitles[n % 8]) + QStringLiteral(" %1").arg(n + 1), BookNodeType::scene, options);
            // Some with many tags (the "+n" tag), some with none.
            const int tags = n % 9 == 0 ? 7 : n % 4;
            // The first four tags are characters and the rest plot threads. Seven is the most that
            // fits, four people plus three threads; a larger count would index past the end of
            // threads. Anna comes first, so each scene with any tag has her: 32 of the forty, all
            // but 4, 8, 12 and so on up to 32.
            for (int t = 0; t < tags; ++t)
                db->setPlanningItemLinked(scene, t < 4 ? people[std::size_t(t)] : threads[std::size_t(t - 4)], true);
        }
    }
    return {db, people[0]};
}

// Answers the character pick with Anna.
class PickAnna : public SceneBoardPrompts
{
public:
    explicit PickAnna(qint64 anna) : _anna(anna) {}
    // Returns no draft, so a card edit asked through these prompts yields no change to apply.
    std::optional<SceneBoardDraft> editCard(QWidget *, const BookNode &) override { return std::nullopt; }
    std::optional<std::vector<qint64>> pickFilter(QWidget *, PlanningItemType, const std::vector<PlanningItem> &,
                                                  const std::vector<qint64> &) override
    {
        // Ignores the item type, the offered items and the current choice, so the id has to belong
        // to the database the board shows.
        return std::vector<qint64>{_anna};
    }

private:
    qint64 _anna;
};

QWidget *buildBoard(const ScreenContext &context)
{
    const BoardProject project = sampleBoardProject(context.workDir, context.russian);
    // The board is given the prompts by reference, so the object has to outlive this function. A
    // later call replaces it, which means an earlier board must not be used after that.
    static std::unique_ptr<PickAnna> prompts;
    prompts = std::make_unique<PickAnna>(project.anna);
    auto *board = new SceneBoardWorkspace({project.db, project.db, {}, {}, {}}, *prompts);
    // Runs the board's own filter path with PickAnna's answer, so no dialog has to be operated.
    board->pickFilter(PlanningItemType::character);
    keepAlive(board, project.db);
    return board;
}

QWidget *buildEditCard(const ScreenContext &context)
{
    // A node filled in by hand, with no project behind it. The two export flags are set to
    // opposite values, so both states of a flag appear in one dialog.
    BookNode node;
    node.title = context.russian ? QStringLiteral("Письмо Анны") : QStringLiteral("Anna's letter");
    node.summary = QString::fromUtf8(summaries[0][context.russian ? 1 : 0]);
    node.status = BookNodeStatus::needsRevision;
    node.nodeType = BookNodeType::scene;
    node.includeInExport = false;
    node.includeTitleInExport = true;
    return new SceneBoardEditDialog(node);
}

QWidget *buildFilterPicker(const ScreenContext &context)
{
    const BoardProject project = sampleBoardProject(context.workDir, context.russian);
    const std::vector<PlanningItem> items = project.db->listPlanningItems(PlanningItemType::character);
    // Anna's id is passed as the current choice and comes from the same project as the items, so
    // it matches one of them.
    auto *dialog = new BoardFilterPickerDialog(PlanningItemType::character, items, {project.anna});
    keepAlive(dialog, project.db);
    return dialog;
}

// A book with a goal and a month of writing that ends today.
std::shared_ptr<ProjectDatabase> sampleGoalsProject(const QString &folder, bool russian)
{
    auto db = std::make_shared<ProjectDatabase>(QDir(folder).filePath(QStringLiteral("goals.zembra")));
    // On the hour: the sessions' times show minutes, which would otherwise
    // differ between two pictures of the screen taken a minute apart.
    const qint64 now = QDateTime(QDate::currentDate(), QTime(QTime::currentTime().hour(), 0)).toMSecsSinceEpoch();
    // The time lives in a shared value. The lambda holds its own pointer to it, so the database
    // can still read the clock after this function returns, and writing through the pointer here
    // moves the database's time.
    auto clock = std::make_shared<qint64>(now);
    db->setClock([clock]() { return *clock; });
    db->initializeProject(russian ? QStringLiteral("Маяк") : QStringLiteral("The Lighthouse"),
                          russian ? QStringLiteral("ru") : QStringLiteral("en"));
    std::vector<qint64> chapters;
    for (int i = 0; i < 6; ++i) {
        QStringList words;
        // Lengths grow from 900 words for the first section to 2650 for the sixth, in steps of
        // 350.
        for (int w = 0; w < 900 + i * 350; ++w)
            words << (russian ? QStringLiteral("слово") : QStringLiteral("word"));
        const qint64 id = db->createNode(QString::fromUtf8(sceneTitles[i][russian ? 1 : 0]),
                                         i % 2 ? BookNodeType::scene : BookNodeType::chapter);
        db->createVersion(words.join(u' '), QStringLiteral("Draft 1"), id);
        // Sections 1 and 4 get no target. The others get 2500, 3500, 4000 and 5000, each above the
        // section's own length, for example 900 words against 2500.
        if (i % 3 != 1)
            db->setNodeWordTarget(id, 2500 + i * 500);
        chapters.push_back(id);
    }
    // Milliseconds in a day, kept in 64 bits: thirty days come to 2,592,000,000, more than a
    // 32-bit int can hold.
    const qint64 day = 86'400'000;
    // Goes from the oldest day to the newest, so activity is recorded in time order. Days 28, 22,
    // 16, 10 and 4 back are skipped, which leaves gaps in the month and 26 days with writing.
    for (int back = 30; back >= 0; --back) {
        if (back % 6 == 4)
            continue;
        *clock = now - back * day - 2 * 3'600'000;
        // The same remainder picks the section, so the one at index 4 gets no activity: its days
        // are the skipped ones.
        const qint64 node = chapters[std::size_t(back % 6)];
        db->recordWritingActivity(node, 180 + (back * 137) % 700, 900);
        // Adds one to four smaller records, nine minutes apart. For back = 30 the first amount is
        // 180 + 4110 % 700 = 790, then 40, 55 and 70 follow, 955 for the day.
        for (int more = 0; more < back % 4 + 1; ++more) {
            *clock += 9 * 60'000;
            db->recordWritingActivity(node, 40 + more * 15, 200);
        }
    }
    *clock = now;
    // By now the clock is back at the present and stays there, so the dashboard reads a fixed time
    // from this database.
    db->updateWritingGoal(80000, 500, now + 60 * day);
    return db;
}

DialogWritingGoalsPrompts &goalsPrompts()
{
    // Created on the first call and kept until the program ends, so the reference stays valid for
    // each dashboard built on it.
    static DialogWritingGoalsPrompts prompts;
    return prompts;
}

QWidget *dashboard(const ScreenContext &context, int tab)
{
    const auto db = sampleGoalsProject(context.workDir, context.russian);
    auto *shown = new WritingGoalsDashboard(db, goalsPrompts());
    // The tab widget is found by its object name and used directly, so the name has to match the
    // dashboard's. The indexes passed by the three builders below follow the order of its tabs.
    shown->findChild<QTabWidget *>(QStringLiteral("writingGoalsTabs"))->setCurrentIndex(tab);
    keepAlive(shown, db);
    return shown;
}

QWidget *buildOverview(const ScreenContext &context) { return dashboard(context, 0); }
QWidget *buildChapters(const ScreenContext &context) { return dashboard(context, 1); }
QWidget *buildSessions(const ScreenContext &context) { return dashboard(context, 2); }

QWidget *buildGoalDialog(const ScreenContext &)
{
    // Counts sixty calendar days and takes local midnight, where the sample project adds sixty
    // times 24 hours to the current hour.
    return new WritingGoalDialog(
        WritingGoal{80000, 500, QDateTime(QDate::currentDate().addDays(60), QTime(0, 0)).toMSecsSinceEpoch()});
}

QWidget *buildNodeGoalDialog(const ScreenContext &context)
{
    return new NodeGoalDialog(QString::fromUtf8(sceneTitles[0][context.russian ? 1 : 0]), 3000);
}

QWidget *buildDeadlinePicker(const ScreenContext &)
{
    // Read once, so the three dates keep their distances even if midnight passes in between.
    const QDate today = QDate::currentDate();
    return new DeadlinePickerDialog(today, today.addDays(90), today.addDays(3650));
}

const RegisterScreen boardScreen{{QStringLiteral("scene_board"), {1440, 820}, &buildBoard}};
QWidget *buildEditCardBlank(const ScreenContext &context)
{
    // The cast holds because buildEditCard creates exactly this type; if it returned another
    // widget, the cast would be undefined behaviour.
    auto *dialog = static_cast<SceneBoardEditDialog *>(buildEditCard(context));
    // A blank title is refused with its message.
    dialog->findChild<QLineEdit *>(QStringLiteral("sceneBoardEditTitle"))->setText(QStringLiteral("  "));
    // click() emits its signal at once, so the title has to be set before it. It would do nothing
    // on a disabled button.
    dialog->findChild<QPushButton *>(QStringLiteral("sceneBoardEditSave"))->click();
    return dialog;
}

const RegisterScreen editCardScreen{{QStringLiteral("scene_board_edit_dialog"), {620, 0}, &buildEditCard}};
const RegisterScreen editCardBlankScreen{
    {QStringLiteral("scene_board_edit_dialog_blank_title"), {620, 0}, &buildEditCardBlank}};
const RegisterScreen pickerScreen{{QStringLiteral("board_filter_picker_dialog"), {580, 0}, &buildFilterPicker}};
// The three goals screens share a size and differ by the tab their builder opens.
const RegisterScreen overviewScreen{{QStringLiteral("writing_goals_overview"), {1200, 720}, &buildOverview}};
const RegisterScreen chaptersScreen{{QStringLiteral("writing_goals_chapters"), {1200, 720}, &buildChapters}};
const RegisterScreen sessionsScreen{{QStringLiteral("writing_goals_sessions"), {1200, 720}, &buildSessions}};
const RegisterScreen goalScreen{{QStringLiteral("writing_goal_dialog"), {540, 0}, &buildGoalDialog}};
const RegisterScreen nodeGoalScreen{{QStringLiteral("node_goal_dialog"), {480, 0}, &buildNodeGoalDialog}};
const RegisterScreen deadlineScreen{{QStringLiteral("deadline_picker_dialog"), {440, 0}, &buildDeadlinePicker}};

} // namespace

} // namespace zembra::screens
