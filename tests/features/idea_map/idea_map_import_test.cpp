// Importing an idea map file into a project: the three modes, the merge
// offset, reference resolution and the one-card-per-item rule, image reuse,
// and the all-or-nothing transaction.
#include "features/idea_map/idea_map_exchange_service.h"
#include "idea_map_test_project.h"

#include "data/util/errors.h"
#include "data/util/work_progress.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace zembra;
using namespace zembra::testing;
using Json = nlohmann::ordered_json;

namespace {

// Leaves out colour, image and reference keys, which the import has to accept as absent. The title
// follows from the id, so card 7 is "Card 7" and can be recognised after it has received a new id.
Json cardRecord(qint64 id, const char *kind, double x, double y)
{
    return Json{{"id", id}, {"kind", kind}, {"x", x}, {"y", y}, {"width", 232.0}, {"height", 132.0},
                {"title", "Card " + std::to_string(id)}, {"body", "Body"}};
}

// Carries neither thumbnail, type nor dimensions; a test that needs a thumbnail adds it to the
// returned record.
Json imageRecord(qint64 id, const char *name, const QByteArray &data)
{
    return Json{{"id", id}, {"name", name}, {"data", data.toBase64().toStdString()}};
}

// Assembles a complete file around the given records. Lists that are not passed become empty
// arrays, so all the top-level keys are present.
Json file(Json cards, Json groups = Json::array(), Json connections = Json::array(), Json images = Json::array())
{
    Json f = Json::object();
    f["format"] = "zembra-idea-map-v3";
    f["board"] = Json{{"title", "From file"}};
    f["groups"] = std::move(groups);
    f["cards"] = std::move(cards);
    f["connections"] = std::move(connections);
    f["images"] = std::move(images);
    return f;
}

// Every test goes through real bytes, so the service parses the text just as it would a file from
// disk.
QByteArray bytesOf(const Json &f)
{
    return QByteArray::fromStdString(f.dump(2));
}

// PNG bytes whose header is intact but whose pixels are cut off: the header
// check passes and only decoding finds the fault.
QByteArray truncatedPng()
{
    // The pixels vary on purpose. A plain picture would compress to so few bytes that cutting it
    // in half could reach the header.
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 4, (x * y) % 256, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The header stands at the front and survives; the rest of the pixel data and the end marker
    // are lost.
    return bytes.left(bytes.size() / 2);
}

// Starts each test with two cards, a connection and a group on the current board. After a merge
// the imported cards therefore begin at index 2 and the imported groups at index 1.
class IdeaMapImportTest : public IdeaMapProjectTest
{
protected:
    void SetUp() override
    {
        IdeaMapProjectTest::SetUp();
        boardId = db->createIdeaMapBoard(QStringLiteral("Current")).id;
        first = note(boardId, QStringLiteral("Existing"), 10, 10);
        second = note(boardId, QStringLiteral("Other"), 400, 10);
        db->createIdeaMapConnection(boardId, first, second, QStringLiteral("then"));
        db->createIdeaMapGroup(boardId, QStringLiteral("Frame"), 0, 0);
    }

    // Reads nodes and planning items anew on each call, so items a test has just created can be
    // resolved. The fixture's board is the target for merge and replace; with newBoard the content
    // goes to the board named in the result.
    IdeaMapImportResult runImport(const Json &f, IdeaMapImportMode mode)
    {
        return service.importJson(bytesOf(f), mode, db->listNodes(), db->listPlanningItems(), *db, boardId);
    }

    const IdeaMapExchangeService service{};
    qint64 boardId = 0;
    qint64 first = 0;
    qint64 second = 0;
};

} // namespace

