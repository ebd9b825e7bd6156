/*
 * Checks how the lifecycle service opens, creates, imports and installs project files, and what
 * each leaves on disk and in the library. The tests look at the returned database, the recent list
 * and the exact contents of the test folder, so a forgotten temporary file or lock shows up as an
 * extra name. Successful roads are compared through a flat summary of the book's nodes. Failing
 * ones must keep a file that was there as it was, remove one they began, and register nothing.
 */
#include "session/project_lifecycle_service.h"

#include "data/exchange/manuscript_document.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/workspace/lifecycle_fixture.h"
#include "support/expect_error.h"
#include "session/reading_order.h"

#include <QFileInfo>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;
using namespace zembra::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zembra::testing::expectError;

namespace {

class ProjectLifecycleServiceTest : public ::testing::Test
{
protected:
    LifecycleFolders folders;
    LibraryDatabase library;
    ProjectLifecycleService service{library};

    // Valid for files that exist; for a missing one Qt returns an empty string, so a comparison
    // with it would say nothing.
    QString canonical(const QString &name) const { return QFileInfo(folders.pathOf(name)).canonicalFilePath(); }

    // Title, type, parent title (empty for a top-level node) and current
    // version label and text of every node, in reading order.
    struct NodeSummary
    {
        QString title;
        BookNodeType type;
        QString parent;
        QString label;
        QString content;
        // ElementsAre compares whole summaries with this operator, so one check covers all five
        // fields.
        bool operator==(const NodeSummary &) const = default;
        // Lets a failed comparison print readable nodes; the type appears as its number.
        friend std::ostream &operator<<(std::ostream &out, const NodeSummary &node)
        {
            return out << node.title.toStdString() << " (" << int(node.type) << ") under \""
                       << node.parent.toStdString() << "\" " << node.label.toStdString() << ": \""
                       << node.content.toStdString() << "\"";
        }
    };
    // Flattens the book into reading order, then looks up each node's parent and current version.
    static std::vector<NodeSummary> summary(ProjectDatabase &db)
    {
        const auto nodes = db.listNodes();
        std::vector<NodeSummary> result;
        for (const BookNode &node : flattenBookNodes(nodes)) {
            QString parent;
            for (const BookNode &other : nodes) {
                // parentId is an optional, and an empty one equals no id, so a top-level node
                // keeps the empty parent name.
                if (node.parentId == other.id)
                    parent = other.title;
            }
            const auto version = db.getCurrentVersion(node.id);
            // A node without a version gives an empty label and text. A label of "Draft 1" with
            // empty text therefore shows that a version exists and is blank.
            result.push_back({node.title, node.nodeType, parent, version ? version->label : QString(),
                              version ? version->content : QString()});
        }
        return result;
    }
};

// Opening completes a bare project file: it supplies metadata, a first chapter with a blank
// version, and an entry in the library.
TEST_F(ProjectLifecycleServiceTest, OpeningAFileWithoutMetadataNamesItAfterTheFileAndGivesItAStarterChapter)
{
    const QString path = folders.pathOf(QStringLiteral("My Novel.zembra"));
    // The temporary database ends with this statement, so the file is closed again before the
    // service opens it.
    ProjectDatabase(path).listNodes(); // a project file with its schema and nothing else

    auto db = service.openProject(path);
    const auto metadata = db->getMetadata();
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->title, QStringLiteral("My Novel"));
    // The language an opened file gets when it has no metadata to say otherwise.
    EXPECT_EQ(metadata->languageCode, QStringLiteral("ru"));
    EXPECT_EQ(metadata->writingMood, WritingMood::neutral);
    EXPECT_THAT(summary(*db), ElementsAre(NodeSummary{QStringLiteral("Chapter 1"), BookNodeType::chapter, QString(),
                                                      QStringLiteral("Draft 1"), QString()}));
    EXPECT_EQ(db->listNodes().front().status, BookNodeStatus::drafting);

