#pragma once

#include <QString>
#include <functional>

namespace SQLite { class Database; }

namespace zembra {

// The schema version this program writes. A project file's SQLite
// user_version is its schema version.
inline constexpr int kProjectSchemaVersion = 18;

// Creates every table and index of a new project file. Runs inside the
// opening's exclusive transaction.
void _createSchema(SQLite::Database &db);

// The steps after the core tables. They use IF NOT EXISTS because the upgrade
// ladder runs the same steps on older files.
void _createPlanningSchema(SQLite::Database &db);
void _createCharacterTables(SQLite::Database &db);
void _createWritingGoalsSchema(SQLite::Database &db);
void _createVersionCommentsSchema(SQLite::Database &db);
void _createImagesSchema(SQLite::Database &db);
void _createPublishingPackageSchema(SQLite::Database &db);
void _createIdeaMapSchema(SQLite::Database &db);
void _createIdeaMapGroupsSchema(SQLite::Database &db);
void _createCollectionsSchema(SQLite::Database &db);
void _createAiAudienceReportsSchema(SQLite::Database &db);

// Brings a file of schema version 1 to 17 up to the current version. Runs
// inside the opening's exclusive transaction; an exception rolls it all back.
// newUuid gives the stable identifiers of projects and nodes that lack one.
void _upgradeSchema(SQLite::Database &db, int oldVersion, const std::function<QString()> &newUuid);

} // namespace zembra