TEST_F(IdeaMapImportTest, TheThreeModesPlaceTheContentWhereTheyShould)
{
    // The ids 7 and 8 only tie the records of the file together. The connection has to be
    // rewritten to whatever ids the two cards receive.
    const Json f = file(Json::array({cardRecord(7, "note", 100, 200), cardRecord(8, "note", 300, 200)}),
                        Json::array({Json{{"title", "Act"}, {"x", 50}, {"y", 60}, {"width", 700}, {"height", 300},
                                          {"collapsed", true}}}),
                        Json::array({Json{{"from", 7}, {"to", 8}, {"label", "next"}}}));
    const StoredBoard current = board(boardId);

    // A new board: the current one is untouched, content at the file's places.
    const auto created = runImport(f, IdeaMapImportMode::newBoard);
    EXPECT_NE(created.boardId, boardId);
    // Compares the complete board, so an import that touched any stored card, group or connection
    // of it would show.
    EXPECT_EQ(board(boardId), current);
    const StoredBoard fresh = board(created.boardId);
    ASSERT_EQ(fresh.cards.size(), 2u);
    EXPECT_EQ(fresh.cards[0].x, 100);
    EXPECT_EQ(fresh.cards[0].y, 200);
    EXPECT_EQ(fresh.cards[0].title, QStringLiteral("Card 7"));
    ASSERT_EQ(fresh.groups.size(), 1u);
    EXPECT_EQ(fresh.groups[0].x, 50);
    EXPECT_TRUE(fresh.groups[0].collapsed);
    ASSERT_EQ(fresh.connections.size(), 1u);
    // The file's 7 has become the id of the first new card.
    EXPECT_EQ(fresh.connections[0].fromCardId, fresh.cards[0].id);
    EXPECT_EQ(fresh.connections[0].label, QStringLiteral("next"));

    // Merge: added 64 right and 64 down, the existing content stays, the
    // board keeps its title.
    const auto merged = runImport(f, IdeaMapImportMode::merge);
    // The result names the target board, then 2 imported cards and 1 imported group; content that
    // was there before is not counted.
    EXPECT_EQ(merged, (IdeaMapImportResult{boardId, 2, 1}));
    const StoredBoard afterMerge = board(boardId);
    ASSERT_EQ(afterMerge.cards.size(), 4u);
    EXPECT_EQ(afterMerge.cards[0], current.cards[0]);
    // 100 + 64 = 164 and 200 + 64 = 264. Groups move by the same amount, 50 to 114 and 60 to 124,
    // so they still frame their cards.
    EXPECT_EQ(afterMerge.cards[2].x, 164);
    EXPECT_EQ(afterMerge.cards[2].y, 264);
    EXPECT_EQ(afterMerge.groups[1].x, 114);
    EXPECT_EQ(afterMerge.groups[1].y, 124);
    // One connection from SetUp and one from the file.
    EXPECT_EQ(afterMerge.connections.size(), 2u);
    // The file's own title, "From file", is dropped in a merge.
    EXPECT_EQ(db->listIdeaMapBoards().front().title, QStringLiteral("Current"));

    // Replace: only the file's content, at its own places.
    const auto replaced = runImport(f, IdeaMapImportMode::replace);
    // The board keeps its id although its content is exchanged: the four cards left by the merge
    // give way to the two of the file.
    EXPECT_EQ(replaced, (IdeaMapImportResult{boardId, 2, 1}));
    const StoredBoard afterReplace = board(boardId);
    ASSERT_EQ(afterReplace.cards.size(), 2u);
    // 100 and not 164, because the offset belongs to merging alone.
    EXPECT_EQ(afterReplace.cards[0].x, 100);
    EXPECT_EQ(afterReplace.groups.size(), 1u);
    EXPECT_EQ(afterReplace.connections.size(), 1u);
}

