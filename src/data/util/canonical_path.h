#pragma once

#include <QString>

namespace zembra {

// The absolute path with "." and ".." resolved and every symbolic link of its
// existing part followed. A path whose last components do not exist yet keeps
// them as written after its deepest existing folder, so a file about to be
// created gets the same form it will have once it exists. An empty path stays
// empty.
QString canonicalPath(const QString &path);

// The path as a user names a file: absolute, its folder made canonical as
// canonicalPath makes it, and its last part kept as written, so that a link
// is named by its own name, not by what it points to. A path whose last part
// is "." or ".." is made canonical whole.
QString canonicalFolderPath(const QString &path);

// True when path lies below folder (the folder itself does not count). Both
// are made canonical first, and the comparison includes a trailing separator,
// so "/a/backups-old/x" is not inside "/a/backups".
bool isInsideFolder(const QString &path, const QString &folder);

} // namespace zembra
