#pragma once

#include "data/records/records.h"
#include "data/store/project_database.h"
#include "data/util/errors.h"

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

// Turns a path into an open, ready project: an existing file, a new book, a
// built-in project written from its bytes, or a new book built from an
// imported manuscript. Every road ends with a project that has metadata and
// at least one node outside the trash, registered in the library as opened.
//
// Paths are made canonical first and must carry the ".zembra" extension.
// A new file is built under a temporary name in the target's folder and moved
// into place only when it is complete, without ever replacing a file that is
// there; when a road fails, what it opened is closed and what it created is
// deleted before the error is raised again. The session is not touched: the
// caller owns the returned database.
class ProjectLifecycleService
{
public:
    static inline const QString starterTitle = QStringLiteral("Chapter 1");
    static inline const QString starterVersionLabel = QStringLiteral("Draft 1");
    static inline const QString importedVersionLabel = QStringLiteral("Imported draft");
    static inline const QString untitledSectionTitle = QStringLiteral("Untitled section");

    explicit ProjectLifecycleService(LibraryDatabase &library);

    std::shared_ptr<ProjectDatabase> openProject(const QString &path);
    std::shared_ptr<ProjectDatabase> createProject(const QString &path, const QString &languageCode,
                                                   const QStringList &starterTitles, const QString &title,
                                                   WritingMood writingMood);
    std::shared_ptr<ProjectDatabase> installBundledProject(const QByteArray &bytes, const QString &path);
    std::shared_ptr<ProjectDatabase> importManuscript(const QString &path, const ManuscriptDocument &document);

    // The clock given to every project this service opens (tests fix it).
    void setClock(ProjectDatabase::Clock clock) { _clock = std::move(clock); }

    // The form every road uses: canonical, with the ".zembra" extension
    // (ArgumentError otherwise).
    static QString projectPath(const QString &path);

private:
    std::shared_ptr<ProjectDatabase> newDatabase(const QString &path) const;
    void registerOpenedProject(const QString &path, const QString &title);
    static void createStarterNode(ProjectDatabase &database, const QString &title);
    static void ensureStarterNode(ProjectDatabase &database);
    static void createImportedNodes(ProjectDatabase &database, const ManuscriptDocument &document);
    // Builds a new project file at path through a temporary file, then opens
    // and registers it under title.
    std::shared_ptr<ProjectDatabase> buildNewProject(const QString &path, const QString &title,
                                                     const std::function<void(ProjectDatabase &)> &build);

    LibraryDatabase &_library;
    ProjectDatabase::Clock _clock;
};

} // namespace zembra