TEST_F(IdeaMapImportTest, ResolvesReferencesByIdAndTitleOrByAUniqueTitle)
{
    const qint64 opening = db->createNode(QStringLiteral("Opening"), BookNodeType::chapter);
    const qint64 twinA = db->createNode(QStringLiteral("Twin"), BookNodeType::chapter);
    // Equal to "Twin" once case and outer spaces are ignored. The different node type does not
    // tell the two apart, so the title is ambiguous.
    db->createNode(QStringLiteral("twin "), BookNodeType::scene);
    const qint64 trashed = db->createNode(QStringLiteral("Gone"), BookNodeType::chapter);
    // After this neither the id nor the title of the node may resolve.
    db->trashNode(trashed);
    const qint64 mira = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Mira"), std::nullopt);

    struct Case
    {
        const char *name;
        Json record;
        // Empty means that the reference must stay unresolved.
        std::optional<qint64> expected;
    };
    // Id and title are passed as Json, so a case can supply a number, a text or null.
    const auto reference = [](const char *kind, const char *idKey, Json id, Json title) {
        Json r = cardRecord(1, kind, 0, 0);
        r[idKey] = id;
        r["referenceTitle"] = title;
        return r;
    };
    // The id counts only together with a matching title. In the third case twinA exists but is not
    // called "Opening", so the title decides and leads to the chapter. In the last case Mira's id
    // comes with "Nobody", and neither way finds an item.
    const std::vector<Case> cases = {
        {"id and title", reference("bookNode", "bookNodeId", opening, " OPENING "), opening},
        {"title alone, another id", reference("bookNode", "bookNodeId", 999, "opening"), opening},
        {"id with another title, unique title", reference("bookNode", "bookNodeId", twinA, "Opening"), opening},
        {"two nodes bear the title", reference("bookNode", "bookNodeId", 999, "Twin"), std::nullopt},
        {"id of a trashed node", reference("bookNode", "bookNodeId", trashed, "Gone"), std::nullopt},
        {"no referenceTitle: the card's title",
         [&] {
             // With id and referenceTitle both null, only the card's own title is left to search
             // by.
             Json r = reference("bookNode", "bookNodeId", nullptr, nullptr);
             r["title"] = "Opening";
             return r;
         }(),
         opening},
        {"planning item by id", reference("planningItem", "planningItemId", mira, "Mira"), mira},
        {"planning item by name", reference("planningItem", "planningItemId", nullptr, "mira"), mira},
        {"unknown planning item", reference("planningItem", "planningItemId", mira, "Nobody"), std::nullopt},
    };
    // Each case imports into a new board. On a shared board the one-card-per-item rule would turn
    // the later cards for "Opening" into notes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json f = file(Json::array({c.record}));
        const auto analysis = service.analyze(bytesOf(f), db->listNodes(), db->listPlanningItems());
        // The file holds one card, so exactly one of the two counts is 1.
        EXPECT_EQ(analysis.resolved, c.expected ? 1 : 0);
        EXPECT_EQ(analysis.unresolved, c.expected ? 0 : 1);

        const auto result = runImport(f, IdeaMapImportMode::newBoard);
        const IdeaMapCard card = db->listIdeaMapCards(result.boardId).at(0);
        if (c.expected) {
            EXPECT_NE(card.kind, IdeaMapCardKind::note);
            // Kind decides which of the two id fields has to hold the expected item.
            EXPECT_EQ(card.kind == IdeaMapCardKind::bookNode ? card.bookNodeId : card.planningItemId, c.expected);
        } else {
            // An unresolved reference becomes a note with its own texts.
            EXPECT_EQ(card.kind, IdeaMapCardKind::note);
            EXPECT_EQ(card.bookNodeId, std::nullopt);
            EXPECT_EQ(card.planningItemId, std::nullopt);
            EXPECT_EQ(card.body, QStringLiteral("Body"));
        }
    }
}

TEST_F(IdeaMapImportTest, AnItemAlreadyOnTheBoardOrTwiceInTheFileBecomesANote)
{
    const qint64 opening = db->createNode(QStringLiteral("Opening"), BookNodeType::chapter);
    // The third card on the current board, next to the two from SetUp, and the one that already
    // occupies the chapter.
    db->createIdeaMapCard(boardId, IdeaMapCardKind::bookNode, QStringLiteral("Opening"), QString(), 0, 300, 232, 132,
                          opening);
    Json a = cardRecord(1, "bookNode", 0, 0);
    a["bookNodeId"] = opening;
    a["referenceTitle"] = "Opening";
    // A second card for the same chapter, different only in its id within the file.
    Json b = a;
    b["id"] = 2;
    const Json f = file(Json::array({a, b}));

    // The analysis does not apply the rule: both resolve.
    EXPECT_EQ(service.analyze(bytesOf(f), db->listNodes(), {}).resolved, 2);

    runImport(f, IdeaMapImportMode::merge);
    const auto merged = db->listIdeaMapCards(boardId);
    // Three cards were there and two are added, so the imported ones are at 3 and 4. Both lose
    // their reference, since the chapter is already taken on this board.
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[3].kind, IdeaMapCardKind::note);
    EXPECT_EQ(merged[4].kind, IdeaMapCardKind::note);

    // On an empty board the first card in file order takes the chapter and the second becomes a
    // note.
    const auto fresh = db->listIdeaMapCards(runImport(f, IdeaMapImportMode::newBoard).boardId);
    EXPECT_EQ(fresh[0].kind, IdeaMapCardKind::bookNode);
    EXPECT_EQ(fresh[0].bookNodeId, opening);
    EXPECT_EQ(fresh[1].kind, IdeaMapCardKind::note);

    // Replacing empties the board first, so the item is free again.
    const auto replaced = db->listIdeaMapCards(runImport(f, IdeaMapImportMode::replace).boardId);
    EXPECT_EQ(replaced[0].kind, IdeaMapCardKind::bookNode);
}

