// Texts read through blob reads in pieces equal the texts a SELECT reads,
// wherever the pieces cut their UTF-8; the idea map's card list reads its
// texts so.
#include "data/store/sql_text_reader.h"
#include "data/store/sql_helpers.h"
#include "project_fixture.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

using namespace zembra;
using namespace zembra::testing;

namespace {

class TextColumnReaderTest : public ::testing::Test
{
protected:
    // Stores the bytes as they are, valid UTF-8 or not, as a text.
    qint64 store(const QByteArray &bytes)
    {
        return sql::insert(db, "INSERT INTO notes (body) VALUES (CAST(? AS TEXT))", bytes);
    }

    // The text as a SELECT reads it.
    QString selected(qint64 id)
    {
        return sql::queryRow(db, "SELECT body FROM notes WHERE id = ?", id)->requiredText(u"body");
    }

    SQLite::Database db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};

    void SetUp() override { db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL)"); }
};

} // namespace

TEST_F(TextColumnReaderTest, PiecesCutAnywhereInASequenceReadBackTheSelectedText)
{
    // Two-, three- and four-byte sequences (Cyrillic, a dash, emoji), so that
    // some piece size cuts each of them at each of its bytes.
    const QString mixed = QStringLiteral("Ёж \u2014 ёлка 😀🎄 край\nмир 👩‍👩‍👧 end");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Cyrillic and emoji", mixed.toUtf8()},
        {"a byte order mark first", QByteArray("\xEF\xBB\xBF") + mixed.toUtf8()},
        {"a byte order mark later", mixed.toUtf8() + QByteArray("\xEF\xBB\xBF!")},
        {"ends inside an emoji", mixed.toUtf8() + QByteArray("\xF0\x9F\x98")},
        {"ends inside a Cyrillic letter", mixed.toUtf8() + QByteArray("\xD0")},
        {"a cut sequence before a letter", QByteArray("ab\xE2\x82z") + mixed.toUtf8()},
        {"a cut sequence before a lead byte", QByteArray("ab\xE2\xF0\x9F\x98\x80\xED\xA0\x80") + mixed.toUtf8()},
        {"stray continuation bytes", QByteArray("\x80\x80") + mixed.toUtf8() + QByteArray("\xBF")},
        {"noncharacters and the last code point", QStringLiteral("\uFFFE\uFDD0\U0010FFFF").toUtf8() + mixed.toUtf8()},
        {"overlong forms and encoded surrogates", QByteArray("\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80") + mixed.toUtf8()},
        {"a NUL inside", QByteArray("before\0after", 12) + mixed.toUtf8()},
    };
    for (const auto &testCase : cases) {
        const qint64 id = store(testCase.bytes);
        const QString expected = selected(id);
        for (int piece = 1; piece <= 11; ++piece) {
            sql::TextColumnReader reader(db.getHandle(), "notes", "body", piece);
            EXPECT_EQ(reader.read(id), expected) << testCase.name << ", pieces of " << piece << " bytes";
        }
    }
}

TEST_F(TextColumnReaderTest, OneReaderReadsRowsOfEverySizeAndSurvivesAMissingRow)
{
    QByteArray large;
    while (large.size() < 100'000)
        large += QStringLiteral("Сторож 🌊 wrote at dawn. ").toUtf8();
    const qint64 empty = store(QByteArray());
    const qint64 small = store(QStringLiteral("Кот").toUtf8());
    const qint64 big = store(large);

    sql::TextColumnReader reader(db.getHandle(), "notes", "body", 4096);
    EXPECT_EQ(reader.read(big), QString::fromUtf8(large));
    EXPECT_EQ(reader.read(small), QStringLiteral("Кот"));
    EXPECT_TRUE(reader.read(empty).isEmpty());
    EXPECT_THROW(reader.read(big + 100), SQLite::Exception);
    EXPECT_EQ(reader.read(big), QString::fromUtf8(large));
}

namespace {

class IdeaMapCardTextsTest : public ProjectFixture
{
protected:
    // The cards as a SELECT of whole rows reads them.
    std::vector<IdeaMapCard> selectedCards(qint64 board)
    {
        return sql::queryRecords<IdeaMapCard>(raw(),
                                              "SELECT * FROM idea_map_cards WHERE board_id = ? ORDER BY created_at, id",
                                              board);
    }
};

} // namespace

TEST_F(IdeaMapCardTextsTest, AnOrdinaryBoardAndAVeryLongTextReadAsASelectReadsThem)
{
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Other")).id;
    db->createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Идея"), QStringLiteral("Тело 😀"), 10, 20,
                          220, 140);
    db->createIdeaMapCard(board, IdeaMapCardKind::note, QString(), QString(), 30, 40, 220, 140, std::nullopt,
                          std::nullopt, 0xFF112233);
    db->createIdeaMapCard(other, IdeaMapCardKind::note, QStringLiteral("Elsewhere"), QStringLiteral("x"), 0, 0, 220,
                          140);
    // Longer than a piece of the card list's reader, with a four-byte
    // sequence across its first piece's end.
    QByteArray body(sql::TextColumnReader::kDefaultPieceBytes - 2, 'a');
    body += QStringLiteral("🎄 ёлка").toUtf8().repeated(200'000);
    ++now;
    db->createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Everything"), body, 50, 60, 232, 132);

    const std::vector<IdeaMapCard> cards = db->listIdeaMapCards(board);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards, selectedCards(board));
    EXPECT_EQ(cards[0].title, QStringLiteral("Идея"));
    EXPECT_EQ(cards[2].body, QString::fromUtf8(body));
    EXPECT_EQ(db->listIdeaMapCards(other), selectedCards(other));
    EXPECT_TRUE(db->listIdeaMapCards(other + 1).empty());
}
