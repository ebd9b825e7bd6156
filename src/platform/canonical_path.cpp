/*
 * Resolves a path against the file system, or only its folder when the file itself is missing.
 */
#include "platform/canonical_path.h"

#include <QDir>
#include <QFileInfo>

namespace zembra {

QString canonicalFilePath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (info.exists())
        return info.canonicalFilePath();
    // canonicalFilePath() returns an empty string for a missing target.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return info.absoluteFilePath();
    return QDir(folder).filePath(info.fileName());
}

} // namespace zembra
