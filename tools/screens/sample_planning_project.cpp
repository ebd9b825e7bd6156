/*
 * Fills a project database from constant tables and then presents it to the planning screens
 * through a window context. The tables hold English and Russian text side by side, and one flag
 * decides which of the two is stored. The builder collects the ids returned by the database in
 * vectors, and the later steps (relationships, arc points, plot cells, links) address sections,
 * characters and threads by position in those vectors. The order of the tables and loops is
 * therefore part of the data. The context reads the node list once, in its constructor, so the
 * book must be complete before the context is made.
 */
#include "sample_planning_project.h"

#include <QDir>

namespace zembra::screens {

namespace {

struct Words {
    const char *english;
    const char *russian;
};

// The result is a copy and does not depend on the Words value, which is often a temporary written
// in braces at the call. A pair of empty strings gives an empty QString, which the thread and
// location loops turn into a missing summary.
QString pick(bool russian, const Words &words)
{
    return QString::fromUtf8(russian ? words.russian : words.english);
}

// The builder indexes this table with (chapter - 1) % 8, one title for each chapter of a part: a
// ninth title would never be used, and a shorter table would be read past its end.
const Words chapterTitles[] = {
    {"The keeper's letter", "Письмо смотрителя"}, {"Fog over the harbour", "Туман над гаванью"},
    {"A stranger at the door", "Незнакомец у двери"}, {"The lamp goes dark", "Фонарь гаснет"},
    {"What the tide left", "Что оставил прилив"}, {"Night crossing", "Ночная переправа"},
    {"The ledger", "Бухгалтерская книга"}, {"Storm warning", "Штормовое предупреждение"},
};

struct SampleCharacter {
    Words name;
    Words role;
    Words summary;
};

// The row number identifies a character in the builder: row 0 gets the extra attributes and the
// long text, and the relationships name rows 0 to 4 by number. New characters belong at the end,
// or those numbers must change too.
const SampleCharacter characters[] = {
    {{"Anna Keller", "Анна Келлер"}, {"Protagonist", "Главная героиня"}, {"The keeper's daughter", "Дочь смотрителя"}},
    {{"Tomas Brandt", "Томас Брандт"}, {"Antagonist", "Антагонист"}, {"Harbour master with a debt", "Начальник порта с долгом"}},
    {{"Lena Vos", "Лена Фос"}, {"Mentor", "Наставница"}, {"Retired ship's doctor", "Бывший корабельный врач"}},
    {{"Pieter Hals", "Питер Хальс"}, {"Love interest", "Возлюбленный"}, {"Fisherman from the north shore", "Рыбак с северного берега"}},
    {{"Old Marten", "Старый Мартен"}, {"Keeper", "Смотритель"}, {"Missing since the winter", "Пропал зимой"}},
    {{"Greta", "Грета"}, {"Confidante", "Наперсница"}, {"Runs the inn", "Держит трактир"}},
    {{"Inspector Roth", "Инспектор Рот"}, {"Investigator", "Следователь"}, {"Sent from the city", "Прислан из города"}},
    {{"Kees", "Кес"}, {"Messenger", "Посыльный"}, {"A boy who hears everything", "Мальчик, который всё слышит"}},
};

const Words threads[][2] = {
    {{"The missing keeper", "Пропавший смотритель"}, {"Where did Marten go?", "Куда исчез Мартен?"}},
    {{"The harbour debt", "Долг порта"}, {"Brandt's secret ledger", "Тайная книга Брандта"}},
    {{"Anna and Pieter", "Анна и Питер"}, {"A love across the bay", "Любовь через залив"}},
    {{"The lamp", "Фонарь"}, {"Light that fails at the worst hour", "Свет гаснет в худший час"}},
    {{"The inspector", "Инспектор"}, {"", ""}},
};

// Picked by an index modulo 4, so the number of rows and the two % 4 in the builder must change
// together. The empty second row is passed on as an empty text, so some arc points and plot cells
// are written without words.
const Words arcNotes[] = {
    {"Learns the letter was forged and decides to stay.", "Узнаёт, что письмо подделано, и решает остаться."},
    {"", ""},
    {"Loses trust in the harbour master after the fire.", "Теряет доверие к начальнику порта после пожара."},
    {"Realizes she has been protecting the wrong person; the guilt makes her reckless for the rest of the night.",
     "Понимает, что защищала не того человека; вина делает её безрассудной до утра."},
};

} // namespace

std::shared_ptr<ProjectDatabase> samplePlanningProject(const QString &folder, bool russian)
{
    auto db = std::make_shared<ProjectDatabase>(QDir(folder).filePath(QStringLiteral("planning.zembra")));
    db->initializeProject(pick(russian, {"The Lighthouse Keeper", "Смотритель маяка"}), russian ? "ru" : "en");
    // Four parts of eight chapters; four chapters get two scenes each, and one
    // scene sits under a subchapter: forty sections in all.
    std::vector<qint64> sections;
    // Counts through all parts and is never reset, so part 2 begins with chapter 9. The titles do
    // repeat: chapter 9 takes index (9 - 1) % 8 = 0 again.
    int chapter = 0;
    for (int part = 1; part <= 4; ++part) {
        CreateNodeOptions partOptions;
        const qint64 partId = db->createNode(pick(russian, {"Part %1", "Часть %1"}).arg(part), BookNodeType::part,
                                             partOptions);
        for (int i = 0; i < 8; ++i) {
            ++chapter;
            CreateNodeOptions options;
            options.parentId = partId;
            const qint64 id = db->createNode(
                pick(russian, {"Chapter %1. ", "Глава %1. "}).arg(chapter) + pick(russian, chapterTitles[(chapter - 1) % 8]),
                BookNodeType::chapter, options);
            sections.push_back(id);
            // Only the second chapter of each part (2, 10, 18 and 26) gets children. With 32
            // chapters, two scenes in three of these, and a subchapter with its scene in part 2,
            // the vector ends at 32 + 6 + 2 = 40. The parts themselves are not in it.
            if (chapter % 8 != 2)
                continue;
            CreateNodeOptions childOptions;
            childOptions.parentId = id;
            if (part == 2) {
                const qint64 sub = db->createNode(pick(russian, {"The boathouse", "Лодочный сарай"}),
                                                  BookNodeType::subchapter, childOptions);
                sections.push_back(sub);
                childOptions.parentId = sub;
                sections.push_back(db->createNode(pick(russian, {"Scene: the hidden key", "Сцена: спрятанный ключ"}),
                                                  BookNodeType::scene, childOptions));
                continue;
            }
            sections.push_back(db->createNode(pick(russian, {"Scene: on the pier", "Сцена: на пирсе"}),
                                              BookNodeType::scene, childOptions));
            sections.push_back(db->createNode(pick(russian, {"Scene: the lamp room", "Сцена: комната фонаря"}),
                                              BookNodeType::scene, childOptions));
        }
    }
    db->createNode(pick(russian, {"Research", "Материалы"}), BookNodeType::folder);

    std::vector<qint64> characterIds;
    for (const SampleCharacter &character : characters) {
        StringMap attributes{{QStringLiteral("role"), pick(russian, character.role)}};
        if (characterIds.empty()) {
            attributes.emplace_back(QStringLiteral("age"), QStringLiteral("27"));
            attributes.emplace_back(QStringLiteral("appearance"),
                                    pick(russian, {"Tall, with salt in her hair and a sailor's coat too big for her.",
                                                   "Высокая, с солью в волосах, в слишком большом для неё бушлате."}));
            attributes.emplace_back(QStringLiteral("motivation"),
                                    pick(russian, {"Find her father and keep the light burning.",
                                                   "Найти отца и не дать маяку погаснуть."}));
            attributes.emplace_back(QStringLiteral("conflict"),
                                    pick(russian, {"Duty to the lighthouse against her wish to leave the island.",
                                                   "Долг перед маяком против желания покинуть остров."}));
        }
        // push_back() runs after its argument is computed, so characterIds.empty() still holds
        // here for the first character, and only she gets the long text.
        characterIds.push_back(db->createPlanningItem(
            PlanningItemType::character, pick(russian, character.name), pick(russian, character.summary),
            characterIds.empty() ? std::optional<QString>(pick(russian, {"Grew up in the lamp room. Keeps a diary of every ship that passes.",
                                                                          "Выросла в комнате фонаря. Ведёт дневник всех проходящих кораблей."}))
                                 : std::nullopt,
            attributes));
    }
    // The label describes the first character as seen from the second: row 0 is the daughter of
    // row 4, and row 2 is the mentor of row 0, which is why the last call names Anna second.
    db->createCharacterRelationship(characterIds[0], characterIds[4], pick(russian, {"Daughter", "Дочь"}), std::nullopt);
    db->createCharacterRelationship(characterIds[0], characterIds[3], pick(russian, {"Lovers", "Возлюбленные"}),
                                    pick(russian, {"Since the summer fair", "С летней ярмарки"}));
    db->createCharacterRelationship(characterIds[0], characterIds[1], pick(russian, {"Rivals", "Соперники"}), std::nullopt);
    db->createCharacterRelationship(characterIds[2], characterIds[0], pick(russian, {"Mentor", "Наставница"}), std::nullopt);

    std::vector<qint64> threadIds;
    for (const auto &thread : threads) {
        const QString summary = pick(russian, thread[1]);
        threadIds.push_back(db->createPlanningItem(PlanningItemType::plotThread, pick(russian, thread[0]),
                                                   summary.isEmpty() ? std::nullopt : std::optional<QString>(summary)));
    }
    for (size_t s = 0; s < sections.size(); ++s) {
        for (size_t c = 0; c < characterIds.size(); ++c) {
            // Each section matches exactly one c from 0 to 6, and c = 7 joins whenever c = 0
            // matches. Section 0 gives characters 0 and 7 with notes 0 and 3; section 1 gives
            // character 5, since 3 + 25 = 28, with note (1 + 5) % 4 = 2.
            if ((s * 3 + c * 5) % 7 == 0)
                db->setCharacterArcPoint(characterIds[c], sections[s], pick(russian, arcNotes[(s + c) % 4]));
        }
        for (size_t t = 0; t < threadIds.size(); ++t) {
            // With five threads each section gets exactly one cell. Section 1 matches thread 2,
            // since 1 + 4 = 5, and takes note (1 + 2 + 1) % 4 = 0; section 0 matches thread 0 and
            // takes note 1, the empty one.
            if ((s + t * 2) % 5 == 0)
                db->setPlotGridCell(sections[s], threadIds[t], pick(russian, arcNotes[(s + t + 1) % 4]));
        }
    }
    const Words locations[][2] = {
        {{"The lighthouse", "Маяк"}, {"Forty metres of stone on the point", "Сорок метров камня на мысу"}},
        {{"Harbour inn", "Портовый трактир"}, {"Greta's place, warm and loud", "Заведение Греты, тёплое и шумное"}},
        {{"North shore", "Северный берег"}, {"", ""}},
        {{"The boathouse", "Лодочный сарай"}, {"Where the key was hidden", "Где спрятали ключ"}},
    };
    for (const auto &location : locations) {
        const QString summary = pick(russian, location[1]);
        StringMap attributes{{QStringLiteral("kind"), pick(russian, {"Building", "Здание"})},
                             {QStringLiteral("atmosphere"), pick(russian, {"Salt, wind and old paint", "Соль, ветер и старая краска"})}};
        const qint64 id = db->createPlanningItem(PlanningItemType::location, pick(russian, location[0]),
                                                 summary.isEmpty() ? std::nullopt : std::optional<QString>(summary),
                                                 std::nullopt, attributes);
        // Index 1 is chapter 2, the section that the window context selects when the node list
        // comes in the order of creation.
        db->setPlanningItemLinked(sections[1], id, true);
    }
    db->createPlanningItem(PlanningItemType::note, pick(russian, {"Timeline", "Хронология"}),
                           pick(russian, {"Everything happens in nine days", "Всё происходит за девять дней"}),
                           pick(russian, {"Day 1: the letter. Day 4: the fire. Day 9: the storm.",
                                          "День 1: письмо. День 4: пожар. День 9: шторм."}));
    db->createPlanningItem(PlanningItemType::note, pick(russian, {"Questions for the editor", "Вопросы редактору"}),
                           std::nullopt);
    db->createPlanningItem(PlanningItemType::note, pick(russian, {"Tide tables", "Таблицы приливов"}),
                           pick(russian, {"Check the dates against 1911", "Сверить даты с 1911 годом"}));
    return db;
}

// _book is declared before _nodes and so is initialized first. The list has to be read through
// _book, because the parameter has been moved from by then. The book must not be null.
SampleWindowContext::SampleWindowContext(std::shared_ptr<ProjectDatabase> book, QObject *parent)
    : WorkspaceWindowContext(parent), _book(std::move(book)), _nodes(_book->listNodes())
{
    // The second chapter is selected.
    for (const BookNode &node : _nodes) {
        if (node.nodeType == BookNodeType::chapter && !_selected)
            _selected = node;
        else if (node.nodeType == BookNodeType::chapter && _selected && _selected->title.contains(QLatin1Char('1'))) {
            // Reached when the chapter taken first has a 1 in its title: chapter 1 gives way to
            // chapter 2 and the loop stops. If the first title has no 1, that chapter stays
            // selected to the end; a book without chapters has no selection.
            _selected = node;
            break;
        }
    }
}

} // namespace zembra::screens
