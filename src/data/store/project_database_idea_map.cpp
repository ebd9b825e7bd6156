/*
 * Stores idea maps in SQLite: boards, plus the cards, connections and groups that carry a board's
 * id. Arguments are trimmed and checked first, then written with times from the m_context clock,
 * and lists come back as records built from rows. The board methods share one piece of state, the
 * is_default mark: creating the first board sets it, an update can move it, and deleting its
 * holder passes it on. A connection can be added only after both its cards are on the board, and
 * replaceIdeaMapState keeps the same order when it swaps a board's whole content. Single-row
 * updates treat an absent field as "keep", mostly through COALESCE.
 */
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/store/sql_helpers.h"
#include "data/store/sql_text_reader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <type_traits>
#include <unordered_set>

namespace zembra {

namespace {

// Given only to the board that getOrCreateIdeaMapBoard makes. That board is later found by its
// is_default mark and not by this text, so renaming it does no harm to the lookup.
const QString kDefaultBoardTitle = QStringLiteral("Idea map");

[[noreturn]] void failEmptyBoardTitle()
{
    throw ArgumentError(QStringLiteral("Idea map board title cannot be empty."));
}

[[noreturn]] void failCardDimensions()
{
    throw ArgumentError(QStringLiteral("Idea map card dimensions must be positive."));
}

// One message for three causes, a blank title, a bad width or a bad height, so a caller cannot
// tell from it which value was refused.
[[noreturn]] void failGroupValues()
{
    throw ArgumentError(QStringLiteral("Idea map group values are invalid."));
}

// NaN is neither positive nor acceptable as a size.
bool notPositive(double value)
{
    // The negated comparison is what catches NaN: NaN > 0 is false, so the result is true, while
    // value <= 0 would also be false and let NaN through. Positive infinity passes.
    return !(value > 0);
}

bool givenNotPositive(const std::optional<double> &value)
{
    // An absent size passes, because in an update it means that the stored size stays. A given 0,
    // -5 or NaN fails.
    return value && notPositive(*value);
}

// A text as UTF-8: given so, the same bytes, not copied; else converted once.
QByteArray utf8Bytes(QAnyStringView text)
{
    // The visitor receives the view in its real encoding, and if constexpr compiles only the
    // branch that fits it. The last branch wraps the caller's UTF-8 bytes without owning them, so
    // the source text must outlive the returned array; those bytes need not end in a zero.
    return text.visit([](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>)
            return view.toUtf8();
        else if constexpr (std::is_same_v<View, QLatin1StringView>)
            return QString(view).toUtf8();
        else
            return QByteArray::fromRawData(reinterpret_cast<const char *>(view.data()), view.size());
    });
}

// Called after an insert, inside the same transaction, so the caller gets the record as the table
// holds it and not one pieced together from the arguments.
IdeaMapBoard readBoard(SQLite::Database &db, qint64 id)
{
    const auto row = sql::queryRow(db, "SELECT id, title, is_default FROM idea_map_boards WHERE id = ?", id);
    if (!row)
        throw StateError(QStringLiteral("Idea map board does not exist."));
    return IdeaMapBoard::fromMap(*row);
}

// Keeps three states apart for COALESCE(?, column): absent becomes NULL and leaves the column
// alone, while false becomes 0, which is a value and overwrites a stored 1.
std::optional<qint64> optionalFlag(const std::optional<bool> &value)
{
    if (!value)
        return std::nullopt;
    return *value ? 1 : 0;
}

} // namespace

// ----- Boards -----

std::vector<IdeaMapBoard> ProjectDatabase::listIdeaMapBoards()
{
    // The comparison yields 1 for the default board and 0 for the others, so the default comes
    // first whatever its age. The rest follow by latest update, and the lower id wins a tie.
    return sql::queryRecords<IdeaMapBoard>(database(),
                                                "SELECT id, title, is_default FROM idea_map_boards "
                                                "ORDER BY (is_default = 1) DESC, updated_at DESC, id ASC");
}

