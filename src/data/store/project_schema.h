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
void createSchema(SQLite::Database &db);

// Tables added after the core ones. Written with IF NOT EXISTS so that
// upgrading an older file can run them unchanged.
void createPlanningSchema(SQLite::Database &db);
void createCharacterTables(SQLite::Database &db);
void createWritingGoalsSchema(SQLite::Database &db);
void createVersionCommentsSchema(SQLite::Database &db);
void createImagesSchema(SQLite::Database &db);
void createPublishingPackageSchema(SQLite::Database &db);
void createIdeaMapSchema(SQLite::Database &db);
void createIdeaMapGroupsSchema(SQLite::Database &db);
void createCollectionsSchema(SQLite::Database &db);
void createAiAudienceReportsSchema(SQLite::Database &db);

// Brings a file of schema version 1 to 17 up to the current version. Runs
// inside the opening's exclusive transaction; an exception rolls it all back.
// newUuid gives the stable identifiers of projects and nodes that lack one.
void upgradeSchema(SQLite::Database &db, int oldVersion, const std::function<QString()> &newUuid);

} // namespace zembra