    const auto projects = library.listProjects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects.front().title, QStringLiteral("My Novel"));
    EXPECT_EQ(projects.front().filePath, canonical(QStringLiteral("My Novel.zembra")));
    EXPECT_TRUE(projects.front().lastOpenedAt);
}

// Nodes in the trash do not count as content, so a book with nothing else is treated like an empty
// one.
TEST_F(ProjectLifecycleServiceTest, OpeningABookWhoseNodesAreAllInTheTrashAddsAStarterChapterEveryTime)
{
    const QString path = folders.pathOf(QStringLiteral("book.zembra"));
    qint64 trashed = 0;
    {
        ProjectDatabase db(path);
        db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        trashed = db.createNode(QStringLiteral("Old"), BookNodeType::chapter);
        db.trashNode(trashed);
    }
    auto db = service.openProject(path);
    EXPECT_THAT(summary(*db), ElementsAre(NodeSummary{QStringLiteral("Chapter 1"), BookNodeType::chapter, QString(),
                                                      QStringLiteral("Draft 1"), QString()}));
    ASSERT_EQ(db->listTrashedRoots().size(), 1u);
    // The old chapter stays in the trash; the starter is added beside it and does not bring it
    // back.
    EXPECT_EQ(db->listTrashedRoots().front().id, trashed);

    // Trashing the starter as well brings another one at the next opening.
    db->trashNode(db->listNodes().front().id);
    // Closed by hand, because db still holds the book and the same file is opened again on the
    // next line.
    db->close();
    auto again = service.openProject(path);
    EXPECT_EQ(again->listNodes().size(), 1u);
    // The old chapter and the first starter are both in the trash now, while the one listed node
    // is the second starter.
    EXPECT_EQ(again->listTrashedRoots().size(), 2u);
    // Opening a book that has chapters adds nothing.
    again->close();
    EXPECT_EQ(service.openProject(path)->listNodes().size(), 1u);
}

