#include "jobs/background_jobs.h"

#include "data/store/project_database.h"
#include "data/util/errors.h"

#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <exception>

namespace zembra {

namespace detail {

struct ReadOnlyProject::Connection
{
    explicit Connection(const QString &path) : database(path) {}
    ProjectDatabase database;
};

namespace {

// A project that went away while the job was queued must not be made anew
// by opening it: the store would create an empty file at the path.
const QString &existingProject(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw StateError(QStringLiteral("Project file was not found"));
    return path;
}

} // namespace

ReadOnlyProject::ReadOnlyProject(const QString &path)
    : _connection(std::make_unique<Connection>(existingProject(path)))
{
    // The interface thread's connection has already brought the file to the
    // current schema, so opening it again writes nothing; from here on this
    // connection refuses every write.
    _connection->database.database().exec("PRAGMA query_only = ON");
}

ReadOnlyProject::~ReadOnlyProject() = default;

ProjectDatabase &ReadOnlyProject::database()
{
    return _connection->database;
}

ProjectManuscriptRepository &ReadOnlyProject::manuscript()
{
    return _connection->database;
}

} // namespace detail

BackgroundJobs::BackgroundJobs(QObject *parent) : QObject(parent) {}

void BackgroundJobs::started()
{
    if (++_running == 1)
        emit busyChanged(true);
}

void BackgroundJobs::finished()
{
    if (--_running == 0)
        emit busyChanged(false);
}

} // namespace zembra
