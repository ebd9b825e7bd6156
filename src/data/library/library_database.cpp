/*
 * Keeps the project list and the text preferences in one SQLite file, reached through database(),
 * which opens the connection on first use and again after close(). Project paths are made
 * canonical before they are stored or compared; a method that skipped this could miss an existing
 * entry or add a second one for the same file. Archiving sets a date instead of deleting the row,
 * which lets registration bring the same entry back.
 */
#include "data/library/library_database.h"

#include "data/util/canonical_path.h"
#include "data/library/database_location.h"
#include "data/util/errors.h"
#include "data/records/records.h"
#include "data/store/sql_helpers.h"
#include "data/store/sqlite_connection.h"

#include <QDateTime>
#include <QDir>
#include <SQLiteCpp/Database.h>

namespace zembra {

LibraryProject LibraryProject::fromMap(const SqlRow &row)
{
    LibraryProject project;
    project.id = row.requiredInt(u"id");
    project.title = row.requiredText(u"title");
    project.filePath = row.requiredText(u"file_path");
    project.createdAt = requiredDate(row, u"created_at");
    project.updatedAt = requiredDate(row, u"updated_at");
    // NULL in either column stays an empty optional: not opened yet, or not archived.
    project.lastOpenedAt = dateFromEpoch(row.optionalInt(u"last_opened_at"));
    project.archivedAt = dateFromEpoch(row.optionalInt(u"archived_at"));
    return project;
}

LibraryDatabase::LibraryDatabase(QString folder)
    : m_folder(std::move(folder))
{
}

QString LibraryDatabase::pathInFolder(const QString &name) const
{
    // Without a folder of its own, the library asks for the path at each call, so an override set
    // in between takes effect.
    if (m_folder.isEmpty())
        return defaultDatabasePath(name);
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(m_folder);
    return QDir(m_folder).filePath(name);
}

LibraryDatabase::~LibraryDatabase() = default;

void LibraryDatabase::createSchema(SQLite::Database &db)
{
    db.exec(R"sql(
CREATE TABLE projects (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  file_path TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  last_opened_at INTEGER,
  archived_at INTEGER
);
CREATE INDEX projects_last_opened ON projects(last_opened_at);
)sql");
    _createPreferencesSchema(db);
}

// Shared by creation and upgrade, so both end with the same table. There is no IF NOT EXISTS: it
// fails on a file that already has the table.
void LibraryDatabase::_createPreferencesSchema(SQLite::Database &db)
{
    db.exec(R"sql(
CREATE TABLE app_preferences (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql");
}

std::unique_ptr<SQLite::Database> LibraryDatabase::openConnection()
{
    // With schemaVersion at 2 the only earlier version is 1, so upgrade ignores the number it is
    // given. Raising schemaVersion means looking at that number, or version 2 files would run into
    // the existing preferences table.
    VersionedSchema schema;
    schema.version = schemaVersion;
    schema.create = &LibraryDatabase::createSchema;
    // Version 1 files have only the projects table.
    schema.upgrade = [](SQLite::Database &db, int) { _createPreferencesSchema(db); };
    schema.newerVersionMessage = QStringLiteral("The library database was created by a newer version of Zembra.");
    schema.foreignFileMessage = QStringLiteral("The library database is not a Zembra library.");
    return openVersionedDatabase(pathInFolder(QString::fromLatin1(fileName)), schema);
}

// The reference is good until close() or the destructor destroys the connection, so it must not be
// held across either.
SQLite::Database &LibraryDatabase::database()
{
    if (!m_connection)
        m_connection = openConnection(); // on failure nothing is cached
    return *m_connection;
}

void LibraryDatabase::close()
{
    m_connection.reset();
}

qint64 LibraryDatabase::_now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

std::vector<LibraryProject> LibraryDatabase::listProjects()
{
    // SQLite sorts NULL lowest, so projects never opened come last.
    const auto rows = sql::queryRows(database(), R"sql(
SELECT * FROM projects
WHERE archived_at IS NULL
ORDER BY last_opened_at DESC, updated_at DESC, id DESC
)sql");
    std::vector<LibraryProject> projects;
    projects.reserve(rows.size());
    for (const auto &row : rows)
        projects.push_back(LibraryProject::fromMap(row));
    return projects;
}

qint64 LibraryDatabase::registerProject(const QString &filePath, const QString &title)
{
    auto &db = database();
    const qint64 now = _now();
    // One spelling per file, so a book reached through another path (a
    // relative one, a link) never appears twice.
    const QString path = canonicalPath(filePath);
    // A known path keeps its id, created_at and last_opened_at. A new entry has last_opened_at
    // NULL until markProjectOpenedByPath sets it.
    if (const auto id = sql::queryInt(db, "SELECT id FROM projects WHERE file_path = ?", path)) {
        sql::execute(db, "UPDATE projects SET title = ?, updated_at = ?, archived_at = NULL WHERE id = ?",
                     title, now, *id);
        return *id;
    }
    return sql::insert(db, "INSERT INTO projects (title, file_path, created_at, updated_at) VALUES (?, ?, ?, ?)",
                       title, path, now, now);
}

void LibraryDatabase::markProjectOpenedByPath(const QString &filePath)
{
    auto &db = database();
    const qint64 now = _now();
    // An unknown path matches no row and changes nothing, and an archived entry stays archived.
    sql::execute(db, "UPDATE projects SET last_opened_at = ?, updated_at = ? WHERE file_path = ?",
                 now, now, canonicalPath(filePath));
}

void LibraryDatabase::archiveProject(qint64 id)
{
    auto &db = database();
    const qint64 now = _now();
    sql::execute(db, "UPDATE projects SET archived_at = ?, updated_at = ? WHERE id = ?", now, now, id);
}

std::optional<QString> LibraryDatabase::getPreference(const QString &key)
{
    const auto row = sql::queryRow(database(), "SELECT value FROM app_preferences WHERE key = ?", key);
    // No row gives an empty optional, which callers can tell apart from a stored empty text.
    if (!row)
        return std::nullopt;
    return row->requiredText(u"value");
}

void LibraryDatabase::setPreference(const QString &key, const QString &value)
{
    // key is the primary key, so REPLACE swaps the old row for the new one and a key has at most
    // one value.
    sql::execute(database(), "INSERT OR REPLACE INTO app_preferences (key, value) VALUES (?, ?)", key, value);
}

} // namespace zembra