// Feeds the service nine paths that are no usable project. Each must be refused with an exception
// that has a message, and the files must keep their contents.
TEST_F(ProjectLifecycleServiceTest, OpeningRefusesWhatIsNotAProjectFileAndLeavesItAsItWas)
{
    const QString newer = folders.pathOf(QStringLiteral("newer.zembra"));
    ProjectDatabase(newer).listNodes();
    sqliteCli(newer, QStringLiteral("PRAGMA user_version = 99;"));
    const QString foreign = folders.pathOf(QStringLiteral("foreign.zembra"));
    // A sound SQLite database that belongs to something else: the extension and the file format
    // fit, but the tables are not those of a project.
    sqliteCli(foreign, QStringLiteral("CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES ('mine');"));
    const QString folder = folders.pathOf(QStringLiteral("folder.zembra"));
    QDir().mkpath(folder);
    const QString text = folders.pathOf(QStringLiteral("notes.txt"));
    writeBytes(text, "not a project");
    const QString garbage = folders.pathOf(QStringLiteral("garbage.zembra"));
    // The right extension on bytes that are no database at all.
    writeBytes(garbage, QByteArray(4096, 'x'));
    // Files that cannot be read to their end, or would take long to: none
    // may hold the opening.
    const QString pipe = folders.pathOf(QStringLiteral("pipe.zembra"));
    // Opening a pipe for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString endless = folders.pathOf(QStringLiteral("endless.zembra"));
    // The link leads to a device that gives zeros without end, so reading it to the end would
    // never finish.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(endless).constData()), 0);
    const QString huge = folders.pathOf(QStringLiteral("huge.zembra"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1 << 32 is 4294967296 bytes, or 4 GiB. The file is only extended, not filled, and reads
        // back as zeros.
        ASSERT_TRUE(file.resize(qint64(1) << 32));
    }

    struct Case
    {
        QString path;
        // Left empty where the wording is not fixed by this test; any message that is not empty
        // will then do.
        QString messageStart;
        // False for the pipe, the endless file and the huge one: reading those whole for a
        // comparison would block, never end, or take 4 GiB of memory.
        bool compareBytes = true;
    };
    const std::vector<Case> cases = {
        {folders.pathOf(QStringLiteral("missing.zembra")),
         QStringLiteral("Project file was not found: ") + QFileInfo(folders.root()).canonicalFilePath()},
        {folder, QStringLiteral("Project file is not a regular file: ")},
        {text, QStringLiteral("A project file must have the extension .zembra: ")},
        {newer, QString()},
        {foreign, QString()},
        {garbage, QString()},
        {pipe, QStringLiteral("Project file is not a regular file: "), false},
        {endless, QString(), false},
        {huge, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = c.compareBytes ? fileBytes(c.path) : QByteArray();
        try {
            service.openProject(c.path);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "opened";
        } catch (const std::exception &error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_FALSE(message.isEmpty());
            if (!c.messageStart.isEmpty()) {
                EXPECT_TRUE(message.startsWith(c.messageStart)) << error.what();
            }
        }
        if (c.compareBytes) {
            EXPECT_EQ(fileBytes(c.path), before);
        }
    }
    // The huge file is as it was: as long, and nothing written at its start.
    EXPECT_EQ(QFileInfo(huge).size(), qint64(1) << 32);
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file is too long to compare. The first 64 KiB are enough to reveal a database
        // header, which SQLite writes at the very start.
        EXPECT_EQ(file.read(65536), QByteArray(65536, '\0'));
    }
    EXPECT_THAT(library.listProjects(), IsEmpty());
    // Reads the foreign table through SQLite as well, which shows that it is still a working
    // database.
    EXPECT_EQ(sqliteCli(foreign, QStringLiteral("SELECT body FROM notes;")), QStringLiteral("mine"));
}

// A book the window followed to a name without the extension is listed
// under that name, and opens from the list; a path without the extension
// that the list does not hold is still refused.
TEST_F(ProjectLifecycleServiceTest, ABookOfTheListOpensUnderANameWithoutTheExtension)
{
    const QString path = folders.pathOf(QStringLiteral("followed.zembra"));
    ProjectDatabase(path).listNodes();
    // Opening it once under its proper name completes the project; it is closed again before the
    // file is renamed.
    service.openProject(path)->close();
    const QString followed = folders.pathOf(QStringLiteral("followed"));
    ASSERT_TRUE(QFile::rename(path, followed));
    const QString listed = QFileInfo(followed).canonicalFilePath();
    // The list holds canonical paths, so the new name is registered in that form and can be
    // matched when the book is opened.
    library.registerProject(listed, QStringLiteral("followed"));
    const QString unlisted = folders.pathOf(QStringLiteral("copy"));
    // The copy has the same bytes as the listed book, so its refusal can come only from its name
    // and its absence from the list.
    ASSERT_TRUE(QFile::copy(followed, unlisted));

    auto opened = service.openProject(followed);
    EXPECT_FALSE(opened->listNodes().empty());
    opened->close();
    expectError<ArgumentError>([&] { service.openProject(unlisted); },
                               QStringLiteral("A project file must have the extension .zembra: ")
                                   + QFileInfo(unlisted).canonicalFilePath());
}

TEST_F(ProjectLifecycleServiceTest, OpeningAFileWithoutReadPermissionSaysSo)
{
    // Permission bits do not stop the superuser, so the opening would succeed and the test would
    // fail for no good reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    const QString path = folders.pathOf(QStringLiteral("locked.zembra"));
    ProjectDatabase(path).listNodes();
    // Leaves write permission alone, so the file is found and is a regular one, and reading is the
    // step that fails.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    expectError<StateError>([&] { service.openProject(path); },
                                     QStringLiteral("Project file cannot be read: ") + canonical("locked.zembra"));
}