TEST_F(IdeaMapImportTest, ReusesAnImageOfTheSameTrimmedNameAndBytesOnly)
{
    // These bytes serve both as the stored image and as three of the four images in the file.
    const QByteArray red = pngBytes(3, 3, Qt::red);
    const qint64 existing = db->createImage(QStringLiteral("photo.png"), QStringLiteral("image/png"), red, red, 3, 3,
                                            std::nullopt, std::nullopt, std::nullopt);
    Json cards = Json::array();
    // One card for each image record, 1 to 4 pointing at 11 to 14, so that each card shows what
    // became of its image.
    for (int i = 1; i <= 4; ++i) {
        Json c = cardRecord(i, "note", 0, 0);
        c["imageId"] = 10 + i;
        cards.push_back(c);
    }
    const Json f = file(cards, Json::array(), Json::array(),
                        Json::array({imageRecord(11, "photo.png", red), imageRecord(12, "  photo.png ", red),
                                     imageRecord(13, "other.png", red),
                                     imageRecord(14, "photo.png", pngBytes(3, 3, Qt::green))}));
    const auto result = runImport(f, IdeaMapImportMode::newBoard);
    const auto imported = db->listIdeaMapCards(result.boardId);
    // Image 11 matches outright and 12 once its name is trimmed. Image 13 has the same bytes under
    // another name and 14 the same name with other bytes, so both are stored anew.
    EXPECT_EQ(imported[0].imageId, existing);
    EXPECT_EQ(imported[1].imageId, existing);
    EXPECT_NE(imported[2].imageId, existing);
    EXPECT_NE(imported[3].imageId, existing);
    // The existing image plus the two new ones.
    EXPECT_EQ(db->listImages().size(), 3u);
}

TEST_F(IdeaMapImportTest, AFailureAfterTheFirstWritesLeavesBoardsAndImagesExactlyAsBefore)
{
    // A new image is created first, then the second one fails to decode: by
    // then a board was created (new board) or emptied (replace).
    Json cards = Json::array({cardRecord(1, "note", 0, 0)});
    // No card uses image 2, and the import must still fail on it: images are read whether or not a
    // card shows them.
    cards[0]["imageId"] = 1;
    const Json f = file(cards, Json::array(), Json::array(),
                        Json::array({imageRecord(1, "fresh.png", pngBytes(2, 2, Qt::yellow)),
                                     imageRecord(2, "broken.png", truncatedPng())}));
    const QByteArray bytes = bytesOf(f);
    // The analysis accepts the file, so the fault comes to light only during the import itself.
    EXPECT_NO_THROW(service.analyze(bytes, {}, {}));

    const StoredIdeaMaps before = everything();
    for (const auto mode : {IdeaMapImportMode::newBoard, IdeaMapImportMode::merge, IdeaMapImportMode::replace}) {
        try {
            service.importJson(bytes, mode, {}, {}, *db, boardId);
            // Reached only if the import did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("An imported image cannot be read."));
        }
        // Checked inside the loop, so each mode is known to start from the same state as the one
        // before it.
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(IdeaMapImportTest, MergingIntoABoardThatIsGoneFailsWithoutWriting)
{
    const StoredIdeaMaps before = everything();
    try {
        // The file itself is valid; only the target is missing. That is why a StateError is
        // expected here and not a FormatError.
        service.importJson(bytesOf(file(Json::array({cardRecord(1, "note", 0, 0)}))), IdeaMapImportMode::merge, {},
                           {}, *db, boardId + 100);
        ADD_FAILURE() << "accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Idea map board does not exist."));
    }
    // The failed merge must not have created a board in place of the missing one.
    EXPECT_EQ(everything(), before);
}