IdeaMapBoard ProjectDatabase::getOrCreateIdeaMapBoard()
{
    SQLite::Database &db = database();
    return sql::inTransaction(db, [&] {
        // The mark alone decides. If boards exist but none has is_default = 1, a new default board
        // is still inserted below.
        const auto row = sql::queryRow(db, "SELECT id, title, is_default FROM idea_map_boards "
                                           "WHERE is_default = 1 LIMIT 1");
        if (row)
            return IdeaMapBoard::fromMap(*row);
        const qint64 now = m_context.now();
        const qint64 id = sql::insert(db,
                                      "INSERT INTO idea_map_boards (title, is_default, created_at, updated_at) "
                                      "VALUES (?, 1, ?, ?)",
                                      kDefaultBoardTitle, now, now);
        return readBoard(db, id);
    });
}

IdeaMapBoard ProjectDatabase::createIdeaMapBoard(const QString &title)
{
    const QString trimmed = ecma::trim(title);
    if (trimmed.isEmpty())
        failEmptyBoardTitle();
    SQLite::Database &db = database();
    return sql::inTransaction(db, [&] {
        // Counted before the insert, so the new row is not included: the first board sees 0 and
        // gets the mark, the second sees 1 and is stored without it. Counting afterwards would
        // never give 0.
        const qint64 boards = sql::queryInt(db, "SELECT count(*) FROM idea_map_boards").value_or(0);
        const qint64 now = m_context.now();
        const qint64 id = sql::insert(db,
                                      "INSERT INTO idea_map_boards (title, is_default, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?)",
                                      trimmed, boards == 0, now, now);
        return readBoard(db, id);
    });
}

void ProjectDatabase::updateIdeaMapBoard(qint64 id, const std::optional<QString> &title,
                                         std::optional<bool> isDefault)
{
    // Stays empty when no title is given, which binds NULL and keeps the stored title. A title
    // that is given but blank is an error and is not taken as "keep".
    std::optional<QString> trimmed;
    if (title) {
        trimmed = ecma::trim(*title);
        if (trimmed->isEmpty())
            failEmptyBoardTitle();
    }
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        // Clearing the other boards' mark for a board that does not exist
        // would leave the project without a default: change nothing then.
        if (!sql::queryInt(db, "SELECT id FROM idea_map_boards WHERE id = ?", id))
            return;
        // True only when the optional holds true; both absent and false skip the clearing. It has
        // to run before the update below, because it also clears the target board's own mark,
        // which that update then sets again.
        if (isDefault == true)
            sql::execute(db, "UPDATE idea_map_boards SET is_default = 0 WHERE is_default <> 0");
        sql::execute(db,
                     "UPDATE idea_map_boards SET title = COALESCE(?, title), "
                     "is_default = COALESCE(?, is_default), updated_at = ? WHERE id = ?",
                     trimmed, optionalFlag(isDefault), now, id);
    });
}

void ProjectDatabase::deleteIdeaMapBoard(qint64 id)
{
    SQLite::Database &db = database();
    sql::inTransaction(db, [&] {
        // Read before the delete, since afterwards the row that held the mark is gone. No result
        // means there is no such board, and the call ends without an error.
        const auto wasDefault = sql::queryInt(db, "SELECT is_default FROM idea_map_boards WHERE id = ?", id);
        if (!wasDefault)
            return;
        // After this the subquery below can see only the remaining boards. It picks by the same
        // order as listIdeaMapBoards, so the next board in that list becomes the default. If none
        // remains, the subquery gives NULL, no id equals it, and nothing is updated.
        sql::execute(db, "DELETE FROM idea_map_boards WHERE id = ?", id);
        if (*wasDefault != 1)
            return;
        // The most recently updated remaining board inherits the mark; its
        // update time stays as it was.
        sql::execute(db,
                     "UPDATE idea_map_boards SET is_default = 1 WHERE id = "
                     "(SELECT id FROM idea_map_boards ORDER BY updated_at DESC, id ASC LIMIT 1)");
    });
}

// ----- Cards -----

