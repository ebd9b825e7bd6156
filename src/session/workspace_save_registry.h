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
    // keeps it as it keeps words it cannot save.
    int flushAllAtEnd() noexcept;
    int size() const;

private:
    int flush(std::chrono::milliseconds readerWait, bool lookAtBookFile) noexcept;

    struct Entry
    {
        QPointer<QObject> owner;
        Flush flush;
    };
    std::vector<Entry> _entries;
    QPointer<ProjectSessionController> _session;
};

} // namespace zembra
