#pragma once

#include <QString>

namespace zembra {

// What a path handed to the program from outside is, told before anything
// else is done with it (a question about unsaved text, an opening).
enum class ProjectFileKind {
    // A regular file the opening would take: an empty file (a new book) or
    // an SQLite database whose header the opening accepts. Worth trying.
    book,
    // Nothing is there.
    missing,
    // A folder, a device, a pipe, a file of another kind, another program's
    // database, or one that cannot be read.
    notABook,
    // A book of a later version of the program.
    newerVersion,
};

// Whether a book's name must end in the project extension. A path from
// outside must; one of the program's own list of books need not, as the
// program follows a book to whatever name it is given.
enum class ProjectFileName { withExtension, anyName };

// Looks at the path without waiting on it: its kind from stat, then, for a
// regular file, its header (at most its first 100 bytes, read without
// blocking), judged by the rules of the opening (judgeDatabase), and the
// schema behind a header that passes, read from the same descriptor with
// no lock and no side file, within a bound of bytes and of SQLite's steps
// (a file SQLite finds damaged or no database is no book). A pipe or a
// device is never opened.
ProjectFileKind probeProjectFile(const QString &path, ProjectFileName name = ProjectFileName::withExtension);

// What tells books apart: two paths with the same identity name one book
// (the same path, or two names of one file: a hard link, a symbolic link).
// The file's device and number where it exists, else the path itself.
QString bookIdentity(const QString &path);

} // namespace zembra