TEST_F(ProjectLifecycleServiceTest, ProjectFileErrorsCarryThePath)
{
    const QString path = folders.pathOf(QStringLiteral("missing.zembra"));
    try {
        service.openProject(path);
        FAIL() << "opened";
    } catch (const ProjectFileNotFoundException &error) {
        // The exception carries the path as the service normalises it, not as the caller wrote it,
        // and the message ends with that same path.
        EXPECT_EQ(error.path(), ProjectLifecycleService::projectPath(path));
        EXPECT_EQ(error.message(), QStringLiteral("Project file was not found: ") + error.path());
    }
}

// Checks a new project from its metadata to its nodes, its library entry and the files in the
// folder.
TEST_F(ProjectLifecycleServiceTest, CreatingWritesTheStarterChaptersInOrderAndRegistersTheTrimmedTitle)
{
    const QString path = folders.pathOf(QStringLiteral("essays.zembra"));
    auto db = service.createProject(path, QStringLiteral("en"), {QStringLiteral("Article 1"), QStringLiteral("Article 2")},
                                    QStringLiteral("  Essays \u00A0"), WritingMood::articles);
    const auto metadata = db->getMetadata();
    ASSERT_TRUE(metadata);
    // The title was given with two spaces before it and a space and a no-break space after it. All
    // are trimmed, so the library and the metadata agree on "Essays".
    EXPECT_EQ(metadata->title, QStringLiteral("Essays"));
    EXPECT_EQ(metadata->languageCode, QStringLiteral("en"));
    EXPECT_EQ(metadata->writingMood, WritingMood::articles);
    EXPECT_THAT(summary(*db),
                ElementsAre(NodeSummary{QStringLiteral("Article 1"), BookNodeType::chapter, QString(),
                                        QStringLiteral("Draft 1"), QString()},
                            NodeSummary{QStringLiteral("Article 2"), BookNodeType::chapter, QString(),
                                        QStringLiteral("Draft 1"), QString()}));
    EXPECT_EQ(db->path(), canonical(QStringLiteral("essays.zembra")));

    ASSERT_EQ(library.listProjects().size(), 1u);
    EXPECT_EQ(library.listProjects().front().title, QStringLiteral("Essays"));
    // Only the project and, while it is open, its claim are left in the
    // folder: no temporary file, no journal.
    EXPECT_THAT(folders.entries(), ElementsAre(QStringLiteral(".essays.zembra.lock"), QStringLiteral("data"),
                                               QStringLiteral("essays.zembra")));
    // A second reader sees a sound project.
    EXPECT_EQ(sqliteCli(path, QStringLiteral("PRAGMA quick_check;")), QStringLiteral("ok"));
}

// The three ways of making a new file share one rule: a name already taken is refused, whatever
// the file behind it contains.
TEST_F(ProjectLifecycleServiceTest, ANewProjectNeverTakesThePlaceOfAnExistingFile)
{
    const QString existing = folders.pathOf(QStringLiteral("taken.zembra"));
    // Not a project, so the refusal has to come from the file being there and not from reading it.
    writeBytes(existing, "my own data");
    const ManuscriptDocument document{QStringLiteral("Imported")};

    const std::vector<std::function<void()>> roads = {
        [&] { service.createProject(existing, QStringLiteral("en"), {QStringLiteral("Chapter 1")},
                                    QStringLiteral("Book"), WritingMood::novel); },
        [&] { service.importManuscript(existing, document); },
        [&] { service.installBundledProject(projectBytes(folders.root(), QStringLiteral("Demo")), existing); },
    };
    for (size_t i = 0; i < roads.size(); ++i) {
        SCOPED_TRACE(i);
        expectError<ProjectFileAlreadyExistsException>(
            roads[i], QStringLiteral("Project file already exists: ") + canonical(QStringLiteral("taken.zembra")));
        EXPECT_EQ(fileBytes(existing), QByteArray("my own data"));
    }
    // No lock file remains beside the taken one, so a refused road leaves no claim behind either.
    EXPECT_THAT(folders.entries(), ElementsAre(QStringLiteral("data"), QStringLiteral("taken.zembra")));
    EXPECT_THAT(library.listProjects(), IsEmpty());
}