std::vector<IdeaMapCard> ProjectDatabase::listIdeaMapCards(qint64 boardId)
{
    SQLite::Database &db = database();
    // A card's text may run to tens of megabytes (an imported file's). A
    // SELECT would assemble it whole in SQLite beside the string made from
    // it; the texts are read through blob reads instead, straight into their
    // strings, in the same read transaction as the rest of the row.
    const sql::ReadSnapshot snapshot(db);
    // Title and body are left out of the columns on purpose and are added per row below. The
    // statement and both readers are declared after the snapshot, so they are destroyed before it
    // ends.
    SQLite::Statement statement(db,
                                "SELECT id, board_id, card_kind, book_node_id, planning_item_id, image_id, x, y, "
                                "width, height, color_value, created_at, updated_at FROM idea_map_cards "
                                "WHERE board_id = ? ORDER BY created_at, id");
    sql::bindAll(statement, boardId);
    // Both readers are made once for the whole list and then asked for one card at a time by its
    // id.
    sql::TextColumnReader titles(db.getHandle(), "idea_map_cards", "title");
    sql::TextColumnReader bodies(db.getHandle(), "idea_map_cards", "body");
    std::vector<IdeaMapCard> cards;
    while (statement.executeStep()) {
        // The row is incomplete until both texts have been set, so fromMap has to come last.
        SqlRow row = SqlRow::fromStatement(statement);
        const qint64 id = row.requiredInt(u"id");
        row.set(QStringLiteral("title"), titles.read(id));
        row.set(QStringLiteral("body"), bodies.read(id));
        cards.push_back(IdeaMapCard::fromMap(row));
    }
    return cards;
}

void detail::validateIdeaMapCardReference(IdeaMapCardKind kind, std::optional<qint64> referenceId)
{
    const bool needsReference = kind != IdeaMapCardKind::note;
    // Both sides are yes-or-no values that must agree. A note with reference 7 gives false against
    // true and fails; a bookNode card without a reference gives true against false and fails too.
    if (needsReference != referenceId.has_value())
        throw ArgumentError(QStringLiteral("The card reference must match its idea map card kind."));
}

qint64 ProjectDatabase::createIdeaMapCard(qint64 boardId, IdeaMapCardKind kind, QAnyStringView title,
                                          QAnyStringView body, double x, double y, double width, double height,
                                          std::optional<qint64> referenceId, std::optional<qint64> imageId,
                                          qint64 colorValue)
{
    // Must precede the choice of column below. For a note, both columns stay empty whatever the
    // reference is, so without this check a reference given with a note would be dropped silently.
    detail::validateIdeaMapCardReference(kind, referenceId);
    if (notPositive(width) || notPositive(height))
        failCardDimensions();

    // The kind decides which column takes the reference. With kind planningItem and reference 7,
    // bookNodeId stays empty and planningItemId is 7; for a note both stay empty, which also skips
    // the duplicate check. The image is independent of the kind.
    const std::optional<qint64> bookNodeId =
        kind == IdeaMapCardKind::bookNode ? referenceId : std::nullopt;
    const std::optional<qint64> planningItemId =
        kind == IdeaMapCardKind::planningItem ? referenceId : std::nullopt;

    SQLite::Database &db = database();
    if (bookNodeId || planningItemId) {
        // The search is limited to this board, so the same project item may have a card on another
        // board. At most one of the two ids is set here, because a card has a single kind.
        const auto existing = bookNodeId
            ? sql::queryInt(db, "SELECT id FROM idea_map_cards WHERE board_id = ? AND book_node_id = ? LIMIT 1",
                            boardId, *bookNodeId)
            : sql::queryInt(db,
                            "SELECT id FROM idea_map_cards WHERE board_id = ? AND planning_item_id = ? LIMIT 1",
                            boardId, *planningItemId);
        if (existing)
            throw StateError(QStringLiteral("This project item is already on the idea map."));
    }
    const qint64 now = m_context.now();
    // The texts reach SQLite as UTF-8 that it reads where it lies: a text of
    // megabytes given as UTF-8 (an imported file's) is neither converted nor
    // copied on its way into the row.
    const QByteArray titleBytes = utf8Bytes(title);
    // Both arrays are named locals so that they are still alive while the insert reads from them.
    const QByteArray bodyBytes = utf8Bytes(body);
    // The casts make the stored values TEXT. In SQLite, casting a blob to TEXT leaves its bytes as
    // they are and changes only the type. The id of the new row is returned.
    return sql::insert(db,
                       "INSERT INTO idea_map_cards (board_id, card_kind, book_node_id, planning_item_id, image_id, "
                       "x, y, width, height, title, body, color_value, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS TEXT), CAST(? AS TEXT), ?, ?, ?)",
                       boardId, enumName(kind), bookNodeId, planningItemId, imageId, x, y, width, height,
                       sql::BytesInPlace{titleBytes}, sql::BytesInPlace{bodyBytes}, colorValue, now, now);
}

