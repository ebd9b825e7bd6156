#pragma once

#include "data/util/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace zembra {

// Where the program whose claim refused an opening runs, as its claim file
// tells; unknown when the file could not be read or cannot say who holds the
// lock (see ProjectFileClaim::take).
enum class ProjectClaimPlace {
    unknown,
    thisSession,   // this user's session, in another program
    otherSession,  // another session of this user on this computer
    otherUser,     // another user of this computer
    otherComputer, // another computer sharing the book's folder
};

enum class ProjectClaimRefusal {
    // A program holds the claim's lock: the book is open there.
    live,
    // The claim names a program no lock of which can be seen from here (on
    // another computer, or on a file system without locks): it may be gone
    // or not. The user may open the book anyway, taking the claim over.
    unproven,
};

// Why an opening was refused and whose the claim is. The names come from a
// file any program may have written: they are cleaned of control characters
// and bounded in length, and are shown as plain text.
struct ProjectClaimDetails
{
    ProjectClaimRefusal refusal = ProjectClaimRefusal::live;
    ProjectClaimPlace place = ProjectClaimPlace::unknown;
    QString computer;      // the host name, or empty
    QString user;          // the user name, or empty
    QDateTime since;       // when the claim was taken; invalid when unknown
    QString claimFileName; // the claim file's name beside the book
};

// What an opening does with a claim that cannot be proven live (see
// ProjectClaimRefusal::unproven).
enum class UnprovenClaim { refuse, takeOver };

// Another program holds, or may hold, the claim on a project file: the book
// is not opened here.
class ProjectFileClaimedException : public StateError
{
public:
    explicit ProjectFileClaimedException(ProjectClaimDetails details);
    const ProjectClaimDetails &details() const noexcept { return _details; }

    // The English sentence for a log or a test's output.
    static QString describe(const ProjectClaimDetails &details);

private:
    ProjectClaimDetails _details;
};

// What a claim file says of the program that wrote it.
struct ProjectClaimHolder
{
    QString program;
    qint64 pid = 0;
    qint64 uid = -1;
    QString userName;
    QString hostName;
    QByteArray machineId;
    QByteArray bootId;
    QByteArray session;
    QDateTime since;
    QByteArray token; // the claim's own mark, so a program removes only its own file
    qint64 fileOwner = -1; // the user who owns the claim file, as the file system tells
};

// One opening's claim on a project file: the promise that no other program
// writes the book while this one has it open.
//
// The claim is a lock on the book file itself (an open-file-description lock
// on one byte far beyond anything SQLite locks), held on a descriptor kept
// open for the claim's life. The system drops it when the program ends,
// however it ends, and it belongs to the file, not to its name: a hard link
// or the renamed book is refused as the first name is. Openings within one
// process share the claim.
//
// A hidden file beside the book, ".<file name>.lock", only tells whose the
// claim is (program, user, computer, session, since when): it decides nothing
// on its own. A lock no program holds is taken over at once, whatever the
// file says, unless the file names another computer, whose program's lock
// cannot be seen from here: that claim cannot be proven dead, and the
// opening is refused as unproven until the user chooses to take it over.
// The file is believed about who holds a lock only when the user it names
// owns it and, on this computer, the program it names still runs in the boot
// it names: a program killed in a shared folder leaves its file behind, and
// the next holder, of another user, may not be able to replace it.
//
// A book this user may only read is never written through the opening, so
// it takes no claim; but it is refused all the same while another program
// holds the lock, which a descriptor that only reads sees too.
class ProjectFileClaim
{
public:
    // An opening without a claim.
    ProjectFileClaim() = default;
    ProjectFileClaim(ProjectFileClaim &&other) noexcept;
    ProjectFileClaim &operator=(ProjectFileClaim &&other) noexcept;
    ProjectFileClaim(const ProjectFileClaim &) = delete;
    ProjectFileClaim &operator=(const ProjectFileClaim &) = delete;
    ~ProjectFileClaim();

    // Claims the project file at the path for this process, or shares the
    // claim this process already holds on that file. Throws
    // ProjectFileClaimedException when another program holds it, or when
    // the claim cannot be proven dead and `unproven` says refuse. A file that
    // this user may only read is refused the same way, and otherwise gets no
    // claim: the opening reads only. A file that cannot be opened, or is not
    // a regular file, gets no claim either: the opening fails. Where no claim
    // file can be written (a read-only folder) the lock still guards the
    // book.
    static ProjectFileClaim take(const QString &projectPath, UnprovenClaim unproven = UnprovenClaim::refuse);

    // The claim file beside the book: ".<file name>.lock".
    static QString lockFilePath(const QString &projectPath);

    // The byte of the book file whose open-file-description write lock is
    // the claim. SQLite locks the bytes from 1 GiB to 1 GiB + 512 of a
    // database and none beyond them, so a byte this far out never meets one
    // of its locks, and no book grows anywhere near it; it stays below the
    // largest offset a lock can name (signed 64 bits).
    static constexpr qint64 lockOffset = 0x7fff'0000'0000'0000LL;

    // What the claim file says, or none when it is missing, not a small
    // regular file or not a claim. Never blocks and never reads more than a
    // few hundred bytes.
    static std::optional<ProjectClaimHolder> readClaimFile(const QString &claimFilePath);

    // True when this opening holds (a share of) a claim.
    bool holds() const { return _key.has_value(); }
    // True when this opening's claim is on the file now at the path (a file
    // replaced under the same name is another file).
    bool isOn(const QString &projectPath) const;
    // Lets go of this opening's share; the lock and the claim file go with
    // the last one.
    void release();

    // The book was renamed while open: the lock stays on it, and the claim
    // file moves to sit beside the new name. Never throws.
    void followRename(const QString &newPath);

    struct FileKey
    {
        quint64 device = 0;
        quint64 inode = 0;
        friend auto operator<=>(const FileKey &, const FileKey &) = default;
    };

private:
    explicit ProjectFileClaim(FileKey key) : _key(key) {}

    std::optional<FileKey> _key;
};

} // namespace zembra
