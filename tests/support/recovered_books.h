#pragma once

// What tests read back of the books the program kept: the recovery copies
// under a folder and the stored text of a chapter.
#include "data/store/project_database.h"

#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace zembra::test {

// The books in a `Recovered` folder under the folder, however deep.
inline QStringList recoveryCopies(const QString &folder)
{
    QStringList copies;
    for (QDirIterator it(folder, {QStringLiteral("*.zembra")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/Recovered/")))
            copies << path;
    }
    return copies;
}

// The current text of the book's section of that title; empty without one.
inline QString chapterText(const QString &path, const QString &title)
{
    ProjectDatabase db(path);
    for (const BookNode &node : db.listNodes()) {
        if (node.title == title)
            return db.getCurrentVersion(node.id)->content;
    }
    return QString();
}

} // namespace zembra::test
