// Shared setup of the feature tests: real project files in a temporary
// folder, a clock the test moves by hand, and an autosave timer the test
// fires by hand.
#pragma once

#include "data/store/project_database.h"
#include "features/editor/autosave_timer.h"

#include <QDateTime>
#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zembra::test {

// A time the test sets and moves; shared by every project it is given to.
struct FakeClock
{
    std::shared_ptr<qint64> now = std::make_shared<qint64>(
        QDateTime(QDate(2025, 3, 5), QTime(9, 0)).toMSecsSinceEpoch());

    void advance(qint64 milliseconds) { *now += milliseconds; }
    ProjectDatabase::Clock function() const
    {
        return [now = now] { return *now; };
    }
};

// Project files in one temporary folder.
class ProjectFiles
{
public:
    ProjectFiles() { EXPECT_TRUE(_dir.isValid()); }

    QString pathOf(const QString &name) const { return QDir(_dir.path()).filePath(name + QStringLiteral(".zembra")); }

    // A new project file with its metadata written, on the given clock.
    std::shared_ptr<ProjectDatabase> create(const QString &name, const FakeClock &clock = FakeClock())
    {
        auto db = open(name, clock);
        db->initializeProject(name, QStringLiteral("en"));
        return db;
    }

    // Another opening (another instance) of a project file.
    std::shared_ptr<ProjectDatabase> open(const QString &name, const FakeClock &clock = FakeClock())
    {
        auto db = std::make_shared<ProjectDatabase>(pathOf(name));
        db->setClock(clock.function());
        return db;
    }

private:
    QTemporaryDir _dir;
};

// Adds a node with optional text as its current version "Draft 1".
inline qint64 addNode(ProjectDatabase &db, const QString &title, BookNodeType type = BookNodeType::chapter,
                      std::optional<qint64> parentId = std::nullopt, std::optional<QString> content = QString())
{
    CreateNodeOptions options;
    options.parentId = parentId;
    const qint64 id = db.createNode(title, type, options);
    if (content && type != BookNodeType::folder)
        db.createVersion(*content, QStringLiteral("Draft 1"), id);
    return id;
}

// A book of one chapter per title, each holding "Text of <title>", in
// reading order; answers the file's path.
inline QString makeChapterBook(ProjectFiles &files, const FakeClock &clock, const QString &name,
                               const QStringList &titles)
{
    auto db = files.create(name, clock);
    for (const QString &title : titles)
        addNode(*db, title, BookNodeType::chapter, std::nullopt, QStringLiteral("Text of ") + title);
    db->close();
    return files.pathOf(name);
}

// The autosave timer of the tests: it runs only when the test fires it.
class ManualAutosaveTimer : public AutosaveTimer
{
public:
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        _delay = delay;
        _onTimeout = std::move(onTimeout);
        _active = true;
        ++_starts;
    }
    void stop() override
    {
        _active = false;
        _onTimeout = nullptr;
    }
    bool isActive() const override { return _active; }

    // Expires the timer as the event loop would; false when it is not running.
    bool fire()
    {
        if (!_active)
            return false;
        _active = false;
        auto callback = std::move(_onTimeout);
        _onTimeout = nullptr;
        if (callback)
            callback();
        return true;
    }
    std::chrono::milliseconds delay() const { return _delay; }
    int starts() const { return _starts; }
    // The timer's clock stands still until the test moves it.
    std::chrono::steady_clock::time_point now() const override { return _now; }
    void advance(std::chrono::milliseconds by) { _now += by; }

private:
    std::chrono::steady_clock::time_point _now{};
    bool _active = false;
    std::chrono::milliseconds _delay{0};
    std::function<void()> _onTimeout;
    int _starts = 0;
};

// Counts the emissions of one signal for as long as it lives.
class SignalCounter
{
public:
    template<typename Sender, typename Signal>
    SignalCounter(const Sender *sender, Signal signal)
    {
        _connection = QObject::connect(sender, signal, [this] { ++_count; });
    }
    ~SignalCounter() { QObject::disconnect(_connection); }
    SignalCounter(const SignalCounter &) = delete;
    SignalCounter &operator=(const SignalCounter &) = delete;

    int count() const { return _count; }

private:
    QMetaObject::Connection _connection;
    int _count = 0;
};

} // namespace zembra::test
