// Reading idea map files: the first failure wins with its fixed message, the
// defaults of missing values, and hostile files that must be refused with a
// clear message while the project stays exactly as it was.
#include "features/idea_map/idea_map_exchange_service.h"
#include "features/media/book_image_processor.h"
#include "idea_map_test_project.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <nlohmann/json.hpp>
#include <QImage>
#include <functional>
#include <optional>
#include <vector>

using namespace zembra;
using namespace zembra::testing;
using Json = nlohmann::ordered_json;

namespace {

// Gives the images of the valid file real picture bytes: the reader decodes what the Base64 holds,
// so a made-up string would be refused as unreadable. The picture is 2 x 2 pixels, which a later
// test sets against the stored size of 1 x 1.
std::string pngBase64()
{
    return pngBytes(2, 2, Qt::red).toBase64().toStdString();
}

// The bitwise CRC-32 that PNG chunks carry: the register starts with every bit set, takes in each
// byte from its lowest bit, and is complemented at the end. A table would be faster, but the one
// input here is 17 bytes long.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: 0x86 would otherwise widen to 0xFFFFFF86 and flip
        // the upper 24 bits of the register too.
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in exactly when the bit shifted out was 1, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file whose header announces 100,000 x 100,000 pixels; nothing may
// try to decode it.
std::string hugePngHeader()
{
    // Starts from a real 1 x 1 picture, so that the signature and the remaining chunks stay well
    // formed and the announced size is the one thing out of the ordinary.
    QByteArray png = pngBytes(1, 1, Qt::red);
    // IHDR: width and height at bytes 16 to 23, big-endian; its CRC over the
    // type and data (bytes 12 to 28) follows at 29.
    const char size[] = {0x00, 0x01, char(0x86), char(0xA0)};
    // The four bytes read 0x000186A0, which is 100,000. The length is passed explicitly because
    // the first byte is zero and would end a C string at once.
    png.replace(16, 4, size, 4);
    png.replace(20, 4, size, 4);
    // Must come after both sizes are written: the sum covers the four type bytes and the 13 data
    // bytes, 12 + 17 = 29 being where the old CRC starts. With a stale CRC a decoder could reject
    // the header as damaged, and the case would no longer reach the check of the size.
    const quint32 crc = crc32(png.mid(12, 17));
    const char crcBytes[] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.replace(29, 4, crcBytes, 4);
    return png.toBase64().toStdString();
}

// Holds just the values a card cannot do without. Kind, title, body, colour and image are left
// out, so a test that doesn't set them sees the reader's defaults.
Json card(qint64 id)
{
    return Json{{"id", id}, {"x", 10.0}, {"y", 20.0}, {"width", 232.0}, {"height", 132.0}};
}

// A small valid file: one group, two cards, one connection, one image.
Json validFile()
{
    Json file = Json::object();
    file["format"] = "zembra-idea-map-v3";
    file["board"] = Json{{"title", "Board"}};
    // The groups stand before the connections in the written text, since ordered_json keeps the
    // order of insertion. The reader nevertheless checks connections first, which one of the
    // refusals relies on.
    file["groups"] = Json::array({Json{{"title", "G"}, {"x", 0}, {"y", 0}, {"width", 620}, {"height", 420}}});
    file["cards"] = Json::array({card(1), card(2)});
    file["connections"] = Json::array({Json{{"from", 1}, {"to", 2}}});
    // No card refers to image 5 here; a test that wants the picture attached sets a card's imageId
    // to 5 itself.
    file["images"] = Json::array({Json{{"id", 5}, {"data", pngBase64()}}});
    return file;
}

// With its default settings dump() throws on ill-formed UTF-8 and writes NaN as null, so files
// with such content can't be made this way and are spelled out as raw text instead.
QByteArray bytesOf(const Json &file)
{
    return QByteArray::fromStdString(file.dump());
}

// Each call edits a fresh copy of the valid file, so a case carries just the defects its own edit
// puts in, and no edit leaks into the next case.
QByteArray edited(const std::function<void(Json &)> &edit)
{
    Json file = validFile();
    edit(file);
    return bytesOf(file);
}

// A failing case: the bytes and the message ("" when only the kind of error
// is fixed, as for a value of the wrong JSON type in a text field).
struct Refusal
{
    // Shown through SCOPED_TRACE when a case fails, as all cases run within one test.
    const char *name;
    QByteArray bytes;
    QString message;
};

// Opens and closes the same number of arrays under a key the format doesn't use, so the text is
// valid JSON and its depth alone is at fault. A depth of 3 gives "x":[[[]]].
QByteArray deepNesting(int depth)
{
    QByteArray text = "{\"format\":\"zembra-idea-map-v3\",\"board\":{},\"x\":";
    text += QByteArray(depth, '[');
    text += QByteArray(depth, ']');
    text += "}";
    return text;
}

// Every card is complete and has its own id, from 0 to count - 1, so neither a missing field nor a
// duplicate id can fail before the limit on the number of cards does.
QByteArray manyCards(int count)
{
    QByteArray text = "{\"format\":\"zembra-idea-map-v3\",\"board\":{},\"cards\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += "{\"id\":" + QByteArray::number(i) + ",\"x\":0,\"y\":0,\"width\":1,\"height\":1}";
    }
    text += "]}";
    return text;
}

// The keys k0, k1 and so on are all different, so no member replaces another; together with format
// and board the object has count + 2 members.
QByteArray manyMembers(int count)
{
    QByteArray text = "{\"format\":\"zembra-idea-map-v3\",\"board\":{}";
    for (int i = 0; i < count; ++i)
        text += ",\"k" + QByteArray::number(i) + "\":0";
    text += "}";
    return text;
}

// Each comma of the filler becomes ",0" behind the first zero, so the array holds count + 1
// numbers: a count of 3 gives [0,0,0,0]. It stays flat, which keeps the depth limit out of play.
QByteArray manyValues(int count)
{
    QByteArray text = "{\"format\":\"zembra-idea-map-v3\",\"board\":{},\"x\":[0";
    text += QByteArray(count, ',').replace(",", ",0");
    text += "]}";
    return text;
}

std::vector<Refusal> refusals()
{
    // A JSON pointer replaces a value that exists and adds a member that doesn't, so the same
    // helper breaks "/cards/0/x" and introduces "/cards/0/kind", which the valid file lacks.
    const auto set = [](const char *path, Json value) {
        return edited([path, value](Json &file) { file[Json::json_pointer(path)] = value; });
    };
    // Removes the key from the first entry of the list; the others stay complete, so the message
    // can only come from that entry.
    const auto drop = [](const char *list, const char *key) {
        return edited([list, key](Json &file) { file[list][0].erase(key); });
    };
    // These endings are QStrings so that "card.id" + notInteger builds a QString; two plain
    // literals could not be added.
    const QString notInteger = QStringLiteral(" must be an integer.");
    const QString notFinite = QStringLiteral(" must be a finite number.");
    const QString notPositive = QStringLiteral(" must be positive.");
    const QString outOfRange = QStringLiteral(" must be between -1000000 and 1000000.");
    const QString invalidObject = QStringLiteral("Invalid idea map object.");

    // Byte positions count from 1. The cut-off text has 11 bytes, so its error lies at 12, one
    // past the end; NaN is reported at its first letter, byte 52; and for the ill-formed title it
    // is byte 55, the 0x28 that cannot continue the 0xC3 before it.
    return {
        // The top level and the board.
        {"array at the top", "[1, 2]", QStringLiteral("Idea map JSON must contain an object.")},
        {"malformed JSON", "{\"format\": ", QStringLiteral("Idea map JSON is malformed near byte 12.")},
        {"NaN literal", "{\"format\": \"zembra-idea-map-v3\", \"board\": {}, \"x\": NaN}",
         QStringLiteral("Idea map JSON is malformed near byte 52.")},
        {"ill-formed UTF-8", "{\"format\": \"zembra-idea-map-v3\", \"board\": {\"title\": \"\xC3\x28\"}}",
         QStringLiteral("Idea map JSON is malformed near byte 55.")},
        {"number overflow", "{\"format\": \"zembra-idea-map-v3\", \"board\": {}, \"x\": 1e400}",
         QStringLiteral("Idea map JSON holds a number out of range.")},
        {"format missing", edited([](Json &f) { f.erase("format"); }), QStringLiteral("Unsupported idea map format.")},
        {"format v1", set("/format", "zembra-idea-map-v1"), QStringLiteral("Unsupported idea map format.")},
        {"format not text", set("/format", 3), QString()},
        {"board missing", edited([](Json &f) { f.erase("board"); }), invalidObject},
        {"board an array", set("/board", Json::array()), invalidObject},
        {"board title not text", set("/board/title", true), QString()},

        // Cards, field by field.
        {"card not an object", set("/cards/0", 3), invalidObject},
        {"card.id missing", drop("cards", "id"), "card.id" + notInteger},
        {"card.id text", set("/cards/0/id", "1"), "card.id" + notInteger},
        {"card.id fraction", set("/cards/0/id", 1.5), "card.id" + notInteger},
        {"card.id 2^63", set("/cards/0/id", 9223372036854775808ull), "card.id" + notInteger},
        {"card.id real past 2^53", set("/cards/0/id", 1e17), "card.id" + notInteger},
        {"card.kind not text", set("/cards/0/kind", 1), QString()},
        {"card.referenceTitle not text", set("/cards/0/referenceTitle", Json::array()), QString()},
        {"card.x text", set("/cards/0/x", "10"), "card.x" + notFinite},
        {"card.x missing", drop("cards", "x"), "card.x" + notFinite},
        {"card.y null", set("/cards/0/y", nullptr), "card.y" + notFinite},
        {"card.x 1e308", set("/cards/0/x", 1e308), "card.x" + outOfRange},
        {"card.y -1e7", set("/cards/0/y", -1e7), "card.y" + outOfRange},
        {"card.width zero", set("/cards/0/width", 0), "card.width" + notPositive},
        {"card.height negative", set("/cards/0/height", -4.5), "card.height" + notPositive},
        {"card.width huge", set("/cards/0/width", 2e6), "card.width" + outOfRange},
        {"card.title not text", set("/cards/0/title", 7), QString()},
        {"card.body not text", set("/cards/0/body", Json::object()), QString()},
        {"duplicate card ids", set("/cards/1/id", 1), QStringLiteral("Idea map card IDs must be unique.")},
        // Every card is read before the ids are compared.
        {"bad field after a duplicate id",
         edited([](Json &f) {
             f["cards"].push_back(card(1));
             f["cards"].push_back(card(9));
             // The list now holds the ids 1, 2, 1, 9, and the bad x belongs to the last card. A
             // reader that compared ids while reading would stop at the third card with the
             // message about unique ids.
             f["cards"][3]["x"] = "left";
         }),
         "card.x" + notFinite},

        // Connections, then groups, then images.
        {"connection not an object", set("/connections/0", "1-2"), invalidObject},
        {"connection.from text", set("/connections/0/from", "1"), "connection.from" + notInteger},
        {"connection.to missing", drop("connections", "to"), "connection.to" + notInteger},
        {"connection.directed not a flag", set("/connections/0/directed", "yes"), QString()},
        {"connection.label not text", set("/connections/0/label", 1), QString()},
        {"connections before groups",
         edited([](Json &f) {
             // Both lists are broken at once, and the expected message names the connection
             // although the groups come earlier in the text: the order of the reader's checks
             // decides, not the order in the file.
             f["connections"][0]["to"] = 2.5;
             f["groups"][0]["x"] = "bad";
         }),
         "connection.to" + notInteger},
        {"group not an object", set("/groups/0", Json::array()), invalidObject},
        {"group.x null", set("/groups/0/x", nullptr), "group.x" + notFinite},
        {"group.y text", set("/groups/0/y", "0"), "group.y" + notFinite},
        {"group.width zero", set("/groups/0/width", 0), "group.width" + notPositive},
        {"group.height negative", set("/groups/0/height", -1), "group.height" + notPositive},
        {"group.title not text", set("/groups/0/title", 5), QString()},
        {"group.collapsed not a flag", set("/groups/0/collapsed", "no"), QString()},
        {"image not an object", set("/images/0", 5), invalidObject},
        {"image data missing, id missing too",
         edited([](Json &f) { f["images"][0] = Json::object(); }), QStringLiteral("An imported image is empty.")},
        {"image data empty", set("/images/0/data", ""), QStringLiteral("An imported image is empty.")},
        {"image data not text", set("/images/0/data", 12), QString()},
        {"image data broken Base64", set("/images/0/data", "iVBO!!!="),
         QStringLiteral("An imported image is not valid Base64.")},
        {"image data without padding", set("/images/0/data", "iVBORw"),
         QStringLiteral("An imported image is not valid Base64.")},
        {"image data with a line break", set("/images/0/data", "iVBO\nRw=="),
         QStringLiteral("An imported image is not valid Base64.")},
        {"image data not an image", set("/images/0/data", "aGVsbG8gd29ybGQ="),
         QStringLiteral("An imported image cannot be read.")},
        {"image data an SVG drawing",
         set("/images/0/data", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>")
                                   .toBase64()
                                   .toStdString()),
         QStringLiteral("An imported image cannot be read.")},
        {"image data claiming 100,000 x 100,000 pixels", set("/images/0/data", hugePngHeader()),
         QStringLiteral("An imported image is too large.")},
        {"image.id missing", drop("images", "id"), "image.id" + notInteger},
        {"image thumbnail broken", set("/images/0/thumbnail", "@@@@"),
         QStringLiteral("An imported thumbnail is not valid Base64.")},

        // Size and shape limits.
        {"nested too deeply", deepNesting(100000), QStringLiteral("Idea map JSON is nested too deeply.")},
        {"100,000 cards", manyCards(100000), QStringLiteral("An idea map file may hold at most 10000 cards.")},
        {"an object with 100,000 keys", manyMembers(100000),
         QStringLiteral("Idea map JSON holds an object with too many members.")},
        {"five million values", manyValues(5000000), QStringLiteral("Idea map JSON holds too many values.")},
    };
}

// Every test starts from a project that already has a board with content, so that an import which
// is refused has something it could damage and one that succeeds has something to be told apart
// from.
class IdeaMapExchangeReaderTest : public IdeaMapProjectTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, as the lines below already use db.
        IdeaMapProjectTest::SetUp();
        boardId = db->createIdeaMapBoard(QStringLiteral("Current")).id;
        // Two cards, a connection, a group and a picture put something of each kind into the
        // project, so that the comparison of before and after can notice a partial merge or
        // replacement in any of them.
        const qint64 a = note(boardId, QStringLiteral("A"), 0, 0);
        const qint64 b = note(boardId, QStringLiteral("B"), 300, 0);
        db->createIdeaMapConnection(boardId, a, b, QStringLiteral("then"));
        db->createIdeaMapGroup(boardId, QStringLiteral("Frame"), 0, 0);
        db->createImage(QStringLiteral("kept.png"), QStringLiteral("image/png"), pngBytes(1, 1, Qt::blue),
                        pngBytes(1, 1, Qt::blue), 1, 1, std::nullopt, std::nullopt, std::nullopt);
    }

    // The analysis and the import in every mode fail with the message, and
    // the project is left exactly as it was.
    void expectRefused(const QByteArray &bytes, const QString &message, const IdeaMapExchangeService *bounded = nullptr)
    {
        // Without a reader of its own a case uses the fixture's service with the default bound;
        // the size test passes a smaller one to keep its file at about 1 MiB.
        const IdeaMapExchangeService &reader = bounded ? *bounded : service;
        // Taken once before all four calls and compared once after them, so a change left behind
        // by any of the import modes shows.
        const StoredIdeaMaps before = everything();
        // Another kind of exception than FormatError is not caught here and fails the test, so a
        // JSON library error that escapes the reader doesn't count as a refusal.
        const auto check = [&](const std::function<void()> &call) {
            try {
                call();
                ADD_FAILURE() << "accepted";
            } catch (const FormatError &error) {
                // An empty message means that just the kind of error is fixed, as for a number
                // where a text belongs.
                if (!message.isEmpty()) {
                    EXPECT_EQ(error.message().toStdString(), message.toStdString());
                }
            }
        };
        check([&] { reader.analyze(bytes, {}, {}); });
        // The board passed along is the existing one with content, the board that merge and
        // replace would write to.
        for (const auto mode : {IdeaMapImportMode::newBoard, IdeaMapImportMode::merge, IdeaMapImportMode::replace})
            check([&] { reader.importJson(bytes, mode, {}, {}, *db, boardId); });
        EXPECT_EQ(everything(), before);
    }

    IdeaMapImportAnalysis analyze(const std::function<void(Json &)> &edit)
    {
        return service.analyze(edited(edit), {}, {});
    }

    // Imports into a new board, so the returned list holds the file's cards without A and B of the
    // fixture's board.
    std::vector<IdeaMapCard> importedCards(const std::function<void(Json &)> &edit)
    {
        const auto result = service.importJson(edited(edit), IdeaMapImportMode::newBoard, {}, {}, *db, boardId);
        return db->listIdeaMapCards(result.boardId);
    }

    const IdeaMapExchangeService service{};
    qint64 boardId = 0;
};

} // namespace