// Breaks the creation at two points, before and after the project is complete, and expects the
// folder to be empty of project files both times.
TEST_F(ProjectLifecycleServiceTest, AFailedCreationLeavesNoFileBehind)
{
    const QString path = folders.pathOf(QStringLiteral("broken.zembra"));
    // The clock fails part-way through the starter chapters.
    int calls = 0;
    // Calls 1 to 3 return 1000 and the fourth throws, so some of the work is already done when the
    // error comes.
    service.setClock([&calls]() -> qint64 {
        if (++calls > 3)
            throw StateError(QStringLiteral("clock stopped"));
        return 1000;
    });
    expectError<StateError>(
        [&] { service.createProject(path, QStringLiteral("en"), {QStringLiteral("One"), QStringLiteral("Two")},
                                    QStringLiteral("Broken"), WritingMood::novel); },
        QStringLiteral("clock stopped"));
    // The data folder alone remains: neither the target, nor a temporary file, nor a lock.
    EXPECT_THAT(folders.entries(), ElementsAre(QStringLiteral("data")));

    // A failure after the file is in place (the library cannot be written)
    // removes it as well.
    service.setClock({});
    library.close();
    // A folder now bears the name of the library's database file, and SQLite cannot open a folder
    // as a database, so registering the new project fails.
    QDir(folders.dataFolder()).mkpath(QStringLiteral("library.sqlite"));
    EXPECT_ANY_THROW(service.createProject(path, QStringLiteral("en"), {QStringLiteral("One")},
                                           QStringLiteral("Broken"), WritingMood::novel));
    EXPECT_ANY_THROW(service.importManuscript(path, ManuscriptDocument{QStringLiteral("Broken")}));
    EXPECT_THAT(folders.entries(), ElementsAre(QStringLiteral("data")));
}

// Six sections cover nesting, a skipped level, a blank title and levels outside the range 1 to 6.
// A section goes under the nearest earlier one with a lower level; level 1 makes a chapter, 2 a
// subchapter, and 3 or deeper a scene.
TEST_F(ProjectLifecycleServiceTest, ImportingBuildsTheTreeFromTheSectionLevels)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Imported Novel");
    document.languageCode = QStringLiteral("en");
    const auto section = [](QString title, int level, QString text) {
        return ManuscriptSection{std::move(title), level, std::move(text), true, false};
    };
    document.sections = {
        section(QStringLiteral("One"), 1, QStringLiteral("First **chapter**.")),
        section(QStringLiteral("Deep scene"), 3, QStringLiteral("A scene.")),
        section(QStringLiteral("Sub"), 2, QString()),
        section(QStringLiteral("Two"), 1, QStringLiteral("Second.")),
        section(QStringLiteral(" \t "), 0, QStringLiteral("Level 0 counts as a chapter.")),
        section(QStringLiteral("Too deep"), 9, QStringLiteral("Level 9 counts as 6.")),
    };
    // Section 3 is "Two". Its two flags are set against those of the other sections, to show that
    // they are carried over node by node.
    document.sections[3].includeTitle = false;
    document.sections[3].startsOnNewPage = true;

    auto db = service.importManuscript(folders.pathOf(QStringLiteral("imported.zembra")), document);
    const QString draft = QStringLiteral("Imported draft");
    // "Deep scene" skips level 2 and hangs directly under "One". "Sub", at level 2, comes after a
    // level 3 section, so it goes back up to "One" as well. The blank title at level 0 becomes a
    // chapter called "Untitled section", and "Too deep" finds its parent there, not in "Two".
    EXPECT_THAT(summary(*db),
                ElementsAre(NodeSummary{QStringLiteral("One"), BookNodeType::chapter, QString(), draft,
                                        QStringLiteral("First **chapter**.")},
                            NodeSummary{QStringLiteral("Deep scene"), BookNodeType::scene, QStringLiteral("One"),
                                        draft, QStringLiteral("A scene.")},
                            NodeSummary{QStringLiteral("Sub"), BookNodeType::subchapter, QStringLiteral("One"),
                                        draft, QString()},
                            NodeSummary{QStringLiteral("Two"), BookNodeType::chapter, QString(), draft,
                                        QStringLiteral("Second.")},
                            NodeSummary{QStringLiteral("Untitled section"), BookNodeType::chapter, QString(), draft,
                                        QStringLiteral("Level 0 counts as a chapter.")},
                            NodeSummary{QStringLiteral("Too deep"), BookNodeType::scene,
                                        QStringLiteral("Untitled section"), draft,
                                        QStringLiteral("Level 9 counts as 6.")}));

    // Reading order equals the order of the sections here, so node 3 is again "Two" and node 0 is
    // "One".
    const auto nodes = flattenBookNodes(db->listNodes());
    EXPECT_FALSE(nodes[3].includeTitleInExport);
    EXPECT_TRUE(nodes[3].startOnNewPage);
    EXPECT_TRUE(nodes[0].includeTitleInExport);
    for (const BookNode &node : nodes) {
        EXPECT_EQ(node.status, BookNodeStatus::drafting);
        EXPECT_EQ(db->getCurrentVersion(node.id)->source, VersionSource::import);
    }
    const auto metadata = db->getMetadata();
    EXPECT_EQ(metadata->title, QStringLiteral("Imported Novel"));
    EXPECT_EQ(metadata->languageCode, QStringLiteral("en"));
    // The document brings a title and a language but no mood, so the project gets the neutral one.
    EXPECT_EQ(metadata->writingMood, WritingMood::neutral);
    EXPECT_EQ(library.listProjects().front().title, QStringLiteral("Imported Novel"));
}

