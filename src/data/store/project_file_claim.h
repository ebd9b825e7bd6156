#pragma once

#include "data/util/errors.h"

#include <QString>

namespace zembra {

// Another program holds the claim on a project file: the book is open there
// and is not opened here. The message names the other machine when the claim
// is not of this one.
class ProjectFileClaimedException : public StateError
{
public:
    static inline const QString openHereMessage =
        QStringLiteral("This book is open in another window of Zembra.");
    // "%1" is the other machine's name.
    static inline const QString openElsewhereMessage =
        QStringLiteral("This book is open in Zembra on another computer (%1).");

    // An empty host name: the claim is of this machine.
    explicit ProjectFileClaimedException(QString hostName)
        : StateError(hostName.isEmpty() ? openHereMessage : openElsewhereMessage.arg(hostName))
        , _hostName(std::move(hostName))
    {
    }
    const QString &hostName() const noexcept { return _hostName; }

private:
    QString _hostName;
};

// One opening's claim on a project file: the promise that no other program
// writes the book while this one has it open. The first program to open a
// book writes a hidden lock file beside it (QLockFile: process id, program
// name, host name, machine and boot ids) and removes it when the last opening
// of this process lets go. Openings within one process share the claim.
//
// A claim is never taken over while its program lives, however long it runs
// or hangs, nor ever when it is of another machine (its program cannot be
// seen from here). A claim whose program is gone from this machine (killed,
// a power cut) is taken over at once.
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
    // claim this process already holds. Throws ProjectFileClaimedException
    // when another program holds it. Where no lock file can be written (a
    // read-only folder) the answer holds no claim and the book opens anyway.
    static ProjectFileClaim take(const QString &projectPath);

    // The lock file beside the book: ".<file name>.lock".
    static QString lockFilePath(const QString &projectPath);

    // True when this opening holds (a share of) a claim.
    bool holds() const { return !_key.isEmpty(); }
    // Lets go of this opening's share; the lock file goes with the last one.
    void release();
    // The book was renamed or moved while open: the claim goes with it to
    // its new path. Never throws; where the new place takes no claim the
    // old one is kept.
    void followRename(const QString &newPath);

private:
    explicit ProjectFileClaim(QString key) : _key(std::move(key)) {}

    QString _key;
};

} // namespace zembra