TEST_F(IdeaMapExchangeReaderTest, RefusesEveryBadFileWithItsMessageAndChangesNothing)
{
    // The valid file itself passes, so each case fails for its own reason.
    EXPECT_NO_THROW(service.analyze(bytesOf(validFile()), {}, {}));
    // The cases share one project. That works because each must leave it untouched, so the next
    // one finds the same starting state.
    for (const Refusal &refusal : refusals()) {
        SCOPED_TRACE(refusal.name);
        expectRefused(refusal.bytes, refusal.message);
    }
}

TEST_F(IdeaMapExchangeReaderTest, RefusesAFileLargerThanTheCapBeforeReadingIt)
{
    // A string value one byte past the bound inside an otherwise valid file,
    // with a reader bounded at 1 MiB (the real bound is 256 MiB).
    const IdeaMapExchangeService bounded(1024 * 1024);
    QByteArray huge = "{\"format\":\"zembra-idea-map-v3\",\"board\":{\"title\":\"";
    // The text so far has 49 bytes and the closing quote and braces add 3. For 1,048,576 bytes the
    // filler is 1,048,576 - 49 - 3 + 1 = 1,048,525 letters, and the whole file comes to 1,048,577.
    huge += QByteArray(bounded.maxFileBytes() - huge.size() - 3 + 1, 'a');
    huge += "\"}}";
    // Stops the test if the prefix or the ending is edited without the sum above, since a file
    // within the bound would test nothing here.
    ASSERT_EQ(huge.size(), bounded.maxFileBytes() + 1);
    expectRefused(huge, QStringLiteral("The idea map file is too large."), &bounded);
}