// A project always needs a chapter to write in, so an import without sections makes one. It
// carries the label of an import, not the "Draft 1" of the starter chapter made on opening.
TEST_F(ProjectLifecycleServiceTest, ImportingADocumentWithoutSectionsGivesOneEmptyChapter)
{
    auto db = service.importManuscript(folders.pathOf(QStringLiteral("empty.zembra")),
                                       ManuscriptDocument{QStringLiteral("Empty")});
    EXPECT_THAT(summary(*db), ElementsAre(NodeSummary{QStringLiteral("Chapter 1"), BookNodeType::chapter, QString(),
                                                      QStringLiteral("Imported draft"), QString()}));
}

// The bundled bytes already hold a chapter, so opening them adds no starter, and the title in the
// library comes from their own metadata, not from the file name.
TEST_F(ProjectLifecycleServiceTest, InstallingWritesTheBytesAndOpensThemLikeAnyProject)
{
    const QString path = folders.pathOf(QStringLiteral("demo.zembra"));
    auto db = service.installBundledProject(projectBytes(folders.root(), QStringLiteral("Demo")), path);
    EXPECT_EQ(db->getMetadata()->title, QStringLiteral("Demo"));
    EXPECT_THAT(summary(*db), ElementsAre(NodeSummary{QStringLiteral("Opening"), BookNodeType::chapter, QString(),
                                                      QStringLiteral("Draft 1"), QStringLiteral("It begins.")}));
    EXPECT_EQ(library.listProjects().front().title, QStringLiteral("Demo"));
    // The bytes for the demo are made in this same folder, and the list shows that nothing of that
    // is left over.
    EXPECT_THAT(folders.entries(), ElementsAre(QStringLiteral(".demo.zembra.lock"), QStringLiteral("data"),
                                               QStringLiteral("demo.zembra")));
}

// That the bytes are no project comes out when they are opened as one, so the installation has to
// clear away its file and its lock after that failure.
TEST_F(ProjectLifecycleServiceTest, InstallingBytesThatAreNoProjectLeavesNoFile)
{
    const QString path = folders.pathOf(QStringLiteral("demo.zembra"));
    EXPECT_ANY_THROW(service.installBundledProject(QByteArray(8192, 'z'), path));
    EXPECT_THAT(folders.entries(), ElementsAre(QStringLiteral("data")));
    EXPECT_THAT(library.listProjects(), IsEmpty());
}

} // namespace
