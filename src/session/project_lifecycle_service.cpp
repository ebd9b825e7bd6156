#include "session/project_lifecycle_service.h"

#include "data/exchange/manuscript_document.h"
#include "data/library/library_database.h"
#include "data/util/canonical_path.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/owned_files.h"
#include "session/project_session_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace zembra {

namespace {

const QString kExtension = QStringLiteral("zembra");

// Anything at the path counts, a dangling symbolic link included: a new
// project never takes the place of something that is there.
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void removeDatabaseFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Creates a new, empty file beside target under a hidden name nobody else
// uses, with the permissions a new file normally gets, and opens it.
void reserveTemporaryFile(const QString &target, QFile &file)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.setFileName(unfinishedCopyPathBeside(target));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        if (!pathTaken(file.fileName()))
            break; // the folder refuses new files; another name will not help
    }
    throw StateError(QStringLiteral("Project file could not be created: ") + target);
}

// Gives the finished temporary file its real name; never replaces a file that
// appeared at the target meanwhile.
void moveIntoPlace(const QString &temporary, const QString &target)
{
    if (QFile::rename(temporary, target)) // refuses an existing target
        return;
    const bool taken = pathTaken(target);
    removeDatabaseFile(temporary);
    if (taken)
        throw ProjectFileAlreadyExistsException(target);
    throw StateError(QStringLiteral("Project file could not be saved: ") + target);
}

void ensureTargetDoesNotExist(const QString &path)
{
    if (pathTaken(path))
        throw ProjectFileAlreadyExistsException(path);
}

BookNodeType importedNodeType(int level)
{
    if (level == 1)
        return BookNodeType::chapter;
    if (level == 2)
        return BookNodeType::subchapter;
    return BookNodeType::scene;
}

// One entry of the stack of open parents while sections are imported.
struct ImportedNodeParent
{
    int level = 1;
    qint64 nodeId = 0;
};

} // namespace

ProjectLifecycleService::ProjectLifecycleService(LibraryDatabase &library)
    : _library(library)
{
}

QString ProjectLifecycleService::projectPath(const QString &path)
{
    if (ecma::isBlank(path))
        throw ArgumentError(QStringLiteral("No project file was given."));
    const QString canonical = canonicalPath(path);
    if (QFileInfo(canonical).suffix().compare(kExtension, Qt::CaseInsensitive) != 0)
        throw ArgumentError(QStringLiteral("A project file must have the extension .zembra: ") + canonical);
    return canonical;
}

QString ProjectLifecycleService::pathToOpen(const QString &path)
{
    if (!ecma::isBlank(path)) {
        const QString canonical = canonicalPath(path);
        if (QFileInfo(canonical).suffix().compare(kExtension, Qt::CaseInsensitive) != 0) {
            const std::vector<LibraryProject> listed = _library.listProjects();
            if (std::any_of(listed.begin(), listed.end(),
                            [&canonical](const LibraryProject &project) { return project.filePath == canonical; }))
                return canonical;
        }
    }
    return projectPath(path);
}

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::newDatabase(const QString &path,
                                                                      UnprovenClaim unproven) const
{
    auto database = std::make_shared<ProjectDatabase>(path);
    if (_clock)
        database->setClock(_clock);
    // Every opening for a window claims the book before anything reads it:
    // a book another program has open is refused here, untouched.
    database->claimFile(unproven);
    // The window's opening is the book's writer: it follows the file when
    // the user renames, moves or deletes it while it is open.
    database->followFile();
    // Its writes run on the interface thread: one that meets another
    // program reading the book (a backup tool) gives up within a frame and
    // is tried again later, instead of holding the window until the reader
    // is done.
    database->setWriteBusyWait(kWindowWriteBusyWait);
    return database;
}

void ProjectLifecycleService::registerOpenedProject(const QString &path, const QString &title)
{
    _library.registerProject(path, title);
    _library.markProjectOpenedByPath(path);
}

void ProjectLifecycleService::createStarterNode(ProjectDatabase &database, const QString &title)
{
    CreateNodeOptions options;
    options.status = BookNodeStatus::drafting;
    const qint64 nodeId = database.createNode(title, BookNodeType::chapter, options);
    database.createVersion(QString(), starterVersionLabel, nodeId);
}

void ProjectLifecycleService::ensureStarterNode(ProjectDatabase &database)
{
    if (database.listNodes().empty())
        createStarterNode(database, starterTitle);
}

// ---- opening ----

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::openProject(const QString &path, UnprovenClaim unproven)
{
    const QString canonical = pathToOpen(path);
    const QFileInfo info(canonical);
    if (!info.exists())
        throw ProjectFileNotFoundException(canonical);
    // Checked here so that a folder or an unreadable file gets a message
    // that names the problem instead of SQLite's "unable to open".
    if (!info.isFile())
        throw StateError(QStringLiteral("Project file is not a regular file: ") + canonical);
    if (!info.isReadable())
        throw StateError(QStringLiteral("Project file cannot be read: ") + canonical);

    const QString baseName = info.completeBaseName();
    auto database = newDatabase(canonical, unproven);
    try {
        // The first query opens the file and creates or upgrades its schema;
        // a newer or foreign file is refused here and left untouched.
        auto metadata = database->getMetadata();
        // A book this user may only read opens as it is: nothing can be
        // added to it.
        const bool readOnly = database->isReadOnly();
        if (!metadata && !readOnly) {
            database->initializeProject(baseName);
            metadata = database->getMetadata();
        }
        if (!readOnly)
            ensureStarterNode(*database);
        registerOpenedProject(canonical, metadata ? metadata->title : baseName);
    } catch (...) {
        database->close();
        throw;
    }
    return database;
}