TEST_F(IdeaMapExchangeReaderTest, ReadsBothFormatsAndTheBoardTitleWithItsDefaults)
{
    struct Case
    {
        Json format;
        Json title;
        QString expected;
    };
    // The title is trimmed before it is judged empty, and the no-break space U+00A0 counts as
    // whitespace, so the last case falls back to the default title just as null does.
    const std::vector<Case> cases = {
        {"zembra-idea-map-v3", "  Plot  ", QStringLiteral("Plot")},
        {"zembra-idea-map-v2", "Plot", QStringLiteral("Plot")},
        {"zembra-idea-map-v3", nullptr, QStringLiteral("Imported idea map")},
        {"zembra-idea-map-v3", " \t\u00A0", QStringLiteral("Imported idea map")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const auto analysis = analyze([&](Json &f) {
            f["format"] = c.format;
            f["board"]["title"] = c.title;
        });
        EXPECT_EQ(analysis.title, c.expected);
        EXPECT_EQ(analysis.cards, 2);
    }
    // A missing key is a case of its own beside the null above; both give the default title.
    EXPECT_EQ(analyze([](Json &f) { f["board"].erase("title"); }).title, QStringLiteral("Imported idea map"));
}

TEST_F(IdeaMapExchangeReaderTest, TakesTheDefaultsOfMissingOrUnusableValues)
{
    const auto cards = importedCards([](Json &f) {
        f["cards"] = Json::array();
        Json bare = card(1);
        f["cards"].push_back(bare);
        for (const Json &kind : {Json("chapter"), Json("Note"), Json(nullptr)}) {
            // The list grows by one each time, so the size plus one gives the ids 2, 3 and 4 after
            // the bare card 1.
            Json other = card(static_cast<qint64>(f["cards"].size()) + 1);
            other["kind"] = kind;
            f["cards"].push_back(other);
        }
        // The colour has to be a whole number of at most 32 bits: 1.5 and 4294967296, which is
        // 2^32, fall back to the default, while 4294967295 is the largest value that is kept.
        f["cards"][1]["colorValue"] = 1.5;
        f["cards"][2]["colorValue"] = 4294967296;
        f["cards"][3]["colorValue"] = 4294967295;
        // A real number without a fraction is taken as an integer, so 10.0 reads as id 10, whereas
        // 1.5 is among the refusals.
        f["cards"][0]["id"] = 10.0;
        f["cards"][0]["title"] = nullptr;
        f["connections"] = Json::array();
    });
    ASSERT_EQ(cards.size(), 4u);
    for (const IdeaMapCard &c : cards) {
        EXPECT_EQ(c.kind, IdeaMapCardKind::note);
        EXPECT_EQ(c.title, QString());
        EXPECT_EQ(c.body, QString());
    }
    EXPECT_EQ(cards[0].colorValue, kDefaultIdeaMapCardColor);
    EXPECT_EQ(cards[1].colorValue, kDefaultIdeaMapCardColor);
    EXPECT_EQ(cards[2].colorValue, kDefaultIdeaMapCardColor);
    EXPECT_EQ(cards[3].colorValue, 4294967295);

    // Lists of another JSON type are empty lists, not failures.
    const auto analysis = analyze([](Json &f) {
        // An object in place of the list gives no cards, even though it has an id like a card.
        f["cards"] = Json::object({{"id", 1}});
        f["groups"] = "none";
        f.erase("images");
    });
    // The file's connection from 1 to 2 is still there but counts as none, because neither of its
    // ends is among the cards any more.
    EXPECT_EQ(analysis, (IdeaMapImportAnalysis{QStringLiteral("Board"), 0, 0, 0, 0, 0, 0}));
}

TEST_F(IdeaMapExchangeReaderTest, GroupsAndImagesTakeTheirDefaults)
{
    const auto result = service.importJson(edited([](Json &f) {
                                               // The copy is made before the first group is edited,
                                               // so the second starts with the title "G" and each
                                               // then loses its title in a different way: one
                                               // blank, one missing.
                                               f["groups"].push_back(f["groups"][0]);
                                               f["groups"][0]["title"] = "   ";
                                               f["groups"][1].erase("title");
                                               f["groups"][1]["collapsed"] = true;
                                               // A negative colour is out of range like one past 32
                                               // bits, and gives the default colour for groups.
                                               f["groups"][1]["colorValue"] = -1;
                                               // Ties the picture to the first card, which is how
                                               // the test finds the stored image again below.
                                               f["cards"][0]["imageId"] = 5;
                                           }),
                                           IdeaMapImportMode::newBoard, {}, {}, *db, boardId);
    const auto groups = db->listIdeaMapGroups(result.boardId);
    ASSERT_EQ(groups.size(), 2u);
    // A blank title reads like a missing one.
    EXPECT_EQ(groups[0].title, QStringLiteral("Group"));
    EXPECT_FALSE(groups[0].collapsed);
    EXPECT_EQ(groups[1].title, QStringLiteral("Group"));
    EXPECT_TRUE(groups[1].collapsed);
    EXPECT_EQ(groups[1].colorValue, kDefaultIdeaMapGroupColor);

    const auto cards = db->listIdeaMapCards(result.boardId);
    ASSERT_TRUE(cards[0].imageId.has_value());
    const auto image = db->getImage(*cards[0].imageId);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->name, QStringLiteral("image.png"));
    EXPECT_EQ(image->mimeType, QStringLiteral("image/png"));
    // A missing thumbnail is made from the picture, as the media library's.
    EXPECT_EQ(image->thumbnail, BookImageProcessor::thumbnailOf(QImage::fromData(image->data)));
    // The picture itself is 2 x 2, but the file states neither width nor height. The stored size
    // is then the default of 1, not one measured from the picture.
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->altText, std::nullopt);
}

