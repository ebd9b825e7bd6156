#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_blob;

namespace zembra::sql {

// Reads one text column of a table row by row through SQLite's incremental
// blob I/O. A SELECT of a text of tens of megabytes makes SQLite assemble the
// whole value before it is handed out, and the QString made from it then
// lives beside it: here the stored UTF-8 is read in pieces and decoded
// straight into a string reserved once, so at most one piece of it is held
// besides the string. A text of at most one piece is read in one go.
//
// The reader holds an open blob handle between reads; it must go before the
// connection does, and it sees the rows as they are when they are read.
class TextColumnReader
{
public:
    static constexpr int kDefaultPieceBytes = 1 << 20;

    TextColumnReader(sqlite3 *db, const char *table, const char *column, int pieceBytes = kDefaultPieceBytes);
    ~TextColumnReader();
    TextColumnReader(const TextColumnReader &) = delete;
    TextColumnReader &operator=(const TextColumnReader &) = delete;

    // The column's text in the row with this row id, decoded as UTF-8 the way
    // a text read by a SELECT is. Throws SQLite::Exception when the row does
    // not exist or holds no text or blob there.
    QString read(qint64 rowId);

private:
    void seek(qint64 rowId);
    void readPiece(char *into, int bytes, int offset);

    sqlite3 *m_db;
    const char *m_table;
    const char *m_column;
    int m_pieceBytes;
    sqlite3_blob *m_blob = nullptr;
    QByteArray m_piece;
};

} // namespace zembra::sql
