#include "data/store/sql_helpers.h"

namespace zembra::sql {

Transaction::Transaction(SQLite::Database &db, Kind kind)
    : m_db(db)
{
    m_db.exec(kind == Kind::exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
            // SQLite may already have rolled back after the failure.
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}

} // namespace zembra::sql
