/*
 * Resolves where the application's databases live, preferring a process-wide override to the
 * platform's folder; the choice is made anew at each call, so a changed override affects later
 * calls only.
 */
#include "data/library/database_location.h"

#include "data/util/errors.h"

#include <QDir>
#include <QStandardPaths>

namespace zembra {

namespace {
// Hands out a reference to one shared string, which setDatabaseFolderOverride assigns through.
QString &folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString databaseFolder()
{
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw StateError(QStringLiteral("The application data folder is not available."));
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(folder);
    return folder;
}

QString defaultDatabasePath(const QString &fileName)
{
    return QDir(databaseFolder()).filePath(fileName);
}

void setDatabaseFolderOverride(const QString &folder)
{
    folderOverride() = folder;
}

} // namespace zembra
