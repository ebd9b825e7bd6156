#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct stat;

namespace zembra {

// Files and folders the program makes beside a book, whose folder other
// users may share: each copy of a book is as private as the book, and a name
// someone else put there first is never taken over.

// Who may use a file: its permission bits (read, write and execute of the
// owner, the group and others), its owner and its group.
struct FilePermissions
{
    unsigned bits = 0600;
    // None: this process's own, as a file it makes gets them.
    std::optional<unsigned> owner;
    std::optional<unsigned> group;
};

// The permissions of the file at path, a link followed; none when nothing
// is there.
std::optional<FilePermissions> filePermissions(const QString &path);
// The same of an open descriptor.
std::optional<FilePermissions> descriptorPermissions(int descriptor);

// Opens the regular file at path with the open flags (O_CREAT with mode
// 0600 makes it where nothing is), never following a link at the name and
// never waiting on what is there (a FIFO, a device). Answers the descriptor,
// closed on exec, and fills info when given; -1 with errno set when the path
// cannot be opened or is not a regular file (EINVAL).
int openRegularFile(const QString &path, int flags, struct stat *info = nullptr);

// The bytes of the regular file at path, opened as openRegularFile does
// (info filled as there); none when it cannot be, or when it holds more
// than maxBytes. Decided from its kind and size before a byte is read.
std::optional<QByteArray> readSmallRegularFile(const QString &path, qsizetype maxBytes, struct stat *info = nullptr);

// Makes a new, empty regular file at path that has exactly these
// permissions from the start, whatever the umask and whatever group the
// folder gives its files (a folder with the set-group-ID bit gives its own):
// the owner and the group are given to the empty file, before a byte is in
// it, and then the bits. A group this process may not or cannot give (one a
// user namespace does not map, a file system without groups) leaves the
// file no group bits; an owner it may not give (only the superuser gives
// files away) stays this process's. Never opens a file that is already there nor
// goes through a link at the name. Answers the descriptor, open for writing
// and closed on exec, or -1 with errno set.
int createFileWithPermissions(const QString &path, const FilePermissions &permissions);

// Gives the file of the descriptor the bits, once written: none for its
// group when it did not get the group asked for. Answers false, with errno
// set, when the bits could not be set.
bool setFinalPermissions(int descriptor, const FilePermissions &permissions);

// The permissions a copy of a book has while it is written: the book's, and
// its owner may read and write it, as SQLite must to write into it, even
// when the book is read-only to its owner. No wider for anyone else.
inline FilePermissions whileWritten(FilePermissions permissions)
{
    permissions.bits |= 0600;
    return permissions;
}

// A hidden name beside target, new each time, that a copy of a book is
// written under before it takes its own: ".<name>-<random>.zembra-new".
QString unfinishedCopyPathBeside(const QString &target);
// Whether a file name is such a name, or the name of its journal.
bool isUnfinishedCopyName(const QString &name);

// Makes the folder at path, and any missing folder above it, readable only
// by this user. A folder already there is left as it is.
// Answers false, with errno set, when no folder could be made.
bool makePrivateFolder(const QString &path);

} // namespace zembra
