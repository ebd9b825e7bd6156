/*
 * Resolves paths against the file system so that two spellings of one place can be compared as
 * strings. The other two functions build on canonicalPath: one resolves just the folder of a path,
 * the other compares two resolved paths by prefix. Results depend on the links and folders present
 * at the time of the call.
 */
#include "data/util/canonical_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace zembra {

QString canonicalPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // No lexical clean-up before the links are followed: "link/.." is the
    // folder above the link's target, not the folder holding the link.
    QString existing = QDir::isRelativePath(path) ? QDir::currentPath() + QLatin1Char('/') + path : path;
    QStringList missing;
    // Walk up to the deepest part that exists (a dangling link counts as
    // missing), resolve it, and put the rest back on.
    while (true) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (!resolved.isEmpty()) {
            QString result = resolved;
            // The parts were gathered from the end, so they go back in reverse: for "/a/new/x"
            // with only "/a" existing, missing holds "x", "new".
            for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
                if (!result.endsWith(QLatin1Char('/')))
                    result += QLatin1Char('/');
                result += *it;
            }
            // Parts put back may include "..", which can only be resolved lexically since they do
            // not exist.
            return QDir::cleanPath(result);
        }
        // Without this a trailing slash would yield an empty last part; a lone "/" is kept.
        while (existing.size() > 1 && existing.endsWith(QLatin1Char('/')))
            existing.chop(1);
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QDir::cleanPath(path);
        missing.append(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

QString canonicalFolderPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? trimmed : trimmed.mid(slash + 1);
    // An empty name means an empty path or the root.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return canonicalPath(path);
    const QString folder = slash < 0 ? QDir::currentPath() : (slash == 0 ? QStringLiteral("/") : trimmed.left(slash));
    QString result = canonicalPath(folder);
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result + name;
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    const QString canonicalFolder = canonicalPath(folder);
    const QString canonicalFile = canonicalPath(path);
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty())
        return false;
    QString prefix = canonicalFolder;
    // The root already ends in a slash, and a second one would match nothing.
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return canonicalFile.startsWith(prefix) && canonicalFile.size() > prefix.size();
}

} // namespace zembra