void ProjectDatabase::updateIdeaMapCard(qint64 id, const IdeaMapCardChanges &changes)
{
    // Checked before the statement runs, so one bad size rejects the whole change and the other
    // fields are not written either.
    if (givenNotPositive(changes.width) || givenNotPositive(changes.height))
        failCardDimensions();
    // Every column here is NOT NULL, so an absent value (bound as NULL)
    // keeps the stored one.
    SQLite::Database &db = database();
    // Leaves the card's board, kind, references and image alone. updated_at moves even when no
    // field is given, and an unknown id matches no row and raises no error.
    sql::execute(db,
                 "UPDATE idea_map_cards SET x = COALESCE(?, x), y = COALESCE(?, y), "
                 "width = COALESCE(?, width), height = COALESCE(?, height), "
                 "title = COALESCE(?, title), body = COALESCE(?, body), "
                 "color_value = COALESCE(?, color_value), updated_at = ? WHERE id = ?",
                 changes.x, changes.y, changes.width, changes.height, changes.title, changes.body,
                 changes.colorValue, m_context.now(), id);
}

void ProjectDatabase::setIdeaMapCardImage(qint64 cardId, std::optional<qint64> imageId)
{
    SQLite::Database &db = database();
    // There is no COALESCE here, unlike in updateIdeaMapCard: an absent imageId is written as NULL
    // and so takes the image off the card.
    sql::execute(db, "UPDATE idea_map_cards SET image_id = ?, updated_at = ? WHERE id = ?", imageId, m_context.now(),
                 cardId);
}

void ProjectDatabase::convertIdeaMapCardToNode(qint64 cardId, qint64 nodeId)
{
    SQLite::Database &db = database();
    // Kind and both references change in one statement, so the row never holds a kind that
    // disagrees with its reference. A planningItem card for item 7 converted to node 12 ends as
    // bookNode, 12, NULL. The kind is spelled out here while createIdeaMapCard writes
    // enumName(kind), so the two spellings have to stay equal.
    sql::execute(db,
                 "UPDATE idea_map_cards SET card_kind = 'bookNode', book_node_id = ?, planning_item_id = NULL, "
                 "updated_at = ? WHERE id = ?",
                 nodeId, m_context.now(), cardId);
}

void ProjectDatabase::deleteIdeaMapCard(qint64 id)
{
    sql::execute(database(), "DELETE FROM idea_map_cards WHERE id = ?", id);
}

// ----- Connections -----

std::vector<IdeaMapConnection> ProjectDatabase::listIdeaMapConnections(qint64 boardId)
{
    return sql::queryRecords<IdeaMapConnection>(database(),
                                                     "SELECT * FROM idea_map_connections WHERE board_id = ? "
                                                     "ORDER BY created_at, id",
                                                     boardId);
}

