#include "data/project_schema.h"

#include "data/errors.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

// The upgrade ladder from older project files. Until the steps exist, an older
// file is refused rather than opened half-upgraded.
void _upgradeSchema(SQLite::Database &db, int oldVersion)
{
    (void)db;
    throw StateError(QStringLiteral("Upgrading a project from schema version %1 is not supported.").arg(oldVersion));
}

} // namespace zembra
