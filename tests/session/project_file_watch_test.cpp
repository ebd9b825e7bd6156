// The open book's file deleted, sent to the Trash, renamed or moved while
// nothing uses the book: the window's idle watch and the program's end look
// at it as a save does, so that the book is written back where it was (or
// followed to its new name) though no save comes after.
#include "session/project_file_watch.h"
#include "session/project_session_controller.h"
#include "session/workspace_save_registry.h"

#include "data/store/project_database.h"
#include "support/event_wait.h"
#include "support/scoped_environment.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sys/resource.h>

using namespace zembra;

namespace {

QString storedText(const QString &path, qint64 version)
{
    ProjectDatabase reader(path);
    for (const BookNode &node : reader.listNodes()) {
        for (const NodeVersion &each : reader.listVersions(node.id)) {
            if (each.id == version)
                return each.content;
        }
    }
    return QString();
}

// While it lives, no file this process writes may grow past its first page,
// as on a full disk or past a quota: a write-back fails after its temporary
// file was made. Each write refused counts (the signal that tells it is
// counted instead of ending the program).
class FilesCannotGrow
{
public:
    FilesCannotGrow()
    {
        refused = 0;
        struct sigaction counting = {};
        counting.sa_handler = [](int) { refused.fetch_add(1); };
        ::sigemptyset(&counting.sa_mask);
        _signalSet = ::sigaction(SIGXFSZ, &counting, &_previousSignal) == 0;
        _limitSet = ::getrlimit(RLIMIT_FSIZE, &_previousLimit) == 0;
        if (_limitSet) {
            // A page: the first of the copy is written whole, the next is
            // refused outright (a write only partly past the limit would be
            // cut short without a word).
            rlimit small = _previousLimit;
            small.rlim_cur = 4096;
            _limitSet = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
    }
    ~FilesCannotGrow() { lift(); }
    FilesCannotGrow(const FilesCannotGrow &) = delete;
    FilesCannotGrow &operator=(const FilesCannotGrow &) = delete;

    bool active() const { return _signalSet && _limitSet; }
    void lift()
    {
        if (std::exchange(_limitSet, false))
            ::setrlimit(RLIMIT_FSIZE, &_previousLimit);
        if (std::exchange(_signalSet, false))
            ::sigaction(SIGXFSZ, &_previousSignal, nullptr);
    }

    static inline std::atomic<int> refused{0};

private:
    struct sigaction _previousSignal = {};
    rlimit _previousLimit = {};
    bool _signalSet = false;
    bool _limitSet = false;
};

class ProjectFileWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The home Trash of this test, and no other.
        dataHome.set(QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("books")));
        path = dir.filePath(QStringLiteral("books/novel.zembra"));
        // The book as the window has it: following its file, in the session,
        // with a saved word that no later save repeats.
        auto book = std::make_shared<ProjectDatabase>(path);
        book->followFile();
        book->initializeProject(QStringLiteral("Novel"));
        const qint64 chapter = book->createNode(QStringLiteral("One"), BookNodeType::chapter);
        version = book->createVersion(QStringLiteral("the saved word"), QStringLiteral("Draft 1"), chapter);
        session.open(book, path);
        QObject::connect(&session, &ProjectSessionController::projectFileChanged,
                         [this](const ProjectFileChange &change) { changes.push_back(change); });
    }

    QString trashed() const { return dir.filePath(QStringLiteral("data/Trash/files/novel.zembra")); }

    // The ways a file manager or a terminal takes the book away from its
    // place, and where the book is to be found afterwards.
    struct Loss
    {
        const char *name;
        std::function<void()> lose;
        bool writtenBack;
    };
    std::vector<Loss> losses()
    {
        return {
            {"deleted", [this] { ASSERT_TRUE(QFile::remove(path)); }, true},
            {"sent to the Trash",
             [this] {
                 ASSERT_TRUE(QDir().mkpath(QFileInfo(trashed()).absolutePath()));
                 ASSERT_TRUE(QFile::rename(path, trashed()));
             },
             true},
            {"renamed", [this] { ASSERT_TRUE(QFile::rename(path, renamed())); }, false},
        };
    }
    QString renamed() const { return dir.filePath(QStringLiteral("books/renamed.zembra")); }

    QTemporaryDir dir;
    test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME"};
    QString path;
    qint64 version = 0;
    ProjectSessionController session;
    std::vector<ProjectFileChange> changes;
};

} // namespace

