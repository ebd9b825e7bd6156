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

} // namespace recovery_copies

} // namespace zembra
