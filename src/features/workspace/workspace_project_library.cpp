/*
 * Default answers for the project library operations that an implementation may leave out. Each
 * refuses without touching its arguments, so a smaller library overrides only what it supports and
 * the commands still get a reportable outcome.
 */
#include "features/workspace/workspace_project_library.h"

#include "data/exchange/manuscript_document.h"
#include "data/util/errors.h"

namespace zembra {

namespace {

WorkspaceLibraryResult notOffered()
{
    WorkspaceLibraryResult result;
    result.status = WorkspaceLibraryStatus::failed;
    result.error = QStringLiteral("This project library cannot do that.");
    return result;
}

} // namespace

WorkspaceLibraryResult WorkspaceProjectLibrary::createProject(const QString &, const QString &, const QStringList &,
                                                              const QString &, WritingMood)
{
    return notOffered();
}

WorkspaceLibraryResult WorkspaceProjectLibrary::installBundledProject(const QByteArray &, const QString &)
{
    return notOffered();
}

// Answers a filled optional holding a failure. An empty one would mean a dropped job, and the
// import command would then end without telling the user.
QCoro::Task<std::optional<WorkspaceLibraryResult>> WorkspaceProjectLibrary::importManuscript(QString,
                                                                                              ManuscriptDocument,
                                                                                              BackgroundJobs *)
{
    co_return notOffered();
}

// Throws because a plain list has no place for an error; the command catches it and keeps the
// current list.
std::vector<LibraryProject> WorkspaceProjectLibrary::forgetProject(const LibraryProject &)
{
    throw StateError(QStringLiteral("This project library cannot do that."));
}

// The save callback is never called here.
QCoro::Task<WorkspaceLibraryResult> WorkspaceProjectLibrary::createBackup(AsyncDecision, QString)
{
    co_return notOffered();
}

QCoro::Task<WorkspaceLibraryResult> WorkspaceProjectLibrary::refreshAfterRestore()
{
    co_return notOffered();
}

} // namespace zembra
