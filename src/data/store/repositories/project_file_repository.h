#pragma once

#include <QString>

namespace zembra {

// The project as one file on disk: what backups need to copy, check and
// reopen it. ProjectDatabase implements it.
class ProjectFileRepository
{
public:
    virtual ~ProjectFileRepository() = default;
    virtual const QString &path() const = 0;
    // Closes the connection; the next operation opens the file again.
    virtual void close() = 0;
    // Closes the connection but keeps the opening's claim on the file, for a
    // caller that replaces the file and opens it again at once.
    virtual void closeConnection() { close(); }
    // True when the book can only be read through this opening: its file is
    // read-only for this user, and nothing written to it is kept.
    virtual bool isReadOnly() = 0;
    // True only when PRAGMA quick_check answers exactly one row "ok".
    virtual bool checkIntegrity() = 0;
    // Writes a consistent copy to targetPath; fails when the target exists.
    virtual void createSnapshot(const QString &targetPath) = 0;
};

} // namespace zembra