TEST_F(IdeaMapImportTest, CardsAndGroupsAreBroughtOntoTheCanvasWithTheirSizesInBounds)
{
    // Taken from the service, so the expectation follows if the bound changes.
    const double far = IdeaMapExchangeService::kMaxImportedPosition;
    // The smallest x of the whole file. Together with the group at y = -50 it determines how far
    // everything is moved.
    Json stray = cardRecord(1, "note", -5000, 100);
    Json inside = cardRecord(2, "note", 200, 300);
    inside["width"] = 50.0;
    inside["height"] = 5000.0;
    Json away = cardRecord(3, "note", 900000, 40);
    Json big = cardRecord(4, "note", 0, 0);
    big["width"] = 900.0;
    big["height"] = 20.0;
    const Json f = file(Json::array({stray, inside, away, big}),
                        Json::array({Json{{"title", "Wide"}, {"x", -4800}, {"y", -50}, {"width", 10}, {"height", 5000}},
                                     Json{{"title", "Huge"}, {"x", 10}, {"y", 10}, {"width", 9000}, {"height", 1}}}));
    // Everything moves right by 5000 and down by 50 as a whole, so the
    // file's arrangement stays; what lies past the far bound stops there.
    const struct {
        IdeaMapImportMode mode;
        // Merging adds its 64 on top of the move onto the canvas.
        double offset;
    } modes[] = {{IdeaMapImportMode::newBoard, 0}, {IdeaMapImportMode::merge, 64}};
    for (const auto &m : modes) {
        SCOPED_TRACE(int(m.mode));
        const auto result = runImport(f, m.mode);
        StoredBoard stored = board(result.boardId);
        if (m.mode == IdeaMapImportMode::merge) {
            // Drops the two cards and the group from SetUp, leaving the imported ones at the same
            // indexes as on a new board.
            stored.cards.erase(stored.cards.begin(), stored.cards.begin() + 2);
            stored.groups.erase(stored.groups.begin());
        }
        ASSERT_EQ(stored.cards.size(), 4u);
        ASSERT_EQ(stored.groups.size(), 2u);
        const double o = m.offset;
        // Card 2 goes from 200, 300 to 5200, 350, and its size of 50 by 5000 is held to 148 by
        // 420. Card 4 is held to 560 by 88 from 900 by 20. Card 3 would land at 905000 and stops
        // at far; with a merge it is far as well, not far + 64, so the bound applies after the
        // offset.
        const struct {
            double x, y, width, height;
        } cards[] = {{o, 150 + o, 232, 132}, {5200 + o, 350 + o, 148, 420}, {far, 90 + o, 232, 132},
                     {5000 + o, 50 + o, 560, 88}};
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(stored.cards[i].x, cards[i].x);
            EXPECT_EQ(stored.cards[i].y, cards[i].y);
            EXPECT_EQ(stored.cards[i].width, cards[i].width);
            EXPECT_EQ(stored.cards[i].height, cards[i].height);
        }
        // -4800 + 5000 = 200, and -50 + 50 = 0. The sizes of groups have their own limits: 10 by
        // 5000 becomes 280 by 1000, and 9000 by 1 becomes 1400 by 160.
        EXPECT_EQ(stored.groups[0].x, 200 + o);
        EXPECT_EQ(stored.groups[0].y, o);
        EXPECT_EQ(stored.groups[0].width, 280);
        EXPECT_EQ(stored.groups[0].height, 1000);
        EXPECT_EQ(stored.groups[1].width, 1400);
        EXPECT_EQ(stored.groups[1].height, 160);
    }
}