TEST_F(ProjectFileWatchTest, TheEndsFlushWritesBackABookTakenAwayWhileNothingUsedIt)
{
    WorkspaceSaveRegistry saves;
    saves.holdDuringFlush(&session);
    // Nothing unsaved: no flush would touch the book.
    const std::vector<Loss> table = losses();
    for (const Loss &loss : table) {
        SCOPED_TRACE(loss.name);
        const QString place = *session.projectPath();
        loss.lose();
        changes.clear();

        EXPECT_EQ(saves.flushAllAtEnd(), 0);

        ASSERT_EQ(changes.size(), 1u);
        if (loss.writtenBack) {
            EXPECT_EQ(changes.front().kind, ProjectFileChange::Kind::restored);
            EXPECT_EQ(session.projectPath(), place);
            EXPECT_EQ(storedText(place, version), QStringLiteral("the saved word"));
        } else {
            EXPECT_EQ(changes.front().kind, ProjectFileChange::Kind::moved);
            EXPECT_FALSE(QFileInfo::exists(place)) << "a renamed book is followed, not made again";
            EXPECT_EQ(session.projectPath(), QFileInfo(renamed()).canonicalFilePath());
        }
    }
    // The window's own flushes, before another book opens, leave that to
    // the saves.
    ASSERT_TRUE(QFile::remove(*session.projectPath()));
    changes.clear();
    EXPECT_EQ(saves.flushAll(), 0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ProjectFileWatchTest, ABookThatCannotBeWrittenBackAtTheEndCountsAsAFailedSave)
{
    WorkspaceSaveRegistry saves;
    saves.holdDuringFlush(&session);
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("books"))).removeRecursively());

    // The end keeps the book in a copy then, as it keeps unsaved words.
    EXPECT_EQ(saves.flushAllAtEnd(), 1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ProjectFileWatchTest, AnIdleWatchWritesBackABookTakenAwayAndFollowsOneRenamed)
{
    ProjectFileWatch watch(session);
    const std::vector<Loss> table = losses();
    for (const Loss &loss : table) {
        SCOPED_TRACE(loss.name);
        const QString place = *session.projectPath();
        changes.clear();
        loss.lose();

        // Nothing uses the book: the watch alone brings it back.
        ASSERT_TRUE(test::waitUntil([&] { return !changes.empty(); })) << "the watch did not notice";
        EXPECT_EQ(changes.size(), 1u);
        if (loss.writtenBack) {
            EXPECT_EQ(changes.front().kind, ProjectFileChange::Kind::restored);
            EXPECT_EQ(storedText(place, version), QStringLiteral("the saved word"));
        } else {
            EXPECT_EQ(changes.front().kind, ProjectFileChange::Kind::moved);
            EXPECT_FALSE(QFileInfo::exists(place));
            EXPECT_EQ(session.projectPath(), QFileInfo(renamed()).canonicalFilePath());
        }
    }

    // It follows the book to its new folder: a removal there is noticed too.
    changes.clear();
    ASSERT_TRUE(QFile::remove(renamed()));
    ASSERT_TRUE(test::waitUntil([&] { return !changes.empty(); })) << "the watch did not follow the renamed book";
    EXPECT_EQ(changes.front().kind, ProjectFileChange::Kind::restored);
    EXPECT_EQ(storedText(renamed(), version), QStringLiteral("the saved word"));
}

