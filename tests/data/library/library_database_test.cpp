/*
 * Checks the library database and the text forms of preferences, working on real files in a
 * temporary folder. The fixture points the database folder there, so a LibraryDatabase made in a
 * test uses library.sqlite in that folder unless the test redirects it. Tests write through one
 * instance and read back through it, through a second one or, after close(), with the sqlite3
 * program. Where timestamps or order matter, a test injects a clock and moves it by hand. The
 * AppPreferencesTest cases need no database: they pass stored text to the parsing helpers and
 * compare the result with a value or a default.
 */
#include "data/library/app_preferences.h"
#include "data/library/database_location.h"
#include "data/util/errors.h"
#include "data/library/library_database.h"
#include "data/store/sql_helpers.h"
#include "support/expect_error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>

using namespace zembra;
using ::testing::ElementsAre;

namespace {

// Reads a database with the SQLite command-line program, independent of the
// code under test.
QString sqliteCli(const QString &path, const QString &sql)
{
    QProcess process;
    // Read-only, so that looking at the file cannot change what a later check sees.
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"), path, sql});
    // False when the program cannot be started or runs longer than 30 seconds; the test is then
    // marked failed but goes on with whatever output there is.
    EXPECT_TRUE(process.waitForFinished(30000));
    // Trimming drops the newline that ends the output, so a caller can compare with a bare "2".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A file that cannot be opened marks the test as failed and yields an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class LibraryDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Has to happen before a test first uses a LibraryDatabase, because libraryPath() assumes
        // that the file is created in this folder.
        setDatabaseFolderOverride(dir.path());
    }
    // The override is set through a free function and so outlives the fixture. Left in place, it
    // would point later tests at a folder that has been deleted.
    void TearDown() override { setDatabaseFolderOverride(QString()); }

    QString libraryPath() const { return dir.filePath(QStringLiteral("library.sqlite")); }
    // Creates an empty file and returns its path. That is enough for registering a project here,
    // since these tests never open it as a database.
    QString touch(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // Keeps the order of listProjects(), which is what the ordering test compares.
    std::vector<QString> listedTitles(LibraryDatabase &library)
    {
        std::vector<QString> titles;
        for (const auto &project : library.listProjects())
            titles.push_back(project.title);
        return titles;
    }

    // Deletes the folder on destruction. Libraries are locals of the test body, so they are gone
    // before it.
    QTemporaryDir dir;
};

} // namespace