TEST_F(IdeaMapImportTest, ThumbnailsMissingOrLargerThanTheLibrarysAreMadeFromThePicture)
{
    // At 4:3, a picture of 800 by 600 shrinks to 320 by 240 without distortion.
    const QByteArray picture = pngBytes(800, 600, Qt::darkGreen);
    const QByteArray small = pngBytes(100, 75, Qt::blue);
    const struct {
        // Also used as the image name. The picture is the same in every case, so a repeated name
        // would reuse the image of an earlier case, along with its thumbnail.
        const char *name;
        std::optional<QByteArray> thumbnail;
        QSize expected;
        bool kept;
    } cases[] = {
        {"none", std::nullopt, {320, 240}, false},
        {"too large", pngBytes(400, 300, Qt::blue), {320, 240}, false},
        {"the picture itself", picture, {320, 240}, false},
        {"small enough", small, {100, 75}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json image = imageRecord(1, c.name, picture);
        // Without a value the key is left out entirely instead of being written as null.
        if (c.thumbnail)
            image["thumbnail"] = c.thumbnail->toBase64().toStdString();
        Json card = cardRecord(1, "note", 10, 10);
        card["imageId"] = 1;
        const auto result = runImport(file(Json::array({card}), Json::array(), Json::array(), Json::array({image})),
                                      IdeaMapImportMode::newBoard);
        const qint64 imageId = *board(result.boardId).cards.at(0).imageId;
        // Finds the image that the imported card points to, since the library also holds those of
        // the earlier cases.
        for (const BookImageAsset &stored : db->listImages()) {
            if (stored.id != imageId)
                continue;
            EXPECT_EQ(stored.data, picture);
            EXPECT_EQ(QImage::fromData(stored.thumbnail).size(), c.expected);
            if (c.kept) {
                // A thumbnail that fits is stored byte for byte, not encoded again.
                EXPECT_EQ(stored.thumbnail, small);
            }
        }
    }
}

TEST_F(IdeaMapImportTest, PreparingTellsItsProgressAndAStopLeavesItUnfinished)
{
    Json images = Json::array();
    for (int i = 1; i <= 4; ++i)
        images.push_back(imageRecord(i, "p", pngBytes(40 + i, 30, Qt::red)));
    const QByteArray bytes = bytesOf(file(Json::array(), Json::array(), Json::array(), images));
    std::vector<double> shares;
    // The first callback receives the share done so far, the second is asked whether to stop.
    const WorkProgress watched([&](double share) { shares.push_back(share); }, [] { return false; });
    const IdeaMapPreparedFile prepared = service.prepare(bytes, watched);
    // A prepared file can be analysed without handing over the bytes again.
    EXPECT_EQ(service.analyze(prepared, {}, {}).images, 4);
    ASSERT_FALSE(shares.empty());
    // The shares may repeat but never go back, and the last one must be the full 1.0.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
    // Asks to stop from the start, so prepare has to throw instead of returning a partly prepared
    // file.
    const WorkProgress stopped([](double) {}, [] { return true; });
    EXPECT_THROW(service.prepare(bytes, stopped), WorkStopped);
}

// A card text of megabytes reaches the project exactly as the file holds it:
// escapes, quotes and brackets inside it, characters of every width, and a
// backslash at its very end.
TEST_F(IdeaMapImportTest, ALongCardTextIsStoredExactlyAsTheFileHoldsIt)
{
    // The placeholder becomes 70 opening brackets without a closing one; inside a text they must
    // not count as nesting. The characters take from one to four bytes in UTF-8.
    const QString piece = QStringLiteral("Said \"{[%1\" \\ \u0441\u043c\u043e\u0442\u0440\u0438\u0442\u0435\u043b\u044c "
                                         "\U0001F30A\ttab\nline ")
                              .arg(QString(70, u'['));
    // The zero character must not end the text early. The final backslash is escaped in the file
    // and stands right before the closing quote, where a wrong reading would run on into the next
    // key.
    const QString body = piece.repeated(20'000) + QChar(0) + QStringLiteral("end\\");
    const QString title = QStringLiteral("\u041c\u0430\u044f\u043a \"quoted\" \\");
    Json card = cardRecord(1, "note", 40, 50);
    card["title"] = title.toStdString();
    card["body"] = body.toStdString();
    Json emptyCard = cardRecord(2, "note", 400, 50);
    // A null body has to arrive as an empty text.
    emptyCard["body"] = Json(nullptr);
    // Makes sure the file really exceeds 2 MiB, should the piece or its repeat count be changed.
    ASSERT_GT(bytesOf(file(Json::array({card, emptyCard}))).size(), 2 * 1024 * 1024);

    const IdeaMapImportResult result = runImport(file(Json::array({card, emptyCard})), IdeaMapImportMode::newBoard);
    const std::vector<IdeaMapCard> cards = db->listIdeaMapCards(result.boardId);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].title, title);
    // Compared inside EXPECT_TRUE, so a failure does not print both texts in full.
    EXPECT_TRUE(cards[0].body == body) << "the text differs";
    // The card behind the long text must be read correctly too, which shows that the reader found
    // the true end of that text.
    EXPECT_EQ(cards[1].title, QStringLiteral("Card 2"));
    EXPECT_EQ(cards[1].body, QString());
}