// ---- new files ----

void ProjectLifecycleService::writeNewProjectFile(const QString &path, const ProjectDatabase::Clock &clock,
                                                  const std::function<void(ProjectDatabase &)> &build)
{
    ensureTargetDoesNotExist(path);
    QFile reserved;
    reserveTemporaryFile(path, reserved);
    reserved.close();
    const QString temporary = reserved.fileName();
    try {
        ProjectDatabase database(temporary);
        if (clock)
            database.setClock(clock);
        build(database);
        // Closed before the move: nothing is pending in a journal.
        database.close();
    } catch (...) {
        removeDatabaseFile(temporary);
        throw;
    }
    moveIntoPlace(temporary, path);
}

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::openNewProject(const QString &path, const QString &title)
{
    // The file was just made here: a claim file left beside its name belongs
    // to an earlier file of that name, whoever wrote it.
    auto database = newDatabase(path, UnprovenClaim::takeOver);
    try {
        registerOpenedProject(path, title);
    } catch (...) {
        database->close();
        removeDatabaseFile(path);
        throw;
    }
    return database;
}

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::buildNewProject(
    const QString &path, const QString &title, const std::function<void(ProjectDatabase &)> &build)
{
    writeNewProjectFile(path, _clock, build);
    return openNewProject(path, title);
}

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::createProject(const QString &path,
                                                                        const QString &languageCode,
                                                                        const QStringList &starterTitles,
                                                                        const QString &title,
                                                                        WritingMood writingMood)
{
    const QString target = projectPath(path);
    const QString trimmedTitle = ecma::trim(title);
    return buildNewProject(target, trimmedTitle, [&](ProjectDatabase &database) {
        database.initializeProject(trimmedTitle, languageCode, writingMood);
        for (const QString &starter : starterTitles)
            createStarterNode(database, starter);
    });
}

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::importManuscript(const QString &path,
                                                                           const ManuscriptDocument &document)
{
    return openImportedProject(writeImportedProject(path, document, _clock), document.title);
}

QString ProjectLifecycleService::writeImportedProject(const QString &path, const ManuscriptDocument &document,
                                                      const ProjectDatabase::Clock &clock,
                                                      const WorkProgress &progress)
{
    const QString target = projectPath(path);
    writeNewProjectFile(target, clock, [&](ProjectDatabase &database) {
        // One transaction: a commit per row would wait on the disk hundreds
        // of times for a long manuscript.
        database.inStructureTransaction([&] {
            database.initializeProject(document.title, document.languageCode, WritingMood::neutral);
            createImportedNodes(database, document, progress);
        });
    });
    return target;
}

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::openImportedProject(const QString &path,
                                                                              const QString &title)
{
    return openNewProject(path, title);
}

void ProjectLifecycleService::createImportedNodes(ProjectDatabase &database, const ManuscriptDocument &document,
                                                  const WorkProgress &progress)
{
    std::vector<ManuscriptSection> sections = document.sections;
    if (sections.empty())
        sections.push_back(ManuscriptSection{starterTitle, 1, QString(), true, false});

    std::vector<ImportedNodeParent> parents;
    const auto total = qint64(sections.size());
    qint64 done = 0;
    for (const ManuscriptSection &section : sections) {
        progress.step(done++, total);
        const int level = std::clamp(section.level, 1, 6);
        while (!parents.empty() && parents.back().level >= level)
            parents.pop_back();

        QString title = ecma::trim(section.title);
        if (title.isEmpty())
            title = untitledSectionTitle;

        CreateNodeOptions options;
        if (!parents.empty())
            options.parentId = parents.back().nodeId;
        options.status = BookNodeStatus::drafting;
        options.includeTitleInExport = section.includeTitle;
        options.startOnNewPage = section.startsOnNewPage;
        const qint64 nodeId = database.createNode(title, importedNodeType(level), options);

        CreateVersionOptions version;
        version.source = VersionSource::import;
        database.createVersion(section.text, importedVersionLabel, nodeId, version);

        parents.push_back({level, nodeId});
    }
}

// ---- built-in projects ----

std::shared_ptr<ProjectDatabase> ProjectLifecycleService::installBundledProject(const QByteArray &bytes,
                                                                                const QString &path)
{
    const QString target = projectPath(path);
    ensureTargetDoesNotExist(target);

    QFile file;
    reserveTemporaryFile(target, file);
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written) {
        QFile::remove(file.fileName());
        throw StateError(QStringLiteral("Project file could not be written: ") + target);
    }
    moveIntoPlace(file.fileName(), target);

    try {
        return openProject(target);
    } catch (...) {
        removeDatabaseFile(target);
        throw;
    }
}

} // namespace zembra
