// The idea map file as written: a golden file with every card kind, groups,
// connections and two images, and the way back in through the import.
#include "features/idea_map/idea_map_exchange_service.h"
#include "idea_map_test_project.h"

using namespace zembra;
using namespace zembra::testing;

namespace {

// Two tiny PNG files whose bytes never change.
const QByteArray kRedPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4z8DwHwAFAAH/VscvDQAAAABJRU5ErkJggg==");
// Both images also stand in the golden text as base64, once as data and once as thumbnail, so
// replacing the bytes here means replacing them there as well.
const QByteArray kBluePixels = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR42mNgYPj/H4QBDfsD/Zo2m/EAAAAASUVORK5CYII=");

// The expected text is compared whole, so key order, two-space indentation and the missing newline
// after the last brace all count. Coordinates and sizes keep a decimal part even when whole
// (120.0), absent values are written as null rather than left out, and non-ASCII letters appear as
// UTF-8 instead of escapes.
const char *const kGolden = R"json({
  "format": "zembra-idea-map-v3",
  "board": {
    "title": "Plot: Act 1"
  },
  "groups": [
    {
      "id": 1,
      "title": "Act 1",
      "x": 100.0,
      "y": 60.0,
      "width": 620.0,
      "height": 420.0,
      "colorValue": 860790645,
      "collapsed": false
    },
    {
      "id": 2,
      "title": "Later",
      "x": 900.0,
      "y": 60.0,
      "width": 300.0,
      "height": 200.0,
      "colorValue": 856760883,
      "collapsed": true
    }
  ],
  "cards": [
    {
      "id": 1,
      "kind": "note",
      "bookNodeId": null,
      "planningItemId": null,
      "referenceTitle": null,
      "imageId": 1,
      "x": 120.0,
      "y": 80.0,
      "width": 232.0,
      "height": 132.0,
      "title": "Idea",
      "body": "First line\nSecond",
      "colorValue": 4294964416
    },
    {
      "id": 2,
      "kind": "bookNode",
      "bookNodeId": 1,
      "planningItemId": null,
      "referenceTitle": "Opening",
      "imageId": null,
      "x": 400.5,
      "y": 80.0,
      "width": 232.0,
      "height": 132.0,
      "title": "Opening (card)",
      "body": "",
      "colorValue": 4278190335
    },
    {
      "id": 3,
      "kind": "planningItem",
      "bookNodeId": null,
      "planningItemId": 1,
      "referenceTitle": "Mira",
      "imageId": 2,
      "x": 120.0,
      "y": 300.0,
      "width": 260.0,
      "height": 140.0,
      "title": "Mira",
      "body": "",
      "colorValue": 4294964416
    },
    {
      "id": 4,
      "kind": "note",
      "bookNodeId": null,
      "planningItemId": null,
      "referenceTitle": null,
      "imageId": 1,
      "x": -40.0,
      "y": 600.0,
      "width": 232.0,
      "height": 132.0,
      "title": "Ünïcode \"quoted\"",
      "body": "",
      "colorValue": 4294964416
    }
  ],
  "connections": [
    {
      "id": 1,
      "from": 1,
      "to": 2,
      "directed": true,
      "label": "leads to"
    },
    {
      "id": 2,
      "from": 3,
      "to": 4,
      "directed": false,
      "label": ""
    }
  ],
  "images": [
    {
      "id": 1,
      "name": "cover.png",
      "mimeType": "image/png",
      "data": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4z8DwHwAFAAH/VscvDQAAAABJRU5ErkJggg==",
      "thumbnail": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4z8DwHwAFAAH/VscvDQAAAABJRU5ErkJggg==",
      "width": 1,
      "height": 1,
      "altText": "A dark sky",
      "caption": null,
      "rights": null
    },
    {
      "id": 2,
      "name": "map.png",
      "mimeType": "image/png",
      "data": "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR42mNgYPj/H4QBDfsD/Zo2m/EAAAAASUVORK5CYII=",
      "thumbnail": "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR42mNgYPj/H4QBDfsD/Zo2m/EAAAAASUVORK5CYII=",
      "width": 2,
      "height": 1,
      "altText": null,
      "caption": "Old map",
      "rights": null
    }
  ]
})json";