TEST_F(ProjectFileWatchTest, AnIdleWatchSaysOnceThatTheBookCannotBeWrittenBackAndWritesItOnceItCan)
{
    ProjectFileWatch watch(session);
    std::vector<QString> lost;
    QObject::connect(&watch, &ProjectFileWatch::fileLost, [&](const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const ProjectFileLostException &failure) {
            lost.push_back(failure.path());
        }
    });
    const QString folder = dir.filePath(QStringLiteral("books"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(test::waitUntil([&] { return !lost.empty(); })) << "the loss was not told";
    EXPECT_EQ(lost, std::vector<QString>{path});

    // Once the folder is there again the book comes back, and the loss was
    // told only once meanwhile.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(test::waitUntil([&] { return !changes.empty(); })) << "the book was not written back";
    EXPECT_EQ(storedText(path, version), QStringLiteral("the saved word"));
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(ProjectFileWatchTest, AWriteBackThatFailsIsTriedAgainOnTheRoundNotAtEachChangeInTheFolder)
{
    FilesCannotGrow full;
    ASSERT_TRUE(full.active());
    std::vector<std::exception_ptr> lost;
    {
        // No round comes in the test's time: only the folder's notices make
        // a look.
        ProjectFileWatch watch(session, nullptr, std::chrono::hours(1));
        QObject::connect(&watch, &ProjectFileWatch::fileLost,
                         [&](const std::exception_ptr &error) { lost.push_back(error); });
        int looks = 0;
        QObject::connect(&watch, &ProjectFileWatch::looked, [&](bool) { ++looks; });
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(test::waitUntil([&] { return !lost.empty(); })) << "the loss was not told";
        const int refusedByTheFirstTry = FilesCannotGrow::refused.load();
        ASSERT_GT(refusedByTheFirstTry, 0) << "the write-back failed before it wrote";

        // The failed write-back's own temporary file came and went in the
        // folder, and so do other files: each change is looked at, and none
        // writes the book back again at once.
        const QDir folder(dir.filePath(QStringLiteral("books")));
        for (int i = 0; i < 5; ++i) {
            const int before = looks;
            QFile other(folder.filePath(QStringLiteral("other-%1.txt").arg(i)));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.close();
            ASSERT_TRUE(test::waitUntil([&] { return looks > before; })) << "the change was not looked at";
        }
        EXPECT_EQ(FilesCannotGrow::refused.load(), refusedByTheFirstTry) << "written back again at a change";
        EXPECT_EQ(lost.size(), 1u);
        EXPECT_TRUE(changes.empty());
    }

    // The watch's round tries again while the write-back fails, and writes
    // the book back once it can.
    lost.clear();
    ProjectFileWatch watch(session, nullptr, std::chrono::milliseconds(10));
    QObject::connect(&watch, &ProjectFileWatch::fileLost,
                     [&](const std::exception_ptr &error) { lost.push_back(error); });
    ASSERT_TRUE(test::waitUntil([&] { return !lost.empty(); })) << "the round did not look";
    const int refused = FilesCannotGrow::refused.load();
    ASSERT_TRUE(test::waitUntil([&] { return FilesCannotGrow::refused.load() > refused; }))
        << "the round did not try again";
    full.lift();
    ASSERT_TRUE(test::waitUntil([&] { return !changes.empty(); })) << "not written back once it could be";
    EXPECT_EQ(changes.front().kind, ProjectFileChange::Kind::restored);
    EXPECT_EQ(storedText(path, version), QStringLiteral("the saved word"));
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(ProjectFileWatchTest, AnIdleWatchLeavesTheBookAloneWhileAModalDialogRunsAndLooksAgainOnceItCloses)
{
    // No round comes in the test's time: only the folder's notice and the
    // dialog's end make a look.
    ProjectFileWatch watch(session, nullptr, std::chrono::hours(1));
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    int looks = 0;
    QObject::connect(&watch, &ProjectFileWatch::looked, [&](bool stillThere) {
        EXPECT_FALSE(stillThere);
        ++looks;
    });
    ASSERT_TRUE(QFile::remove(path));
    // The watch sees the file gone while the dialog is up, and leaves the
    // book as it is under the dialog.
    ASSERT_TRUE(test::waitUntil([&] { return looks >= 1; })) << "the watch did not look";
    test::settle();
    EXPECT_TRUE(changes.empty()) << "written back under the dialog";
    EXPECT_FALSE(QFileInfo::exists(path));

    // The book is written back once the dialog has closed, without waiting
    // for a round or a change in the folder.
    dialog.close();
    ASSERT_TRUE(test::waitUntil([&] { return !changes.empty(); })) << "not written back after the dialog";
    EXPECT_EQ(storedText(path, version), QStringLiteral("the saved word"));
}

TEST_F(ProjectFileWatchTest, ABookTakenAwayIsWrittenBackBeforeAnotherBookReplacesItOrItCloses)
{
    const struct
    {
        const char *name;
        std::function<void()> replace;
    } ways[] = {
        {"another book opens",
         [this] {
             auto other = std::make_shared<ProjectDatabase>(dir.filePath(QStringLiteral("books/other.zembra")));
             other->initializeProject(QStringLiteral("Other"));
             session.open(other, other->path());
         }},
        {"the book closes", [this] { session.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        if (!session.hasProject() || session.projectPath() != path) {
            auto book = std::make_shared<ProjectDatabase>(path);
            book->followFile();
            session.open(book, path);
        }
        ASSERT_TRUE(QFile::remove(path));

        way.replace();

        ASSERT_TRUE(QFileInfo::exists(path)) << "the book that went is at no place";
        EXPECT_EQ(storedText(path, version), QStringLiteral("the saved word"));
    }
}
