#pragma once

#include <QString>

namespace zembra {

// Absolute and canonical form of a path from outside (command line, file
// hand-over, panels): symbolic links and "." / ".." resolved. For a file that
// does not exist yet, the canonical folder joined with the file name. Empty
// for an empty path.
QString canonicalFilePath(const QString &path);

} // namespace zembra