// Each test starts from the board built in SetUp. Its values and kGolden are two halves of one
// expectation: a changed title, position or creation order here must be matched there.
class IdeaMapExchangeWriterTest : public IdeaMapProjectTest
{
protected:
    // A board with every card kind, two groups (one collapsed), a directed
    // and an undirected connection and two images, one shown twice.
    void SetUp() override
    {
        // The base class has to run first, because every line after it works on db.
        IdeaMapProjectTest::SetUp();
        chapter = db->createNode(QStringLiteral("Opening"), BookNodeType::chapter);
        mira = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Mira"), std::nullopt);
        cover = db->createImage(QStringLiteral("cover.png"), QStringLiteral("image/png"), kRedPixel, kRedPixel, 1, 1,
                                QStringLiteral("A dark sky"), std::nullopt, std::nullopt);
        // The spaces around the name are deliberate: the golden file lists "map.png", so they must
        // be gone by the time the file is written.
        map = db->createImage(QStringLiteral(" map.png "), QStringLiteral("image/png"), kBluePixels, kBluePixels, 2,
                              1, std::nullopt, QStringLiteral("Old map"), std::nullopt);
        boardId = db->createIdeaMapBoard(QStringLiteral("Plot: Act 1")).id;
        const qint64 idea = db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Idea"),
                                                  QStringLiteral("First line\nSecond"), 120, 80, 232, 132,
                                                  std::nullopt, cover);
        // The only card with a colour of its own: 0xFF0000FF is the 4278190335 of the golden file.
        // The other three leave the argument out and are expected with 4294964416.
        const qint64 opening = db->createIdeaMapCard(boardId, IdeaMapCardKind::bookNode,
                                                     QStringLiteral("Opening (card)"), QString(), 400.5, 80, 232, 132,
                                                     chapter, std::nullopt, 0xFF0000FF);
        const qint64 person = db->createIdeaMapCard(boardId, IdeaMapCardKind::planningItem, QStringLiteral("Mira"),
                                                    QString(), 120, 300, 260, 140, mira, map);
        // This card lies left of the canvas at x = -40. The export must keep the negative value,
        // while the import tests rely on it being moved to 0.
        const qint64 quoted = db->createIdeaMapCard(boardId, IdeaMapCardKind::note,
                                                    QStringLiteral("Ünïcode \"quoted\""), QString(), -40, 600, 232,
                                                    132, std::nullopt, cover);
        // No size or colour is passed, so the golden file's 620 by 420 and 860790645 are the
        // defaults of a new group.
        db->createIdeaMapGroup(boardId, QStringLiteral("Act 1"), 100, 60);
        // 0x33112233 is the 856760883 that the golden file holds for this group.
        const qint64 later = db->createIdeaMapGroup(boardId, QStringLiteral("Later"), 900, 60, 300, 200, 0x33112233);
        // Only collapsed is named in the update. The golden file still expects the title, place,
        // size and colour given at creation, so the fields left out must not be reset.
        db->updateIdeaMapGroup(later, {.collapsed = true});
        // The label is stored with outer spaces but expected as "leads to".
        db->createIdeaMapConnection(boardId, idea, opening, QStringLiteral(" leads to "));
        // Created from card 4 to card 3, yet the golden file has it from 3 to 4: an undirected
        // connection has no start to preserve, and its ends come out with the lower id first.
        db->createIdeaMapConnection(boardId, quoted, person, QString(), false);
    }

    // Collects what the service needs from the database and returns the file's bytes. It must be
    // called before a test adds a second board, since it takes the first listed board for the one
    // in boardId.
    QByteArray exported()
    {
        // Keyed by image id, so that a card's imageId can be looked up directly.
        std::map<qint64, BookImageAsset> images;
        for (const BookImageAsset &image : db->listImages())
            images.emplace(image.id, image);
        const IdeaMapBoard board = db->listIdeaMapBoards().front();
        // The local variable board hides the fixture's method of the same name, hence the explicit
        // this.
        const auto content = this->board(boardId);
        return service.exportJson(board, content.cards, content.connections, content.groups, images, db->listNodes(),
                                  db->listPlanningItems());
    }

    const IdeaMapExchangeService service{};
    qint64 chapter = 0;
    qint64 mira = 0;
    qint64 cover = 0;
    qint64 map = 0;
    qint64 boardId = 0;
};

