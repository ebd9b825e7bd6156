#pragma once

#include <QString>
#include <QStringList>

namespace zembra {

// Where the words typed into a book that could no longer be written go when
// the program ends with no one to ask (a termination signal, the end of the
// desktop session): a copy of the book, with those words written into it, in
// the application's own "Recovered" folder. The next start names each copy
// once.
namespace recovery_copies {

// The folder of the copies inside the application's data folder (given, or
// the per-user one when empty).
QString folder(const QString &dataFolder);
// A new, unused path in the folder for a copy of the book at bookPath.
QString newCopyPath(const QString &dataFolder, const QString &bookPath);
// Notes a copy for the next start to name.
void remember(const QString &dataFolder, const QString &copyPath);
// The copies noted since the last start, once: the note goes.
QStringList takeRemembered(const QString &dataFolder);

// Held while a copy is written into the folder: a program starting meanwhile
// (in another session of the same user, sharing the folder) leaves the
// copy's unfinished files alone. Never waits long: a copy is written even
// without it.
class CopyInProgress
{
public:
    explicit CopyInProgress(const QString &dataFolder);
    ~CopyInProgress();
    CopyInProgress(const CopyInProgress &) = delete;
    CopyInProgress &operator=(const CopyInProgress &) = delete;

private:
    int _descriptor = -1;
};

// Removes what an end cut short (killed) left in the folder while it wrote a
// copy: the temporary file a finished copy is renamed from, and its journal.
// Such a file is unfinished by construction, never a copy to keep. Nothing
// is removed while another program writes a copy there. Answers the paths
// removed.
QStringList removeUnfinished(const QString &dataFolder);

} // namespace recovery_copies

} // namespace zembra
