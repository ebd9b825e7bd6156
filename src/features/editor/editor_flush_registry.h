#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace zembra {

// The open editing sessions whose unsaved text must reach the file before the
// program ends: on quit, on a termination signal and when the desktop session
// asks the program to save at logout. Each session registers a flush, a save
// of whatever it holds unsaved that has finished when it returns; the
// registration lasts as long as its owner object.
class EditorFlushRegistry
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