TEST_F(IdeaMapExchangeReaderTest, KeepsOnlyConnectionsTheImportWillCreate)
{
    // Every connection gets the same id 1, so the outcome shows that ids play no part in telling
    // duplicates: ends, direction and trimmed label do.
    const auto connection = [](Json from, Json to, Json directed, Json label) {
        return Json{{"id", 1}, {"from", from}, {"to", to}, {"directed", directed}, {"label", label}};
    };
    const auto analysis = analyze([&](Json &f) {
        f["cards"].push_back(card(3));
        f["connections"] = Json::array({
            connection(1, 2, true, "a"),
            connection(1, 2, true, " a "),        // same after trimming: skipped
            connection(2, 1, true, "a"),          // the other direction: kept
            connection(1, 3, false, ""),
            connection(3, 1, false, nullptr),     // same undirected pair: skipped
            connection(1, 3, true, ""),           // directed beside undirected: kept
            connection(2, 2, true, ""),           // to itself: skipped
            connection(1, 99, true, ""),          // unknown end: skipped
            connection(2.0, 3, nullptr, "b"),     // 2.0 is card 2
        });
    });
    // Nine connections are listed and four skipped: the repeated label, the reversed undirected
    // pair, the one from a card to itself and the one to the unknown card 99.
    EXPECT_EQ(analysis.connections, 5);

    const auto result = service.importJson(edited([&](Json &f) {
                                               f["cards"].push_back(card(3));
                                               f["connections"] = Json::array({connection(1, 2, true, "a"),
                                                                               connection(1, 2, true, " a ")});
                                           }),
                                           IdeaMapImportMode::newBoard, {}, {}, *db, boardId);
    // The import must agree with what the analysis counts: of the two connections that differ in
    // blanks around the label, one is stored.
    EXPECT_EQ(db->listIdeaMapConnections(result.boardId).size(), 1u);
}

