#pragma once

#include <QString>

namespace zembra {

// The folder of the application's own databases (the library database and
// the installed copy of the built-in user guide): the per-user application
// data folder, created when missing. Throws StateError when the platform
// names no such folder.
QString databaseFolder();

// The full path of fileName inside databaseFolder().
QString defaultDatabasePath(const QString &fileName);

// Points databaseFolder() at another folder (tests use a temporary one); an
// empty text goes back to the per-user folder.
void setDatabaseFolderOverride(const QString &folder);

} // namespace zembra