// What makes two boards the same apart from ids and times: kinds,
// references, texts, geometry, colours, the image by name, connections by
// the titles of their ends.
struct ComparableCard
{
    // The defaulted comparison covers each field, doubles included, without tolerance. That works
    // because the positions used here, such as 400.5 and -40, are exact in binary.
    IdeaMapCardKind kind;
    std::optional<qint64> bookNodeId, planningItemId;
    double x, y, width, height;
    QString title, body;
    qint64 colorValue;
    QString imageName;
    bool operator==(const ComparableCard &) const = default;
};

// Vectors compare element by element, so two boards are equal only if cards, connections and
// groups also come in the same order.
struct ComparableBoard
{
    std::vector<ComparableCard> cards;
    // In order: title of the start card, title of the end card, directed, label.
    std::vector<std::tuple<QString, QString, bool, QString>> connections;
    std::vector<std::tuple<QString, double, double, double, double, qint64, bool>> groups;
    bool operator==(const ComparableBoard &) const = default;
};

// Reduces a stored board to its comparable form. The shift is taken off x and y of cards and
// groups alike, so a board moved by 64 both ways equals its source when 64 is passed.
ComparableBoard comparable(const StoredBoard &board, const std::vector<BookImageAsset> &images, double shift = 0)
{
    ComparableBoard result;
    // Filled by the card loop and read by the connection loop, so the cards must come first.
    // Titles can stand for cards here because no two cards of the test board share one.
    std::map<qint64, QString> titles;
    for (const IdeaMapCard &card : board.cards) {
        QString imageName;
        for (const BookImageAsset &image : images) {
            // An empty imageId equals no id, so a card without an image keeps an empty image name.
            if (card.imageId == image.id)
                imageName = image.name;
        }
        result.cards.push_back({card.kind, card.bookNodeId, card.planningItemId, card.x - shift, card.y - shift,
                                card.width, card.height, card.title, card.body, card.colorValue, imageName});
        titles[card.id] = card.title;
    }
    for (const IdeaMapConnection &c : board.connections)
        result.connections.emplace_back(titles[c.fromCardId], titles[c.toCardId], c.directed, c.label);
    for (const IdeaMapGroup &g : board.groups)
        result.groups.emplace_back(g.title, g.x - shift, g.y - shift, g.width, g.height, g.colorValue, g.collapsed);
    return result;
}

} // namespace

TEST_F(IdeaMapExchangeWriterTest, WritesTheGoldenFileByteForByte)
{
    const QByteArray bytes = exported();
    // Compared as std::string, so the whole content takes part, line breaks and indentation
    // included.
    EXPECT_EQ(bytes.toStdString(), std::string(kGolden));
}

TEST_F(IdeaMapExchangeWriterTest, ExportThenImportGivesTheSameBoardAndReusesTheImages)
{
    const QByteArray bytes = exported();
    // Taken before the import, so that it describes the source board alone.
    const auto original = comparable(board(boardId), db->listImages());
    const size_t imagesBefore = db->listImages().size();

    const auto analysis = service.analyze(bytes, db->listNodes(), db->listPlanningItems());
    // Four cards, two each of groups, connections and images, and two resolved references (the
    // chapter and Mira) with none unresolved.
    EXPECT_EQ(analysis, (IdeaMapImportAnalysis{QStringLiteral("Plot: Act 1"), 4, 2, 2, 2, 2, 0}));

    const auto result = service.importJson(bytes, IdeaMapImportMode::newBoard, db->listNodes(),
                                           db->listPlanningItems(), *db, boardId);
    EXPECT_NE(result.boardId, boardId);
    EXPECT_EQ(result.importedCards, 4);
    EXPECT_EQ(result.importedGroups, 2);
    const auto boards = db->listIdeaMapBoards();
    // Asserted rather than expected, because back() is read as the imported board from here on.
    // Its title equals that of the first board: an import does not make titles unique.
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards.back().title, QStringLiteral("Plot: Act 1"));

    // Same board, new ids; every image reused, none created. The card left
    // of the canvas (x = -40) brings the whole arrangement onto it, 40 to the
    // right.
    const StoredBoard imported = board(result.boardId);
    // Only x is adjusted. The smallest y on the board is 60, so nothing has to move down.
    ComparableBoard onCanvas = original;
    for (ComparableCard &card : onCanvas.cards)
        card.x += 40;
    // Element 1 of the group tuple is x.
    for (auto &group : onCanvas.groups)
        std::get<1>(group) += 40;
    EXPECT_EQ(comparable(imported, db->listImages()), onCanvas);
    EXPECT_EQ(db->listImages().size(), imagesBefore);
    // The source board's cards hold ids 1 to 4 in this new project, so a greater id proves that
    // new rows were written.
    for (const IdeaMapCard &card : imported.cards)
        EXPECT_GT(card.id, 4);

    // Exporting the imported board gives the same file apart from ids.
    std::map<qint64, BookImageAsset> images;
    for (const BookImageAsset &image : db->listImages())
        images.emplace(image.id, image);
    const QByteArray again = service.exportJson(boards.back(), imported.cards, imported.connections, imported.groups,
                                                images, db->listNodes(), db->listPlanningItems());
    // The second file cannot be compared with the first as text, since ids and x positions differ.
    // Its analysis must match in title and in all counts.
    const auto reread = service.analyze(again, db->listNodes(), db->listPlanningItems());
    EXPECT_EQ(reread, analysis);
}