// Long strings are decoded apart from the JSON parser, and must read exactly
// as the parser reads them: every escape, surrogate pairs, characters of
// every width up to the closing quote, and, for anything ill-formed or
// unterminated, the parser's own error at the parser's own byte. The parser
// itself, reading the same bytes, tells what each case should give.
TEST_F(IdeaMapExchangeReaderTest, LongStringsReadAsTheJsonParserReadsThem)
{
    // Text around each case, long enough to be taken apart from the parser.
    const QByteArray before = QStringLiteral("\u0421\u0442\u0430\u0440\u044b\u0439 keeper ").toUtf8().repeated(400);
    const QByteArray after = QByteArray("and the ferry ").repeated(400);
    const QByteArray head = "{\"format\":\"zembra-idea-map-v3\",\"board\":{\"title\":\"";
    // The case sits in the middle of one long title, with 8,000 bytes before it and 5,600 after,
    // so a decoder has to carry on correctly past it and not merely reach it.
    const auto titled = [&](const QByteArray &inner) { return head + before + inner + after + "\"}}"; };

    struct Case
    {
        const char *name;
        QByteArray bytes;
        // Fixed when the parser accepts the bytes but the reader must not.
        QString message = {};
    };
    // The raw literals put the backslashes into the file as they stand, for the reader to decode.
    // In the case cut by the closing quote, 0xE2 announces three bytes and just two are there; a
    // decoder that skipped ahead by the announced length would swallow the quote as the third.
    const std::vector<Case> cases = {
        {"every escape", titled(R"(\" \\ \/ \b \f \n \r \t \u00e9 \u0000 \u20AC \u20ac)")},
        {"surrogate pairs", titled(R"(\ud83c\udf0a \uD83C\uDF0A)")},
        {"a lone high surrogate", titled(R"(\ud83c x)")},
        {"a high surrogate before another escape", titled(R"(\ud83c\u0041)")},
        {"a lone low surrogate", titled(R"(\udf0a)")},
        {"an unknown escape", titled(R"(\x)")},
        {"a short \\u escape", titled(R"(\u12 )")},
        {"a raw control character", titled("\x01")},
        {"ill-formed UTF-8", titled("\xC3\x28")},
        {"an overlong form", titled("\xC0\xAF")},
        {"a surrogate in UTF-8", titled("\xED\xA0\x80")},
        {"past U+10FFFF", titled("\xF4\x90\x80\x80")},
        {"a four-byte character", titled("\xF0\x9F\x8C\x8A")},
        {"a character cut by the closing quote", head + before + "\xE2\x82\"}}"},
        {"a whole character before the closing quote", head + before + "\xE2\x82\xAC\"}}"},
        {"an escaped backslash before the closing quote", head + before + "\\\\\"}}"},
        {"an escaped quote before the closing one", head + before + "\\\"\"}}"},
        {"a closing quote as the file's last byte", head + before + "\""},
        {"no closing quote", head + before},
        {"an escaped quote as the file's last bytes", head + before + "\\\""},
        {"a long key", "{\"" + before + "\":1,\"format\":\"zembra-idea-map-v3\",\"board\":{\"title\":\"Keyed\"}}"},
        {"an error after two long strings",
         "{\"a\":\"" + before + "\",\"b\":\"" + after + "\",\"format\":\"zembra-idea-map-v3\",\"board\":{},\"x\":tru}"},
        {"an ill-formed long string after a good one",
         "{\"a\":\"" + before + "\",\"format\":\"zembra-idea-map-v3\",\"board\":{\"title\":\"" + after + "\xC3\x28\"}}"},
        {"a number running into a long string", "{\"x\":12\"" + before + "\"}"},
        {"a long string at the top", "\"" + before + "\"", QStringLiteral("Idea map JSON must contain an object.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A buffer of exactly the file's size, so that reading past its end
        // shows under the address sanitizer.
        const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        // fromRawData does not copy, so the bytes lie in the vector's own buffer with no
        // terminating zero behind them. The vector has to outlive this array.
        const QByteArray bytes = QByteArray::fromRawData(exact.data(), qsizetype(exact.size()));
        QString expected = c.message;
        std::optional<QString> title;
        try {
            // The library's verdict on the same bytes sets the expectation: either a title, or an
            // error with its byte position. No expected result has to be written by hand, except
            // where the reader is stricter than the parser.
            const nlohmann::json parsed = nlohmann::json::parse(c.bytes.begin(), c.bytes.end());
            // Skipped when the message is fixed: there the top value is a string, and looking up
            // "board" in it would throw a type error that the handler below does not catch.
            if (expected.isEmpty())
                title = ecma::trim(QString::fromStdString(parsed["board"]["title"].get<std::string>()));
        } catch (const nlohmann::json::parse_error &error) {
            expected = QStringLiteral("Idea map JSON is malformed near byte %1.").arg(qulonglong(error.byte));
        }
        try {
            const IdeaMapImportAnalysis analysis = service.analyze(bytes, {}, {});
            // Without a title the bytes should have been refused, so getting here is the failure.
            // The assertion also ends the whole test, and the remaining cases are not run.
            ASSERT_TRUE(title.has_value()) << "accepted";
            // Compared as a plain condition so that a mismatch doesn't print two titles of more
            // than 11,000 characters each.
            EXPECT_TRUE(analysis.title == *title) << "the title differs";
        } catch (const FormatError &error) {
            // If the parser took the bytes but the reader refused them, the expected text is still
            // empty, so the comparison fails and shows the reader's message.
            EXPECT_EQ(error.message().toStdString(), expected.toStdString());
        }
    }
}
