#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace SQLite { class Statement; }

namespace zembra {

// One SQLite value as stored: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// One result row as a map from column name to value. Records are read from
// rows through the typed getters below, which apply the common reading rules:
// a required column must hold a value of its type, a flag is true only for the
// integer 1. A violation raises ArgumentError naming the column.
class SqlRow
{
public:
    SqlRow() = default;
    SqlRow(std::initializer_list<std::pair<QString, SqlValue>> columns);

    // Copies the current row of a statement that has just stepped onto a row.
    static SqlRow fromStatement(const SQLite::Statement &statement);

    void set(const QString &column, SqlValue value);
    const SqlValue *find(QStringView column) const;

    qint64 requiredInt(QStringView column) const;
    std::optional<qint64> optionalInt(QStringView column) const;
    double requiredReal(QStringView column) const; // integers are accepted as reals
    std::optional<double> optionalReal(QStringView column) const;
    QString requiredText(QStringView column) const;
    std::optional<QString> optionalText(QStringView column) const;
    QByteArray requiredBlob(QStringView column) const;
    bool flag(QStringView column) const;

private:
    std::vector<std::pair<QString, SqlValue>> m_columns;
};

} // namespace zembra
