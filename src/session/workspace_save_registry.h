#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace zembra {

class ProjectSessionController;

// Everything on screen that holds typed input not yet in the file (the
// editors, the publishing package, an open dialog) and must save it before
// the program ends: on quit, on a termination signal, when the desktop
// session asks the program to save at logout, and before another book
// replaces the open one. Each registers a flush, a save of whatever it holds
// unsaved that has finished when it returns; the registration lasts as long
// as its owner object.
//
// A flush may run while the window is being destroyed, where no widget may be
// made, moved or deleted: a flush writes through the services and leaves the
// screens as they are. The session's notifications, through which the
// screens follow what a save changed, are held while the flushes run and
// reach the screens on a later turn of the event loop (if the program still
// runs then); a flush that draws its own screen leaves that to a later turn
// too.
class WorkspaceSaveRegistry
{
public:
    using Flush = std::function<void()>;

    // Registers `flush` for as long as `owner` lives.
    void add(QObject *owner, Flush flush);
    // The session whose notifications wait while the flushes run.
    void holdDuringFlush(ProjectSessionController *session);
    // Runs every live flush in the order they were added; one that fails
    // does not keep the others from running. Answers how many failed.
    int flushAll() noexcept;
    // The same as the window goes away: a write of the flushes may wait for
    // another program reading the book as long as is left of
    // kEndWriteBusyWait since the flushes began (a frame at the least),
    // where the window's own saves give up within a frame. First the
    // session's book file is looked at as a save does, with or without
    // unsaved words: a book deleted or sent to the Trash while nothing used
    // it is written back where it was before the program ends. A book that
    // cannot be written back counts as a failed flush, so that the end
    // keeps it as it keeps words it cannot save. With a wait slice set, the
    // flushes are tried with the window's own short wait, and while they
    // fail and another program holds the book the slice runs between two
    // tries, so that the window answers meanwhile; without one the write
    // itself waits, and the window with it.
    int flushAllAtEnd() noexcept;
    // A short wait between two tries of the end's flushes (see
    // flushAllAtEnd): it lets the window answer (its paints, the desktop's
    // pings) and runs no command of the user's.
    void setEndWaitSlice(std::function<void()> slice) { _endWaitSlice = std::move(slice); }
    int size() const;

private:
    // lookAtBookFile: the book's file is looked at first, as at an end.
    // quiet: a failure is counted but not logged (a try of several).
    int flush(std::chrono::milliseconds readerWait, bool lookAtBookFile, bool quiet = false) noexcept;

    struct Entry
    {
        QPointer<QObject> owner;
        Flush flush;
    };
    std::vector<Entry> _entries;
    QPointer<ProjectSessionController> _session;
    std::function<void()> _endWaitSlice;
    // An end's flush waits in slices now: one asked for inside a slice only
    // tries.
    bool _waitingInSlices = false;
};

} // namespace zembra
