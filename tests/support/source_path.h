#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace zembra::testing {

// The absolute path of a test's own source file, given __FILE__. A compiler
// cache that shares results between checkouts compiles with paths relative to
// the build folder, and the test programs run one folder below it.
inline QString sourceFilePath(const char *file)
{
    const QString path = QString::fromUtf8(file);
    if (QFileInfo(path).isAbsolute())
        return path;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(path);
}

} // namespace zembra::testing
