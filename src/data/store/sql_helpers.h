#pragma once

#include "data/store/sql_row.h"
#include "data/store/record_rows.h"

#include <QByteArray>
#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>
#include <vector>

namespace zembra::sql {

// Binding of the value types the data layer uses. Every value reaches SQLite as
// a bound parameter; no SQL text is ever assembled from data.
inline void bindValue(SQLite::Statement &s, int index, std::nullopt_t) { s.bind(index); }
inline void bindValue(SQLite::Statement &s, int index, const QString &value) { s.bind(index, value.toStdString()); }
inline void bindValue(SQLite::Statement &s, int index, const char *value) { s.bind(index, std::string(value)); }
inline void bindValue(SQLite::Statement &s, int index, const QByteArray &value)
{
    s.bind(index, static_cast<const void *>(value.constData()), int(value.size()));
}
// Bytes SQLite reads where they lie, as a blob (valid until the statement
// ends): with CAST(? AS TEXT) in the statement, UTF-8 stored as text without
// a copy on the way.
struct BytesInPlace
{
    const QByteArray &bytes;
};
inline void bindValue(SQLite::Statement &s, int index, const BytesInPlace &value)
{
    // No bytes bound from no address would be NULL rather than empty.
    const char *data = value.bytes.isEmpty() ? "" : value.bytes.constData();
    s.bindNoCopy(index, static_cast<const void *>(data), int(value.bytes.size()));
}
inline void bindValue(SQLite::Statement &s, int index, bool value) { s.bind(index, value ? 1 : 0); }
inline void bindValue(SQLite::Statement &s, int index, int value) { s.bind(index, value); }
inline void bindValue(SQLite::Statement &s, int index, qint64 value) { s.bind(index, static_cast<int64_t>(value)); }
inline void bindValue(SQLite::Statement &s, int index, double value) { s.bind(index, value); }
template<typename T>
void bindValue(SQLite::Statement &s, int index, const std::optional<T> &value)
{
    if (value)
        bindValue(s, index, *value);
    else
        s.bind(index);
}

template<typename... Args>
void bindAll(SQLite::Statement &statement, const Args &...args)
{
    int index = 1;
    (bindValue(statement, index++, args), ...);
}

// Runs a statement that returns no rows; answers the number of changed rows.
template<typename... Args>
int execute(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    statement.exec();
    return db.getChanges();
}

// Runs an INSERT and answers the new row id.
template<typename... Args>
qint64 insert(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    statement.exec();
    return db.getLastInsertRowid();
}

template<typename... Args>
std::vector<SqlRow> queryRows(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    std::vector<SqlRow> rows;
    while (statement.executeStep())
        rows.push_back(SqlRow::fromStatement(statement));
    return rows;
}

template<typename... Args>
std::optional<SqlRow> queryRow(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    if (!statement.executeStep())
        return std::nullopt;
    return SqlRow::fromStatement(statement);
}

// Reads every row into a record (Record::fromMap) as it is stepped onto, so a
// long list never holds all its raw rows at once.
template<typename Record, typename... Args>
std::vector<Record> queryRecords(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    std::vector<Record> records;
    while (statement.executeStep())
        records.push_back(Record::fromMap(SqlRow::fromStatement(statement)));
    return records;
}

// The first column of the first row as an integer, or none (no row or NULL).
template<typename... Args>
std::optional<qint64> queryInt(SQLite::Database &db, const char *sql, const Args &...args)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, args...);
    if (!statement.executeStep() || statement.isColumnNull(0))
        return std::nullopt;
    return statement.getColumn(0).getInt64();
}

// A transaction begun with BEGIN IMMEDIATE (or EXCLUSIVE); rolled back unless
// committed, so an exception anywhere inside leaves nothing behind. Begun
// while another transaction runs on the connection, it is a savepoint of that
// one instead.
class Transaction
{
public:
    enum class Kind { immediate, exclusive };
    explicit Transaction(SQLite::Database &db, Kind kind = Kind::immediate);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    SQLite::Database &m_db;
    bool m_nested = false;
    bool m_done = false;
};

// A JSON array of ids, to bind as one parameter and read back in SQL with
// "IN (SELECT value FROM json_each(?))".
QString jsonIdArray(const std::vector<qint64> &ids);

// Holds one read transaction for a run of reads: the file is locked and its
// cache checked once instead of before every statement, and every read sees
// the same state of the file. Inside a running transaction it does nothing.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(SQLite::Database &db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    SQLite::Database &m_db;
    bool m_began = false;
};

// Runs body in one transaction and answers its result.
template<typename Body>
decltype(auto) inTransaction(SQLite::Database &db, Body &&body)
{
    Transaction transaction(db);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        transaction.commit();
    } else {
        auto result = body();
        transaction.commit();
        return result;
    }
}

} // namespace zembra::sql
