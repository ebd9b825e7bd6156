#include "session/recovery_copies.h"

#include "data/library/database_location.h"
#include "data/util/owned_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zembra::recovery_copies {

namespace {

// The copies the next start is to name, one path a line.
const QString kNoteName = QStringLiteral(".to-announce");
// A note is ours: anything longer is not read.
constexpr qint64 kLongestNote = 64 * 1024;

} // namespace

QString folder(const QString &dataFolder)
{
    const QString base = dataFolder.isEmpty() ? databaseFolder() : dataFolder;
    return QDir(base).filePath(QStringLiteral("Recovered"));
}

QString newCopyPath(const QString &dataFolder, const QString &bookPath)
{
    const QString where = folder(dataFolder);
    // The copies hold whole books: the folder is this user's alone.
    makePrivateFolder(where);
    const QString stem = QFileInfo(bookPath).completeBaseName() + QStringLiteral(" (recovered ")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = QDir(where).filePath(stem + QStringLiteral(").zembra"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QDir(where).filePath(stem + QStringLiteral(" ") + QString::number(n) + QStringLiteral(").zembra"));
    return path;
}

void remember(const QString &dataFolder, const QString &copyPath)
{
    const QString where = folder(dataFolder);
    makePrivateFolder(where);
    QFile note(QDir(where).filePath(kNoteName));
    if (note.open(QIODevice::WriteOnly | QIODevice::Append))
        note.write(QFile::encodeName(copyPath) + '\n');
}

QStringList takeRemembered(const QString &dataFolder)
{
    QFile note(QDir(folder(dataFolder)).filePath(kNoteName));
    if (!note.exists())
        return {};
    QStringList copies;
    if (note.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : note.read(kLongestNote).split('\n')) {
            const QString path = QFile::decodeName(line.trimmed());
            if (!path.isEmpty() && QFileInfo(path).isFile())
                copies << path;
        }
        note.close();
    }
    note.remove();
    return copies;
}

} // namespace zembra::recovery_copies
