#pragma once

#include <QString>

namespace zembra {

// What a path handed to the program from outside is, told before anything
// else is done with it (a question about unsaved text, an opening).
enum class ProjectFileKind {
    // A regular file with the project extension that starts as an SQLite
    // database does: worth trying to open.
    book,
    // Nothing is there.
    missing,
    // A folder, a device, a pipe, a file of another kind or one that cannot
    // be read.
    notABook,
};

// Looks at the path without waiting on it: its kind from stat, then, for a
// regular file with the extension, its first bytes (at most 100) read
// without blocking. A pipe or a device is never opened.
ProjectFileKind probeProjectFile(const QString &path);

} // namespace zembra
