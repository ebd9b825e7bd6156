#pragma once

#include <QString>
#include <memory>

namespace SQLite { class Database; }

namespace zembra {

// Opens the SQLite file at path for reading and writing (SQLite creates an
// empty file when none exists) and applies the settings every connection of
// the program uses: defensive mode, an untrusted schema, no extension loading
// and foreign keys on. The journal stays SQLite's default rollback journal, so
// a database is always one file.
std::unique_ptr<SQLite::Database> openSqliteConnection(const QString &path);

// The file's user_version, which is its schema version.
int readUserVersion(SQLite::Database &db);

// True when the file already holds tables, indexes or other schema objects.
bool hasSchemaObjects(SQLite::Database &db);

} // namespace zembra
