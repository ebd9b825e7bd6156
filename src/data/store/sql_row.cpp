/*
 * Copies SQLite result rows into memory and reads their values back with type checks.
 * fromStatement turns each column of the current row into a name and a variant tagged with the
 * type SQLite reports, so the row no longer depends on the statement. The getters then look a
 * column up by name through find and either return its value, return nothing, or raise through
 * badColumn.
 */
#include "data/store/sql_row.h"

#include "data/util/errors.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace zembra {

namespace {
[[noreturn]] void badColumn(QStringView column, const char *expected)
{
    // Both arguments go in with one arg call, so a column name that itself contains "%2" is not
    // substituted again.
    throw ArgumentError(QStringLiteral("Column %1 must hold %2.").arg(column, QLatin1String(expected)));
}
} // namespace

SqlRow::SqlRow(std::initializer_list<std::pair<QString, SqlValue>> columns)
    : m_columns(columns)
{
}

SqlRow SqlRow::fromStatement(const SQLite::Statement &statement)
{
    SqlRow row;
    const int count = statement.getColumnCount();
    row.m_columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const SQLite::Column column = statement.getColumn(i);
        SqlValue value;
        switch (column.getType()) {
        case SQLITE_INTEGER:
            value = qint64(column.getInt64());
            break;
        case SQLITE_FLOAT:
            value = column.getDouble();
            break;
        case SQLITE_TEXT:
            // The explicit byte count keeps text that contains a NUL character whole.
            value = QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
            break;
        case SQLITE_BLOB:
            value = QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
            break;
        // NULL leaves the variant at monostate, but the column still gets an entry, so find tells
        // it apart from an absent column.
        default:
            break;
        }
        // Names are not checked for duplicates: if a join yields two columns called id, both are
        // stored and find answers the first.
        row.m_columns.emplace_back(QString::fromUtf8(statement.getColumnName(i)), std::move(value));
    }
    return row;
}

void SqlRow::set(const QString &column, SqlValue value)
{
    for (auto &entry : m_columns) {
        if (entry.first == column) {
            entry.second = std::move(value);
            return;
        }
    }
    m_columns.emplace_back(column, std::move(value));
}

// Scans in column order with an exact, case-sensitive match. The pointer refers into m_columns, so
// a set that appends a column may invalidate it.
const SqlValue *SqlRow::find(QStringView column) const
{
    for (const auto &entry : m_columns) {
        if (entry.first == column)
            return &entry.second;
    }
    return nullptr;
}

qint64 SqlRow::requiredInt(QStringView column) const
{
    const SqlValue *value = find(column);
    if (!value || !std::holds_alternative<qint64>(*value))
        badColumn(column, "an integer");
    return std::get<qint64>(*value);
}

std::optional<qint64> SqlRow::optionalInt(QStringView column) const
{
    const SqlValue *value = find(column);
    // An absent column reads the same as NULL here, so a misspelt name gives nothing instead of an
    // error.
    if (!value || std::holds_alternative<std::monostate>(*value))
        return std::nullopt;
    if (!std::holds_alternative<qint64>(*value))
        badColumn(column, "an integer or nothing");
    return std::get<qint64>(*value);
}

double SqlRow::requiredReal(QStringView column) const
{
    // A value of the wrong type, such as text, already raises inside optionalReal; only NULL or an
    // absent column reaches the check below.
    const auto result = optionalReal(column);
    if (!result)
        badColumn(column, "a number");
    return *result;
}

std::optional<double> SqlRow::optionalReal(QStringView column) const
{
    const SqlValue *value = find(column);
    if (!value || std::holds_alternative<std::monostate>(*value))
        return std::nullopt;
    if (const auto *real = std::get_if<double>(value))
        return *real;
    // A stored integer 3 is answered as 3.0; beyond 2^53 the conversion may round.
    if (const auto *integer = std::get_if<qint64>(value))
        return double(*integer);
    badColumn(column, "a number or nothing");
}

QString SqlRow::requiredText(QStringView column) const
{
    const SqlValue *value = find(column);
    if (!value || !std::holds_alternative<QString>(*value))
        badColumn(column, "a text");
    return std::get<QString>(*value);
}

std::optional<QString> SqlRow::optionalText(QStringView column) const
{
    const SqlValue *value = find(column);
    if (!value || std::holds_alternative<std::monostate>(*value))
        return std::nullopt;
    if (!std::holds_alternative<QString>(*value))
        badColumn(column, "a text or nothing");
    return std::get<QString>(*value);
}

QByteArray SqlRow::requiredBlob(QStringView column) const
{
    const SqlValue *value = find(column);
    if (!value)
        badColumn(column, "bytes");
    if (const auto *bytes = std::get_if<QByteArray>(value))
        return *bytes;
    // SQLite hands back an empty BLOB written as '' as text; treat it as bytes.
    if (const auto *text = std::get_if<QString>(value))
        return text->toUtf8();
    // NULL and numbers end here, since only bytes and text are accepted.
    badColumn(column, "bytes");
}

bool SqlRow::flag(QStringView column) const
{
    const SqlValue *value = find(column);
    // Does not raise: an absent column, NULL, 2 or the text '1' all read as false.
    return value && std::holds_alternative<qint64>(*value) && std::get<qint64>(*value) == 1;
}

} // namespace zembra
