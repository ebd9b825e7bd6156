#pragma once

#include "data/records/image_records.h"
#include "data/util/errors.h"
#include "data/util/owned_files.h"
#include "data/store/project_file_claim.h"

#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite { class Database; }

namespace zembra {

class BusyWait;

// What became of the book's file under an opening that follows it (see
// ProjectContext::followFile).
struct ProjectFileChange
{
    enum class Kind {
        // Renamed or moved (not to a Trash): the book is saved at its new path.
        moved,
        // Deleted or sent to a Trash: the book was written back whole at the
        // path it was opened from.
        restored,
    };
    Kind kind = Kind::moved;
    QString previousPath;
    QString path;
};

// Which file an opening that follows its file has open: its path and the
// file's identity there. A snapshot, to be compared from any thread with
// what the path names now (openedFileStillAt).
struct OpenedFileIdentity
{
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
};

// Whether the path still names the opened file: one look at the path, which
// touches nothing of the opening and so may run off the interface thread
// (a folder on a slow network disk must not hold the window). False when
// the path names another file, nothing or cannot be looked at.
bool openedFileStillAt(const OpenedFileIdentity &file);

// Why the book's file could not be written back, as a value: the window
// words it in the interface language.
struct ProjectFileLoss
{
    enum class Reason {
        folderGone,    // the folder it was in no longer exists
        nameTaken,     // another file has its name now
        systemError,   // the system refused: `code` is the errno
        databaseError, // SQLite could not write the copy: `code` is its result code
        other,
    };
    Reason reason = Reason::other;
    int code = 0;
    // The system's or SQLite's own words, for the English message.
    QString detail;

    // The reason as the English message gives it.
    QString englishReason() const;
};

// The book's file was deleted or sent to a Trash and could not be written
// back where it was (its folder gone or read-only, another file there now).
// The connection still reads the book as it was.
class ProjectFileLostException : public StateError
{
public:
    ProjectFileLostException(const QString &path, ProjectFileLoss loss)
        : StateError(QStringLiteral("The book's file was deleted or moved to the Trash, and it could not be "
                                    "written back at ")
                     + path + QStringLiteral(": ") + loss.englishReason())
        , _path(path)
        , _loss(std::move(loss))
    {
    }
    const QString &path() const noexcept { return _path; }
    const ProjectFileLoss &loss() const noexcept { return _loss; }

private:
    QString _path;
    ProjectFileLoss _loss;
};

// A copy of the book (one the window goes on in) could not be written, and
// why, as a value.
class ProjectCopyNotWrittenException : public StateError
{
public:
    explicit ProjectCopyNotWrittenException(ProjectFileLoss loss)
        : StateError(loss.englishReason())
        , _loss(std::move(loss))
    {
    }
    const ProjectFileLoss &loss() const noexcept { return _loss; }

private:
    ProjectFileLoss _loss;
};

// A file beside the book that SQLite would read into the book or write the
// book into (its rollback journal, its write-ahead log and that log's index)
// is there and is not one the program made for this book: a link, a folder,
// a special file, or a file of a user who is neither the book's owner nor
// this user. The book is not read or written while it is there: before the
// connection opens (at the book's first opening, or again later) and before
// each use of the connection outside a transaction.
class ProjectSideFileException : public StateError
{
public:
    enum class When {
        opening, // the book's first opening through this instance
        inUse,   // a use of the book once it was open
    };
    ProjectSideFileException(const QString &file, When when);
    const QString &file() const { return m_file; }

private:
    QString m_file;
};

// The state every area of a project file shares: its path, its one
// connection (opened on first use, which creates or upgrades the schema), the
// opening's claim on the file, the clock and the source of UUIDs. Each
// ProjectDatabase owns one.
class ProjectContext
{
public:
    using Clock = std::function<qint64()>;
    using RandomBytes = std::function<void(std::array<quint8, 16> &)>;

    explicit ProjectContext(QString path);
    ~ProjectContext();
    ProjectContext(const ProjectContext &) = delete;
    ProjectContext &operator=(const ProjectContext &) = delete;

    const QString &path() const { return m_path; }

    // Throws SQLite's error for a file that is not a database, and StateError
    // for a file of a newer version or one that is not a project; on failure
    // nothing is cached and the next call tries again. An opening that
    // claims its file throws ProjectFileClaimedException, before the file is
    // touched, when another program has the book.
    SQLite::Database &database();
    bool isOpen() const { return m_connection != nullptr; }
    // True when the connection can only read the book: its file is read-only
    // for this user (or on a file system mounted read-only), so every write
    // fails. Opens the connection as any operation does.
    bool isReadOnly();
    // Closes the connection and lets go of the claim.
    void close();
    // Closes the connection but keeps the claim, for a caller that replaces
    // the file and opens it again at once: no other program can take the
    // book in between.
    void closeConnection();

    // Makes this an opening that claims its file (ProjectFileClaim): now, and
    // again whenever the connection opens after close() or finds another file
    // at the path (a restore renames a new file into place). Throws
    // ProjectFileClaimedException when another program has the book; with
    // UnprovenClaim::takeOver the first claim takes over one that cannot be
    // proven live.
    void claimFile(UnprovenClaim unproven = UnprovenClaim::refuse);

