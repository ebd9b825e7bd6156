#include "data/store/sql_helpers.h"

#include <sqlite3.h>

namespace zembra::sql {

Transaction::Transaction(SQLite::Database &db, Kind kind)
    : m_db(db)
    , m_nested(sqlite3_get_autocommit(db.getHandle()) == 0)
{
    // Inside a running transaction (a caller that groups several operations)
    // an operation's own transaction becomes a savepoint of the outer one, so
    // its failure undoes its own writes and the outer one decides the rest.
    if (m_nested)
        m_db.exec("SAVEPOINT zembra_nested");
    else
        m_db.exec(kind == Kind::exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            if (m_nested)
                m_db.exec("ROLLBACK TO zembra_nested; RELEASE zembra_nested");
            else
                m_db.exec("ROLLBACK");
        } catch (...) {
            // SQLite may already have rolled back after the failure.
        }
    }
}

void Transaction::commit()
{
    m_db.exec(m_nested ? "RELEASE zembra_nested" : "COMMIT");
    m_done = true;
}

QString jsonIdArray(const std::vector<qint64> &ids)
{
    QString array = QStringLiteral("[");
    for (const qint64 id : ids) {
        if (array.size() > 1)
            array += u',';
        array += QString::number(id);
    }
    array += u']';
    return array;
}

ReadSnapshot::ReadSnapshot(SQLite::Database &db)
    : m_db(db)
{
    if (sqlite3_get_autocommit(db.getHandle()) != 0) {
        m_db.exec("BEGIN DEFERRED");
        m_began = true;
    }
}

ReadSnapshot::~ReadSnapshot()
{
    if (!m_began || sqlite3_get_autocommit(m_db.getHandle()) != 0)
        return;
    try {
        // Nothing was written: ending it only releases the lock.
        m_db.exec("COMMIT");
    } catch (...) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

} // namespace zembra::sql
