#pragma once

#include "data/records/records.h"
#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "data/util/work_progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace zembra {

class LibraryDatabase;
struct ManuscriptDocument;

// No file exists where a project was to be opened.
class ProjectFileNotFoundException : public StateError
{
public:
    explicit ProjectFileNotFoundException(QString path)
        : StateError(QStringLiteral("Project file was not found: ") + path), _path(std::move(path)) {}
    const QString &path() const noexcept { return _path; }

private:
    QString _path;
};

// Something already exists where a new project was to be written.
class ProjectFileAlreadyExistsException : public StateError
{
public:
    explicit ProjectFileAlreadyExistsException(QString path)
        : StateError(QStringLiteral("Project file already exists: ") + path), _path(std::move(path)) {}
    const QString &path() const noexcept { return _path; }

private:
    QString _path;
};

// Opens or creates projects: an existing file, an empty new book, a bundled
// project from its bytes, or a book made from an imported manuscript. Each of
// these hands back a database with metadata and a live (untrashed) node, and
// records the project in the library as opened.
//
// Each database handed back holds the claim on its file for as long as it is
// open (ProjectFileClaim): a book another program has open is refused with
// ProjectFileClaimedException and nothing is opened. A claim that cannot be
// proven live (of another computer) is refused the same way unless the
// opening is told to take it over.
//
// Paths are canonicalised and need the ".zembra" extension. New files are
// assembled under a temporary name beside the target and renamed only once
// complete, never over an existing file; on failure everything opened is
// closed and everything created removed before rethrowing. The session is left
// alone: the returned database belongs to the caller.
class ProjectLifecycleService
{
public:
    static inline const QString starterTitle = QStringLiteral("Chapter 1");
    static inline const QString starterVersionLabel = QStringLiteral("Draft 1");
    static inline const QString importedVersionLabel = QStringLiteral("Imported draft");
    static inline const QString untitledSectionTitle = QStringLiteral("Untitled section");

    explicit ProjectLifecycleService(LibraryDatabase &library);

    std::shared_ptr<ProjectDatabase> openProject(const QString &path,
                                                 UnprovenClaim unproven = UnprovenClaim::refuse);
    std::shared_ptr<ProjectDatabase> createProject(const QString &path, const QString &languageCode,
                                                   const QStringList &starterTitles, const QString &title,
                                                   WritingMood writingMood);
    std::shared_ptr<ProjectDatabase> installBundledProject(const QByteArray &bytes, const QString &path);
    std::shared_ptr<ProjectDatabase> importManuscript(const QString &path, const ManuscriptDocument &document);

    // importManuscript in its two steps, for a caller that writes the file on
    // a pool thread. writeImportedProject builds the project file of the
    // document at path and answers the canonical path; it touches nothing but
    // the new file, so it runs on any thread. Each section is a step of
    // progress; asked to stop, it removes what it wrote (WorkStopped).
    // openImportedProject opens that file and records it in the library
    // under title, removing the file when that fails.
    static QString writeImportedProject(const QString &path, const ManuscriptDocument &document,
                                        const ProjectDatabase::Clock &clock, const WorkProgress &progress = {});
    std::shared_ptr<ProjectDatabase> openImportedProject(const QString &path, const QString &title);

    // The clock given to every project this service opens (tests fix it).
    void setClock(ProjectDatabase::Clock clock) { _clock = std::move(clock); }
    const ProjectDatabase::Clock &clock() const { return _clock; }

    // The form every road uses: canonical, with the ".zembra" extension
    // (ArgumentError otherwise).
    static QString projectPath(const QString &path);

private:
    // The path an opening takes: projectPath's form, or a book of the
    // library's list under a name without the extension (the window
    // followed it there).
    QString pathToOpen(const QString &path);
    std::shared_ptr<ProjectDatabase> newDatabase(const QString &path,
                                                 UnprovenClaim unproven = UnprovenClaim::refuse) const;
    void registerOpenedProject(const QString &path, const QString &title);
    static void createStarterNode(ProjectDatabase &database, const QString &title);
    static void ensureStarterNode(ProjectDatabase &database);
    static void createImportedNodes(ProjectDatabase &database, const ManuscriptDocument &document,
                                    const WorkProgress &progress);
    // Builds a new project file at path through a temporary file, then opens
    // and registers it under title.
    std::shared_ptr<ProjectDatabase> buildNewProject(const QString &path, const QString &title,
                                                     const std::function<void(ProjectDatabase &)> &build);
    // The first half of buildNewProject: the file, complete, at path.
    static void writeNewProjectFile(const QString &path, const ProjectDatabase::Clock &clock,
                                    const std::function<void(ProjectDatabase &)> &build);
    // The second half: opened and registered under title.
    std::shared_ptr<ProjectDatabase> openNewProject(const QString &path, const QString &title);

    LibraryDatabase &_library;
    ProjectDatabase::Clock _clock;
};

} // namespace zembra