TEST_F(LibraryDatabaseTest, NewFileHasBothTablesAtVersionTwo)
{
    LibraryDatabase library;
    // The first use opens the file and creates the tables; constructing the object does not do it.
    EXPECT_TRUE(library.listProjects().empty());
    library.close();

    EXPECT_EQ(sqliteCli(libraryPath(), QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    // The filter leaves out SQLite's own entries, such as sqlite_sequence. Of the three names
    // left, projects_last_opened is an index, not a table. The inner ORDER BY fixes the order in
    // which the names are joined.
    EXPECT_EQ(sqliteCli(libraryPath(),
                        QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema "
                                       "WHERE name NOT LIKE 'sqlite_%' ORDER BY name)")),
              QStringLiteral("app_preferences,projects,projects_last_opened"));
    // WAL mode is recorded in the file itself, so a fresh connection would report "wal" here if
    // the library had switched to it.
    EXPECT_EQ(sqliteCli(libraryPath(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
}

TEST_F(LibraryDatabaseTest, CreatesAMissingDatabaseFolder)
{
    const QString nested = dir.filePath(QStringLiteral("a/b"));
    // Replaces the folder set in SetUp(); TearDown() clears this one as well.
    setDatabaseFolderOverride(nested);
    LibraryDatabase library;
    // The write forces the file open. SQLite does not create folders, so both "a" and "a/b" must
    // have been made by then.
    library.setPreference(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_TRUE(QFileInfo::exists(nested + QStringLiteral("/library.sqlite")));
    EXPECT_EQ(defaultDatabasePath(QStringLiteral("x.zembra")), nested + QStringLiteral("/x.zembra"));
}

TEST_F(LibraryDatabaseTest, VersionOneFileGainsPreferencesAndKeepsItsProjects)
{
    {
        // The inner scope closes this connection before the library opens the same file.
        SQLite::Database db(libraryPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The version 1 layout: the projects table and its index, but no app_preferences. The
        // row's times, 5 and 6, are small distinct numbers, so a swapped or refreshed timestamp
        // would show.
        db.exec("CREATE TABLE projects (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
                "file_path TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
                "last_opened_at INTEGER, archived_at INTEGER);"
                "CREATE INDEX projects_last_opened ON projects(last_opened_at);"
                "INSERT INTO projects (title, file_path, created_at, updated_at) VALUES ('Old', '/books/old.zembra', 5, 6);"
                "PRAGMA user_version = 1;");
    }
    LibraryDatabase library;
    const auto projects = library.listProjects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].title, QStringLiteral("Old"));
    EXPECT_EQ(projects[0].createdAt, 5);
    EXPECT_EQ(projects[0].updatedAt, 6);
    // Succeeds only if the upgrade has added the preferences table.
    library.setPreference(QStringLiteral("app.language"), QStringLiteral("russian"));
    EXPECT_EQ(library.getPreference(QStringLiteral("app.language")), QStringLiteral("russian"));
    library.close();
    EXPECT_EQ(sqliteCli(libraryPath(), QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
}

TEST_F(LibraryDatabaseTest, RefusesNewerAndForeignFilesAndLeavesThemUntouched)
{
    struct Case { const char *name; const char *setup; const char *message; };
    // The second file sets no user_version, so it reads 0 just like a brand-new file. The version
    // cannot tell the two apart; the refusal has to come from the table it finds.
    const Case cases[] = {
        {"newer version", "CREATE TABLE projects (id INTEGER PRIMARY KEY); PRAGMA user_version = 3;",
         "The library database was created by a newer version of Zembra."},
        {"someone else's database", "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine');",
         "The library database is not a Zembra library."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the previous case's library must go first.
        QFile::remove(libraryPath());
        {
            SQLite::Database db(libraryPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(c.setup);
        }
        const QByteArray before = fileBytes(libraryPath());
        LibraryDatabase library;
        // The constructor stands outside the check because the error belongs to the first use,
        // when the file is opened.
        zembra::testing::expectError<StateError>([&] { library.listProjects(); }, QString::fromUtf8(c.message));
        EXPECT_FALSE(library.isOpen());
        // A second attempt tries the whole opening again and fails the same way.
        zembra::testing::expectError<StateError>([&] { library.getPreference(QStringLiteral("k")); },
                                                 QString::fromUtf8(c.message));
        // Comparing bytes also catches a change in the file header, which a look at the tables
        // would miss.
        EXPECT_EQ(fileBytes(libraryPath()), before);

        // Without the refused file the same instance makes a new library.
        QFile::remove(libraryPath());
        library.setPreference(QStringLiteral("k"), QStringLiteral("v"));
        EXPECT_TRUE(library.isOpen());
        EXPECT_EQ(library.getPreference(QStringLiteral("k")), QStringLiteral("v"));
    }
}

TEST_F(LibraryDatabaseTest, ArchivedProjectComesBackWithItsIdAndCreationTime)
{
    qint64 now = 1000;
    LibraryDatabase library;
    // The clock reads the local by reference, so assigning to now moves the time. The variable is
    // declared before the library and therefore outlives it.
    library.setClock([&] { return now; });
    const QString path = touch(QStringLiteral("novel.zembra"));

    const qint64 id = library.registerProject(path, QStringLiteral("Novel"));
    now = 2000;
    library.markProjectOpenedByPath(path);
    now = 3000;
    library.archiveProject(id);
    EXPECT_TRUE(library.listProjects().empty());
    EXPECT_TRUE(QFileInfo::exists(path)); // the file itself is not touched

    now = 4000;
    // Registering an archived path revives its row instead of adding one, hence the same id.
    EXPECT_EQ(library.registerProject(path, QStringLiteral("Novel, revised")), id);
    const auto projects = library.listProjects();
    ASSERT_EQ(projects.size(), 1u);
    // Created at 1000, changed at 4000 by the new registration and last opened at 2000. The
    // archiving at 3000 leaves no trace, and the archive time is empty again.
    const LibraryProject expected{id, QStringLiteral("Novel, revised"), path, 1000, 4000, 2000, std::nullopt};
    EXPECT_EQ(projects[0], expected);
}

TEST_F(LibraryDatabaseTest, ListsOpenedProjectsByLastOpeningThenTheOthersByLastChange)
{
    qint64 now = 100;
    LibraryDatabase library;
    library.setClock([&] { return now; });
    const QString a = touch(QStringLiteral("a.zembra"));
    const QString b = touch(QStringLiteral("b.zembra"));
    const QString c = touch(QStringLiteral("c.zembra"));
    const QString d = touch(QStringLiteral("d.zembra"));
    const QString e = touch(QStringLiteral("e.zembra"));
    // A, B, C and D are registered at 100, 200, 300 and 400.
    for (const auto &[path, title] : {std::pair{a, "A"}, {b, "B"}, {c, "C"}, {d, "D"}}) {
        library.registerProject(path, QString::fromLatin1(title));
        now += 100;
    }
    now = 400; // E changes at the same moment as D: the newer entry wins
    library.registerProject(e, QStringLiteral("E"));
    now = 1000;
    library.markProjectOpenedByPath(a);
    now = 2000;
    library.markProjectOpenedByPath(b);
    library.markProjectOpenedByPath(dir.filePath(QStringLiteral("unknown.zembra"))); // no row, no change

    // B was opened at 2000 and A at 1000, so they lead. The rest were never opened: E and D both
    // changed at 400 and E was added later, then comes C with 300.
    EXPECT_THAT(listedTitles(library), ElementsAre("B", "A", "E", "D", "C"));
}

TEST_F(LibraryDatabaseTest, OneBookIsOneEntryWhicheverPathReachesIt)
{
    const QString path = touch(QStringLiteral("book.zembra"));
    // The folder must exist, or the path through "sub/.." would not resolve to the book.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString viaDots = dir.filePath(QStringLiteral("sub/../book.zembra"));
    const QString viaLink = dir.filePath(QStringLiteral("link.zembra"));
    ASSERT_TRUE(QFile::link(path, viaLink));

    LibraryDatabase library;
    const qint64 id = library.registerProject(path, QStringLiteral("Book"));
    EXPECT_EQ(library.registerProject(viaDots, QStringLiteral("Book")), id);
    EXPECT_EQ(library.registerProject(viaLink, QStringLiteral("Book")), id);
    library.markProjectOpenedByPath(viaLink);

    const auto projects = library.listProjects();
    ASSERT_EQ(projects.size(), 1u);
    // The stored path is the canonical one, whichever spelling was registered last. The expected
    // value is canonicalised too, because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(projects[0].filePath, QFileInfo(path).canonicalFilePath());
    EXPECT_TRUE(projects[0].lastOpenedAt.has_value());

    // A relative path is made absolute against the working folder.
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process and is put back below. The check in between
    // is an EXPECT, so a failure does not skip that step.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(library.registerProject(QStringLiteral("book.zembra"), QStringLiteral("Book")), id);
    QDir::setCurrent(previous);
}

TEST_F(LibraryDatabaseTest, PreferencesHoldOneValuePerKey)
{
    LibraryDatabase library;
    EXPECT_EQ(library.getPreference(QStringLiteral("editor.text_scale")), std::nullopt);
    library.setPreference(QStringLiteral("editor.text_scale"), QStringLiteral("1.25"));
    library.setPreference(QStringLiteral("editor.text_scale"), QStringLiteral("2.0"));
    EXPECT_EQ(library.getPreference(QStringLiteral("editor.text_scale")), QStringLiteral("2.0"));
    // One row after two writes: the second replaced the first value.
    EXPECT_EQ(sql::queryInt(library.database(), "SELECT count(*) FROM app_preferences"), 1);
}

TEST_F(LibraryDatabaseTest, InstancesHaveTheirOwnConnections)
{
    LibraryDatabase first;
    LibraryDatabase second;
    first.setPreference(QStringLiteral("k"), QStringLiteral("1"));
    // The write is visible to the other connection at once, so it was committed without waiting
    // for close().
    EXPECT_EQ(second.getPreference(QStringLiteral("k")), QStringLiteral("1"));
    first.close();
    EXPECT_TRUE(second.isOpen());
    second.setPreference(QStringLiteral("k"), QStringLiteral("2"));
    // A closed instance opens again on its next use.
    EXPECT_EQ(first.getPreference(QStringLiteral("k")), QStringLiteral("2"));
}

namespace {
enum class Language { system, english, russian };
} // namespace
// Gives preferenceEnum the text of each enumerator, in declaration order: russian has the value 2
// and is names[2]. The specialisation stands outside the unnamed namespace because C++ requires it
// in a namespace enclosing the template.
template<> struct zembra::EnumNames<Language> {
    [[maybe_unused]] static constexpr const char *typeName = "Language";
    static constexpr std::array<const char *, 3> names{"system", "english", "russian"};
};

TEST(AppPreferencesTest, EnumerationValuesMatchNamesExactly)
{
    // An unknown name, a different letter case and a missing value fall back to the second
    // argument.
    EXPECT_EQ(preferenceEnum(std::optional<QString>(QStringLiteral("russian")), Language::system), Language::russian);
    EXPECT_EQ(preferenceEnum(std::optional<QString>(QStringLiteral("german")), Language::system), Language::system);
    EXPECT_EQ(preferenceEnum(std::optional<QString>(QStringLiteral("Russian")), Language::system), Language::system);
    EXPECT_EQ(preferenceEnum(std::optional<QString>(), Language::english), Language::english);
}

TEST(AppPreferencesTest, EditorNumbersAreTakenOnlyFromTheAcceptedValues)
{
    using namespace editor_preferences;
    struct Case { std::optional<QString> stored; double expected; };
    // The comparison is by number, so "2" and "2.0" both give 2.0. "1.3" is a valid number but not
    // an accepted scale, so it gives the default 1.0, as unreadable text does.
    const Case cases[] = {
        {QStringLiteral("1.25"), 1.25}, {QStringLiteral("2.0"), 2.0}, {QStringLiteral("2"), 2.0},
        {QStringLiteral("1.3"), 1.0},   {QStringLiteral("large"), 1.0}, {QStringLiteral(""), 1.0},
        {std::nullopt, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(editorNumberFromText(c.stored, textScales, defaultTextScale), c.expected);
    }
    EXPECT_EQ(editorNumberFromText(QStringLiteral("8.0"), paragraphSpacings, defaultParagraphSpacing), 8);
    EXPECT_EQ(editorNumberFromText(QStringLiteral("1.7"), lineHeights, defaultLineHeight), 1.7);

    // Whole numbers keep one decimal, 8 becoming "8.0"; others are written without padding.
    EXPECT_EQ(editorNumberText(1.45), QStringLiteral("1.45"));
    EXPECT_EQ(editorNumberText(8), QStringLiteral("8.0"));
    EXPECT_EQ(editorNumberText(0), QStringLiteral("0.0"));
    EXPECT_EQ(editorNumberText(0.75), QStringLiteral("0.75"));
    // The fallback -1 is not a scale, so a value that failed to parse cannot pass as a match.
    for (const double scale : textScales) // every accepted value survives the round trip
        EXPECT_EQ(editorNumberFromText(editorNumberText(scale), textScales, -1), scale);
}

TEST(AppPreferencesTest, SeenSlidesAreASortedJsonArray)
{
    // The number and the null are skipped without rejecting the strings around them.
    const auto stored = welcomeSeenIdsFromText(QStringLiteral(R"(["tree", 3, "editor", null])"));
    EXPECT_EQ(stored, (QSet<QString>{QStringLiteral("tree"), QStringLiteral("editor")}));
    auto all = stored;
    all.insert(QStringLiteral("backups"));
    // A QSet has no fixed order; sorting makes the same set give the same text.
    EXPECT_EQ(welcomeSeenIdsText(all), QStringLiteral(R"(["backups","editor","tree"])"));

    // The last two are valid JSON but not arrays, and count as nothing seen.
    for (const auto &bad : {QStringLiteral("not json"), QStringLiteral(R"({"a":"b"})"), QStringLiteral("\"tree\"")})
        EXPECT_TRUE(welcomeSeenIdsFromText(bad).isEmpty()) << bad.toStdString();
    EXPECT_TRUE(welcomeSeenIdsFromText(std::nullopt).isEmpty());
    EXPECT_EQ(welcomeSeenIdsText({}), QStringLiteral("[]"));
}
