// The project's own C++ sources, for the tests that check rules over them.
#pragma once

#include "code_text.h"

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <functional>
#include <stdexcept>

namespace zembra::test {

// Calls `visit` with the path (from the source root) and the text of every
// .cpp and .h file under src, host, tests, tools and bench; answers how many
// there were. Throws when a file cannot be read.
inline int forEachSourceFile(const std::function<void(const QString &path, const QString &text)> &visit)
{
    const QString root = QStringLiteral(ZEMBRA_SOURCE_ROOT);
    int files = 0;
    for (const QString &folder : {QStringLiteral("src"), QStringLiteral("host"), QStringLiteral("tests"),
                                  QStringLiteral("tools"), QStringLiteral("bench")}) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + file.fileName().toStdString());
            ++files;
            visit(file.fileName().mid(root.size() + 1), QString::fromUtf8(file.readAll()));
        }
    }
    return files;
}


} // namespace zembra::test
