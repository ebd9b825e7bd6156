#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace zembra {

// Everything on screen that holds typed input not yet in the file (the
// editors, the publishing package, an open dialog) and must save it before
// the program ends: on quit, on a termination signal, when the desktop
// session asks the program to save at logout, and before another book
// replaces the open one. Each registers a flush, a save of whatever it holds
// unsaved that has finished when it returns; the registration lasts as long
// as its owner object.
class WorkspaceSaveRegistry
{
public:
    using Flush = std::function<void()>;

    // Registers `flush` for as long as `owner` lives.
    void add(QObject *owner, Flush flush);
    // Runs every live flush in the order they were added; one that fails
    // does not keep the others from running. Answers how many failed.
    int flushAll() noexcept;
    int size() const;

private:
    struct Entry
    {
        QPointer<QObject> owner;
        Flush flush;
    };
    std::vector<Entry> _entries;
};

} // namespace zembra