    // Makes this opening follow its file, as the window's one writer of the
    // book does: before each use of the connection outside a transaction the
    // path is checked against the file the connection has open. A file
    // renamed or moved (not to a Trash) is reopened at its new path and its
    // claim follows it; a file deleted or sent to a Trash is written back
    // whole at the path it was opened from and reopened there. The listener
    // hears of each change once it is done. Where the file cannot be written
    // back, the use throws ProjectFileLostException and the connection
    // stays on the book as it was.
    using FileChangeListener = std::function<void(const ProjectFileChange &)>;
    void followFile(FileChangeListener listener = {});
    void setFileChangeListener(FileChangeListener listener) { m_fileChanged = std::move(listener); }
    bool followsFile() const { return m_followsFile; }
    // Looks at the opened file now, as each use of the connection does,
    // for a caller that does not use the book otherwise (the window while
    // idle, the program's end): follows a file renamed or moved, writes back
    // one deleted or sent to a Trash and throws as a use would where it
    // cannot. Does nothing while the connection is closed or in use.
    void checkFile();
    // The file the connection has open and follows; none while it follows
    // none (not a following opening, closed, or nothing at the path when
    // it opened).
    std::optional<OpenedFileIdentity> openedFileIdentity() const;

    // The last resort when the book can no longer be written: writes what
    // the connection reads now to a new file at copyPath and from then on
    // reads and writes that file instead (same instance, no claim, no
    // following). While a side file the program may not use stands beside
    // the book, the copy is the book's file as last committed, byte for
    // byte, so that nothing of that file comes into it. The copy has the
    // book's permission bits. Throws when the copy cannot be written; the
    // connection then stays as it was.
    void continueInCopy(const QString &copyPath);

    // The permission bits, the owner and the group of the book's file, which
    // every copy of it is made with; owner read and write only, and this
    // process's own owner and group, when the file cannot be looked at.
    FilePermissions bookPermissions() const;

    // Milliseconds since the epoch, taken once per operation.
    qint64 now() const;
    // A random version-4 UUID in lower case with hyphens.
    QString newUuidV4() const;
    static QString formatUuidV4(std::array<quint8, 16> bytes);

    // The image listing without bytes, kept between calls: reading it means
    // walking past every image's bytes in the file, so it is read again only
    // when the image table may have changed, through this connection (any
    // statement, or a rollback) or through another one.
    struct ImageSummaryCache
    {
        std::vector<BookImageSummary> images;
        quint64 changes = 0;
        qint64 dataVersion = 0;
    };
    std::optional<ImageSummaryCache> &imageSummaryCache() { return m_imageSummaries; }
    // Counts row changes of the image table made through this connection and
    // rollbacks of its transactions.
    quint64 imageTableChanges() const { return m_imageTableChanges; }

    // How long a write through this connection waits for other programs
    // reading the file before it fails with "database is locked" and changes
    // nothing (see BusyWait); reads keep the usual wait. The window's
    // connection waits no longer than a frame, and tries the write again
    // later. Without it, every wait is SQLite's busy timeout.
    void setWriteBusyWait(std::chrono::milliseconds wait);
    // The wait set last; SQLite's busy timeout when none was.
    std::chrono::milliseconds writeBusyWait() const;
    // Whether another connection to the book (another program's, or a
    // background job's) holds its file locked now, reading or writing: a
    // write would have to wait for it. Asked without waiting and without
    // writing; false when the book cannot be used at all.
    bool lockedByAnotherConnection();

    // Time and randomness can be replaced so that tests are exact.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setRandomBytes(RandomBytes source) { m_randomBytes = std::move(source); }
    // Runs inside the opening's schema transaction, after the schema was
    // created or upgraded and before the version is written.
    void setSchemaHook(std::function<void(SQLite::Database &)> hook) { m_schemaHook = std::move(hook); }

private:
    std::unique_ptr<SQLite::Database> openConnection();

    void takeClaim();
    // Opens the descriptor that finds the file again wherever it goes, and
    // records which file the path names now.
    void watchOpenedFile();
    void forgetOpenedFile();
    // Checks the path against the file the connection has open and follows
    // or writes back the file when they differ.
    void checkOpenedFile();
    void moveTo(const QString &newPath);
    void writeBack();
    void reopen();
    // Throws ProjectSideFileException when a side file of the book is not
    // one the program may use (see there).
    void checkSideFiles(ProjectSideFileException::When when) const;
    // The first side file of the book the program may not use, if any.
    std::optional<QString> foreignSideFile() const;
    // Notes the name SQLite gives the open file and the file's owner, which
    // the checks of the side files use while the connection is open.
    void noteOpenedFile();

    QString m_path;
    bool m_followsFile = false;
    FileChangeListener m_fileChanged;
    int m_fileDescriptor = -1;
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    // The file name SQLite opened (links resolved), its side files being
    // this name with a suffix, and the owner of the book's file.
    QString m_databaseFile;
    quint32 m_bookOwner = 0;
    bool m_openedOnce = false;
    bool m_claimsFile = false;
    UnprovenClaim m_unprovenClaim = UnprovenClaim::refuse;
    ProjectFileClaim m_claim;
    // Before the connection, which it serves until the connection goes.
    std::unique_ptr<BusyWait> m_busyWait;
    std::unique_ptr<SQLite::Database> m_connection;
    Clock m_clock;
    RandomBytes m_randomBytes;
    std::function<void(SQLite::Database &)> m_schemaHook;
    std::optional<ImageSummaryCache> m_imageSummaries;
    quint64 m_imageTableChanges = 0;
};

} // namespace zembra