TEST_F(IdeaMapExchangeWriterTest, ImportIntoAnotherProjectCreatesTheImagesOnceAndReusesThemAfterwards)
{
    const QByteArray bytes = exported();
    ProjectDatabase other(dir.filePath(QStringLiteral("other.zembra")));
    // Differs from the file's "Opening" in case and outer spaces, and must still count as the same
    // title.
    const qint64 otherNode = other.createNode(QStringLiteral("  OPENING "), BookNodeType::chapter);
    other.createNode(QStringLiteral("Filler"), BookNodeType::chapter);

    // The chapter resolves by its title (its id differs); Mira is unknown.
    const auto analysis = service.analyze(bytes, other.listNodes(), other.listPlanningItems());
    EXPECT_EQ(analysis.resolved, 1);
    EXPECT_EQ(analysis.unresolved, 1);

    // A new board needs no current one, so 0 is passed as the board id.
    const auto first = service.importJson(bytes, IdeaMapImportMode::newBoard, other.listNodes(),
                                          other.listPlanningItems(), other, 0);
    const auto images = other.listImages();
    ASSERT_EQ(images.size(), 2u);
    const auto cards = other.listIdeaMapCards(first.boardId);
    ASSERT_EQ(cards.size(), 4u);
    // Cards come back in file order, so index 1 is the file's card 2 and index 2 is Mira's card.
    EXPECT_EQ(cards[1].kind, IdeaMapCardKind::bookNode);
    EXPECT_EQ(cards[1].bookNodeId, otherNode);
    // The unknown reference costs the card its kind and its link, while title and image stay.
    EXPECT_EQ(cards[2].kind, IdeaMapCardKind::note);
    EXPECT_EQ(cards[2].planningItemId, std::nullopt);
    EXPECT_EQ(cards[2].title, QStringLiteral("Mira"));
    // Both cards name image 1 of the file, so they must share one stored image.
    EXPECT_EQ(cards[0].imageId, cards[3].imageId);
    ASSERT_TRUE(cards[2].imageId.has_value());
    const auto mapImage = other.getImage(*cards[2].imageId);
    ASSERT_TRUE(mapImage.has_value());
    EXPECT_EQ(mapImage->name, QStringLiteral("map.png"));
    EXPECT_EQ(mapImage->data, kBluePixels);
    EXPECT_EQ(mapImage->caption, QStringLiteral("Old map"));
    EXPECT_FALSE(mapImage->isCover);

    const auto second = service.importJson(bytes, IdeaMapImportMode::newBoard, other.listNodes(),
                                           other.listPlanningItems(), other, 0);
    // Name and bytes now match what the first import stored, so the count stays at 2.
    EXPECT_EQ(other.listImages().size(), 2u);
    EXPECT_EQ(other.listIdeaMapCards(second.boardId)[0].imageId, cards[0].imageId);
}