qint64 ProjectDatabase::createIdeaMapConnection(qint64 boardId, qint64 fromCardId, qint64 toCardId,
                                                const QString &label, bool directed)
{
    // The membership count below relies on this check: with equal ids it could find only one row,
    // and the error would then wrongly blame the board.
    if (fromCardId == toCardId)
        throw ArgumentError(QStringLiteral("An idea map card cannot link to itself."));
    // An undirected connection has one stored form: the smaller id first.
    const qint64 from = directed ? fromCardId : std::min(fromCardId, toCardId);
    // Cards 9 and 4 without direction are stored as 4, 9, whichever was named first, so the
    // duplicate check needs to look for one order only. A directed link from 9 to 4 keeps its
    // order.
    const qint64 to = directed ? toCardId : std::max(fromCardId, toCardId);
    const QString trimmedLabel = ecma::trim(label);

    SQLite::Database &db = database();
    // The two ids differ, so the count is 2 only when both cards exist on this board. A missing
    // card, or one from another board, lowers it to 1 or 0.
    const qint64 found = sql::queryInt(db,
                                       "SELECT count(*) FROM idea_map_cards WHERE board_id = ? AND id IN (?, ?)",
                                       boardId, from, to)
                             .value_or(0);
    if (found != 2)
        throw ArgumentError(QStringLiteral("Both idea map cards must belong to the board."));
    // Direction and label are part of the match. The same two cards may therefore have several
    // connections, as long as the flag, the stored order or the trimmed label differs.
    if (sql::queryInt(db,
                      "SELECT id FROM idea_map_connections WHERE board_id = ? AND from_card_id = ? "
                      "AND to_card_id = ? AND directed = ? AND label = ? LIMIT 1",
                      boardId, from, to, directed, trimmedLabel))
        throw StateError(QStringLiteral("This idea map connection already exists."));
    return sql::insert(db,
                       "INSERT INTO idea_map_connections (board_id, from_card_id, to_card_id, directed, label, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                       boardId, from, to, directed, trimmedLabel, m_context.now());
}

void ProjectDatabase::updateIdeaMapConnection(qint64 id, bool directed, const QString &label)
{
    SQLite::Database &db = database();
    // The stored ends are needed because dropping the direction may have to swap them, and the
    // caller passes only the id.
    const auto row = sql::queryRow(db, "SELECT from_card_id, to_card_id FROM idea_map_connections WHERE id = ?",
                                   id);
    if (!row)
        throw StateError(QStringLiteral("Idea map connection does not exist."));
    qint64 from = row->requiredInt(u"from_card_id");
    qint64 to = row->requiredInt(u"to_card_id");
    // Restores the smaller-id-first form that createIdeaMapConnection uses. A directed 9 to 4 made
    // undirected becomes 4, 9; if it is made directed again later, it points from 4 to 9, because
    // the earlier order is not kept.
    if (!directed && from > to)
        std::swap(from, to);
    sql::execute(db,
                 "UPDATE idea_map_connections SET from_card_id = ?, to_card_id = ?, directed = ?, label = ? "
                 "WHERE id = ?",
                 from, to, directed, ecma::trim(label), id);
}

void ProjectDatabase::deleteIdeaMapConnection(qint64 id)
{
    sql::execute(database(), "DELETE FROM idea_map_connections WHERE id = ?", id);
}

// ----- Groups -----

std::vector<IdeaMapGroup> ProjectDatabase::listIdeaMapGroups(qint64 boardId)
{
    return sql::queryRecords<IdeaMapGroup>(database(),
                                                "SELECT * FROM idea_map_groups WHERE board_id = ? "
                                                "ORDER BY created_at, id",
                                                boardId);
}

qint64 ProjectDatabase::createIdeaMapGroup(qint64 boardId, const QString &title, double x, double y, double width,
                                           double height, qint64 colorValue)
{
    const QString trimmed = ecma::trim(title);
    if (trimmed.isEmpty() || notPositive(width) || notPositive(height))
        failGroupValues();
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    // A group is stored as a titled rectangle that starts out not collapsed. The cards written
    // here carry no group id, so nothing in these tables' statements ties a card to a group.
    return sql::insert(db,
                       "INSERT INTO idea_map_groups (board_id, title, x, y, width, height, color_value, collapsed, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                       boardId, trimmed, x, y, width, height, colorValue, now, now);
}

void ProjectDatabase::updateIdeaMapGroup(qint64 id, const IdeaMapGroupChanges &changes)
{
    std::optional<QString> trimmed;
    // A title of only white space is refused, while an absent one leaves the optional empty and
    // the stored title in place.
    if (changes.title) {
        trimmed = ecma::trim(*changes.title);
        if (trimmed->isEmpty())
            failGroupValues();
    }
    if (givenNotPositive(changes.width) || givenNotPositive(changes.height))
        failGroupValues();
    SQLite::Database &db = database();
    // With only collapsed = false given, every other placeholder is NULL and keeps its column, and
    // the flag arrives as 0 and expands the group.
    sql::execute(db,
                 "UPDATE idea_map_groups SET title = COALESCE(?, title), x = COALESCE(?, x), y = COALESCE(?, y), "
                 "width = COALESCE(?, width), height = COALESCE(?, height), "
                 "color_value = COALESCE(?, color_value), collapsed = COALESCE(?, collapsed), updated_at = ? "
                 "WHERE id = ?",
                 trimmed, changes.x, changes.y, changes.width, changes.height, changes.colorValue,
                 optionalFlag(changes.collapsed), m_context.now(), id);
}

void ProjectDatabase::deleteIdeaMapGroup(qint64 id)
{
    sql::execute(database(), "DELETE FROM idea_map_groups WHERE id = ?", id);
}

// ----- Whole-board state -----

void ProjectDatabase::replaceIdeaMapState(qint64 boardId, const std::vector<IdeaMapCard> &cards,
                                          const std::vector<IdeaMapConnection> &connections,
                                          const std::vector<IdeaMapGroup> &groups)
{
    // All checks on the three lists run before the first delete, so a rejected state leaves the
    // board as it was. The lambda is generic because it reads boardId from three different record
    // types.
    const auto foreign = [boardId](const auto &record) { return record.boardId != boardId; };
    if (std::any_of(cards.begin(), cards.end(), foreign)
        || std::any_of(connections.begin(), connections.end(), foreign)
        || std::any_of(groups.begin(), groups.end(), foreign))
        throw ArgumentError(QStringLiteral("Every idea map item must belong to the board."));
    std::unordered_set<qint64> cardIds;
    for (const auto &card : cards)
        cardIds.insert(card.id);
    // Ends are looked up among the given cards and not in the table, since the cards stored there
    // are about to be replaced.
    for (const auto &connection : connections) {
        if (!cardIds.contains(connection.fromCardId) || !cardIds.contains(connection.toCardId))
            throw ArgumentError(QStringLiteral("Every connection endpoint must exist in the state."));
    }

    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        // Connections go first and come back after the cards, because they name cards by id. Three
        // empty lists simply clear the board.
        sql::execute(db, "DELETE FROM idea_map_connections WHERE board_id = ?", boardId);
        sql::execute(db, "DELETE FROM idea_map_cards WHERE board_id = ?", boardId);
        sql::execute(db, "DELETE FROM idea_map_groups WHERE board_id = ?", boardId);

        // Records are written with their own ids and times, not fresh ones. The connections depend
        // on that, as they refer to cards by those ids.
        SQLite::Statement insertCard(db,
                                     "INSERT INTO idea_map_cards (id, board_id, card_kind, book_node_id, "
                                     "planning_item_id, image_id, x, y, width, height, title, body, color_value, "
                                     "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto &card : cards) {
            sql::bindAll(insertCard, card.id, card.boardId, enumName(card.kind), card.bookNodeId,
                         card.planningItemId, card.imageId, card.x, card.y, card.width, card.height, card.title,
                         card.body, card.colorValue, card.createdAt, card.updatedAt);
            insertCard.exec();
            // SQLite refuses new bindings on a statement that has run and was not reset, so
            // without this the second card would fail. Old bindings survive a reset, but bindAll
            // supplies every placeholder again.
            insertCard.reset();
        }
        SQLite::Statement insertConnection(db,
                                           "INSERT INTO idea_map_connections (id, board_id, from_card_id, "
                                           "to_card_id, directed, label, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const auto &connection : connections) {
            sql::bindAll(insertConnection, connection.id, connection.boardId, connection.fromCardId,
                         connection.toCardId, connection.directed, connection.label, connection.createdAt);
            insertConnection.exec();
            insertConnection.reset();
        }
        SQLite::Statement insertGroup(db,
                                      "INSERT INTO idea_map_groups (id, board_id, title, x, y, width, height, "
                                      "color_value, collapsed, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto &group : groups) {
            sql::bindAll(insertGroup, group.id, group.boardId, group.title, group.x, group.y, group.width,
                         group.height, group.colorValue, group.collapsed, group.createdAt, group.updatedAt);
            insertGroup.exec();
            insertGroup.reset();
        }
        // Raises the board among the non-default ones in listIdeaMapBoards and in the choice of a
        // successor in deleteIdeaMapBoard. The single-item methods above issue no such update.
        sql::execute(db, "UPDATE idea_map_boards SET updated_at = ? WHERE id = ?", now, boardId);
    });
}

void ProjectDatabase::inIdeaMapTransaction(const std::function<void()> &steps)
{
    // Lets a caller join several calls, such as creating two cards and the connection between
    // them, into one transaction. createIdeaMapCard and createIdeaMapConnection open none of their
    // own.
    sql::inTransaction(database(), steps);
}

} // namespace zembra
