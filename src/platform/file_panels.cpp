/*
 * Shows the open and save dialogs and writes a file's bytes. Both dialogs are modal, start in the
 * same folder and turn a cancelled or empty selection into no path. Choosing a save path writes
 * nothing; the caller passes the path and bytes to the write step, which reports failure by
 * throwing.
 */
#include "platform/file_panels.h"

#include "data/util/canonical_path.h"
#include "data/util/errors.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zembra {
namespace {

// The label "Text" with the extensions txt and md gives "Text (*.txt *.md)", the form Qt's file
// dialog parses.
QString nameFilter(const FileType &type)
{
    QStringList patterns;
    for (const QString &extension : type.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QStringLiteral("%1 (%2)").arg(type.label, patterns.join(QLatin1Char(' ')));
}

// Where a panel starts: the user's documents folder (the home folder when
// there is none), never the folder the program happened to start in.
QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty test is needed because QDir of an empty string means the current directory, which
    // exists.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

std::optional<QString> QtFilePanels::chooseFileToOpen(const QString &title, const QList<FileType> &types)
{
    QStringList filters;
    for (const FileType &type : types)
        filters.append(nameFilter(type));
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return canonicalPath(dialog.selectedFiles().constFirst());
}

std::optional<QString> QtFilePanels::chooseFileToSave(const QString &title, const QString &suggestedName,
                                                      const FileType &type)
{
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(type));
    // Without extensions there is no suffix to add, and constFirst() must not be called on an
    // empty list.
    if (!type.extensions.isEmpty())
        dialog.setDefaultSuffix(type.extensions.constFirst());
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return canonicalPath(dialog.selectedFiles().constFirst());
}

void QtFilePanels::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The steps stop at the first failure, a short write included. Without a successful commit()
    // the temporary file is discarded and the existing target stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("The file could not be written."));
}

} // namespace zembra
