// The hand-over between two starts of the program, in one process: the
// running program's side on the test's event loop, each new start (which
// blocks, as at the top of main) on a thread of its own.
#include "single_instance.h"

#include "data/util/canonical_path.h"
#include "support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <memory>
#include <vector>

using namespace zembra;
using namespace Qt::StringLiterals;
using Role = SingleInstance::Role;
using Status = hand_over::Decoded::Status;

namespace {

SingleInstance::Options optionsIn(const QString &folder)
{
    SingleInstance::Options options;
    options.folder = folder;
    options.holdLockUntilExit = false;
    return options;
}

// A new start on a thread of its own; the test's event loop runs meanwhile.
class StartOnThread
{
public:
    StartOnThread(SingleInstance::Options options, QStringList files)
        : _thread(QThread::create([this, options = std::move(options), files = std::move(files)] {
              SingleInstance start(options);
              _role = start.start(files);
              // One that became the primary gives its place back at once.
              _done = true;
          }))
    {
        _thread->start();
    }
    ~StartOnThread() { _thread->wait(); }

    bool done() const { return _done; }
    // Waits for the start's end without running the event loop, as a
    // running program that is stopped or busy does not run it.
    Role roleWithoutEvents()
    {
        _thread->wait();
        return _role;
    }
    // Waits for the start's end on the event loop; none after the bound.
    std::optional<Role> role()
    {
        if (!test::waitUntil([this] { return done(); }, 60'000))
            return std::nullopt;
        _thread->wait();
        return _role;
    }

private:
    std::atomic<bool> _done = false;
    Role _role = Role::independent;
    std::unique_ptr<QThread> _thread;
};

// An exclusive lock on the program's lock file, as a running program holds it.
class HeldLock
{
public:
    explicit HeldLock(const QString &path)
        : _descriptor(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        _held = _descriptor >= 0 && ::flock(_descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { release(); }
    bool held() const { return _held; }
    void release()
    {
        if (_descriptor >= 0)
            ::close(_descriptor);
        _descriptor = -1;
        _held = false;
    }

private:
    int _descriptor = -1;
    bool _held = false;
};

// Tells when some process opens a file.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path) : _descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (_descriptor >= 0)
            ::inotify_add_watch(_descriptor, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (_descriptor >= 0)
            ::close(_descriptor);
    }
    bool opened()
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(_descriptor, buffer, sizeof buffer) > 0;
    }

private:
    int _descriptor;
};

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return address;
}

} // namespace

// The message: what a complete one holds, what is still awaited, and what is
// refused at once (a connection of anything else is dropped before it is
// taken).
TEST(HandOverMessageTest, DecodesCompleteMessagesAwaitsPartsAndRefusesTheRest)
{
    const QStringList paths{u"/home/ана/книга.zembra"_s, u"/tmp/a b.zembra"_s};
    const QByteArray message = hand_over::encode(paths);
    const hand_over::Decoded whole = hand_over::decode(message);
    ASSERT_EQ(whole.status, Status::complete);
    EXPECT_EQ(whole.paths, paths);
    EXPECT_EQ(hand_over::decode(hand_over::encode({})).status, Status::complete);
    EXPECT_TRUE(hand_over::decode(hand_over::encode({})).paths.isEmpty());

    // Every cut before the end waits for more.
    for (qsizetype size = 0; size < message.size(); ++size)
        EXPECT_EQ(hand_over::decode(message.left(size)).status, Status::incomplete) << size;

    const QByteArray head = hand_over::header();
    const auto withBody = [&](const QByteArray &body, quint32 length) {
        QByteArray bytes = head;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((length >> shift) & 0xff);
        return bytes + body;
    };
    const auto bodyOf = [&](const QByteArray &body) { return withBody(body, static_cast<quint32>(body.size())); };
    const struct {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        {"another header", QByteArray("GET / HTTP/1.1\r\n\r\n")},
        {"a header's start with other bytes after it", head.left(3) + "X"},
        {"a body longer than the bound", withBody({}, static_cast<quint32>(hand_over::maxBodyBytes + 1))},
        {"bytes after the body", message + "x"},
        {"a path not ended", bodyOf("/a.zembra")},
        {"an empty path", bodyOf(QByteArray("/a.zembra\0\0", 11))},
        {"text that is not UTF-8", bodyOf(QByteArray("/a\xff.zembra\0", 11))},
        {"too many paths", bodyOf(QByteArray("/a\0", 3).repeated(hand_over::maxPaths + 1))},
    };
    for (const auto &entry : refused)
        EXPECT_EQ(hand_over::decode(entry.bytes).status, Status::invalid) << entry.name;

    // A hand-over over the bound keeps its last paths, the ones that count.
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << u"/books/%1/%2.zembra"_s.arg(QString(300, u'x')).arg(i);
    const hand_over::Decoded kept = hand_over::decode(hand_over::encode(many));
    ASSERT_EQ(kept.status, Status::complete);
    ASSERT_FALSE(kept.paths.isEmpty());
    EXPECT_EQ(kept.paths.constLast(), many.constLast());
    EXPECT_LT(kept.paths.size(), many.size());
}

// A new start's files reach the running program absolute and canonical, as
// the new start means them, and a start without files reaches it too (to
// bring the window forward). The new start has its answer before the program
// acts on the files: a program that takes long to open a book (a slow
// network folder) never makes the new start give up and run beside it.
// Another runtime folder has its own program.
TEST(SingleInstanceTest, FilesOfANewStartReachTheRunningProgramWhichAnswersBeforeActingOnThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString books = folder.filePath(u"books"_s);
    ASSERT_TRUE(QDir().mkpath(books + u"/sub"_s));

    SingleInstance running(optionsIn(folder.path()));
    ASSERT_EQ(running.start({}), Role::primary);
    ASSERT_TRUE(running.isListening());
    std::optional<QStringList> taken;
    bool answeredBeforeActing = false;
    StartOnThread *current = nullptr;
    running.setReceiver([&](const QStringList &paths) {
        taken = paths;
        // The opening does not end until the new start has its answer.
        answeredBeforeActing = current && test::waitUntil([&] { return current->done(); }, 60'000);
    });

    const QString relative = QDir::current().relativeFilePath(books + u"/sub/../one.zembra"_s);
    const struct {
        const char *name;
        QStringList files;
        QStringList expected;
    } cases[] = {
        {"no file", {}, {}},
        {"relative and absolute", {relative, books + u"/two.zembra"_s},
         {canonicalPath(books + u"/one.zembra"_s), canonicalPath(books + u"/two.zembra"_s)}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        taken.reset();
        answeredBeforeActing = false;
        StartOnThread start(optionsIn(folder.path()), entry.files);
        current = &start;
        EXPECT_EQ(start.role(), Role::handedOver);
        ASSERT_TRUE(test::waitUntil([&] { return taken.has_value(); }));
        current = nullptr;
        EXPECT_EQ(*taken, entry.expected);
        EXPECT_TRUE(answeredBeforeActing);
    }

    // Another runtime folder: another session's program.
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    SingleInstance other(optionsIn(otherFolder.path()));
    EXPECT_EQ(other.start({}), Role::primary);
}

// Two starts race to be the program that runs; the one that began first may
// lose. The running program hears, with each hand-over, whether its start
// began before the program itself did (here both are this process: the
// running one is told it began later, or earlier, than it did).
TEST(SingleInstanceTest, TheRunningProgramHearsWhetherAStartBeganBeforeIt)
{
    const std::optional<quint64> now = SingleInstance::processStartTicks(qint64(::getpid()));
    ASSERT_TRUE(now.has_value());
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        SingleInstance::Options options = optionsIn(folder.path());
        options.startedAt = earlier ? *now + 1 : *now;
        SingleInstance running(options);
        ASSERT_EQ(running.start({}), Role::primary);
        std::optional<bool> heard;
        QStringList taken;
        running.setReceiver([&](const QStringList &paths, bool startedEarlier) {
            taken = paths;
            heard = startedEarlier;
        });
        StartOnThread start(optionsIn(folder.path()), {u"/books/early.zembra"_s});
        EXPECT_EQ(start.role(), Role::handedOver);
        ASSERT_TRUE(test::waitUntil([&] { return heard.has_value(); }));
        EXPECT_EQ(*heard, earlier);
        EXPECT_EQ(taken, QStringList{u"/books/early.zembra"_s});
    }
}

// Connections that do not complete a hand-over (silent ones, ones that send
// part of a message and stop, as a start that hangs or a stray client does,
// and one that trickles its message), more than the program keeps open: a
// real start that comes after them is still taken at once, not after they
// are given up.
TEST(SingleInstanceTest, ConnectionsThatNeverCompleteDoNotKeepARealStartWaiting)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance::Options options = optionsIn(folder.path());
    // Nothing is given up by time while the test runs.
    options.answerBoundMs = 600'000;
    options.handOverBoundMs = 600'000;
    SingleInstance running(options);
    ASSERT_EQ(running.start({}), Role::primary);
    QList<QStringList> taken;
    running.setReceiver([&](const QStringList &paths) { taken << paths; });

    std::vector<std::unique_ptr<QLocalSocket>> stalled;
    for (int i = 0; i < 16; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(running.socketPath());
        ASSERT_TRUE(socket->waitForConnected(5'000));
        if (i % 2 == 1) {
            socket->write(hand_over::encode({u"/never/ends.zembra"_s}).left(hand_over::header().size() + i / 2));
            ASSERT_TRUE(socket->waitForBytesWritten(5'000));
        }
        stalled.push_back(std::move(socket));
    }

    // And one that goes on sending its long message a byte at a time.
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << u"/slow/%1.zembra"_s.arg(i);
    const QByteArray slowMessage = hand_over::encode(many);
    QLocalSocket trickling;
    trickling.connectToServer(running.socketPath());
    ASSERT_TRUE(trickling.waitForConnected(5'000));
    qsizetype sent = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        // Never its last byte: it stays incomplete however long the test takes.
        if (sent < slowMessage.size() - 1)
            trickling.write(slowMessage.mid(sent++, 1));
    });
    trickle.start(20);

    StartOnThread start(optionsIn(folder.path()), {u"/real.zembra"_s});
    EXPECT_EQ(start.role(), Role::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !taken.isEmpty(); }));
    EXPECT_EQ(taken, QList<QStringList>{QStringList{u"/real.zembra"_s}});
}

// Connections that stall past the running program's bound for a hand-over
// are closed, whatever they do meanwhile: one that sent part of its message
// and then nothing, one that goes on sending a byte at a time and never
// ends, and one that took the answer and never said so (its files are never
// acted on). The bound is short here for those three only; a real start that
// comes after them is given all the time it needs, and is taken.
TEST(SingleInstanceTest, ConnectionsStalledPastTheHandOverBoundAreClosed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance::Options options = optionsIn(folder.path());
    options.answerBoundMs = 600'000;
    options.handOverBoundMs = 50;
    SingleInstance running(options);
    ASSERT_EQ(running.start({}), Role::primary);
    QList<QStringList> taken;
    running.setReceiver([&](const QStringList &paths) { taken << paths; });

    const QByteArray message = hand_over::encode({u"/stalled.zembra"_s});
    QLocalSocket silent;
    silent.connectToServer(running.socketPath());
    ASSERT_TRUE(silent.waitForConnected(5'000));
    silent.write(message.left(hand_over::header().size() + 2));
    ASSERT_TRUE(silent.waitForBytesWritten(5'000));

    QLocalSocket trickling;
    trickling.connectToServer(running.socketPath());
    ASSERT_TRUE(trickling.waitForConnected(5'000));
    qsizetype sent = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        // Never its last byte.
        if (sent < message.size() - 1 && trickling.state() == QLocalSocket::ConnectedState)
            trickling.write(message.mid(sent++, 1));
    });
    trickle.start(5);

    QLocalSocket unconfirmed;
    QByteArray answer;
    QObject::connect(&unconfirmed, &QLocalSocket::readyRead, [&] { answer += unconfirmed.readAll(); });
    unconfirmed.connectToServer(running.socketPath());
    ASSERT_TRUE(unconfirmed.waitForConnected(5'000));
    // Sent before the program takes the connection: even a program too busy
    // to read it before the bound reads it then, and answers.
    unconfirmed.write(message);
    ASSERT_TRUE(unconfirmed.waitForBytesWritten(5'000));

    const auto closed = [](const QLocalSocket &socket) { return socket.state() == QLocalSocket::UnconnectedState; };
    EXPECT_TRUE(test::waitUntil([&] { return closed(silent) && closed(trickling) && closed(unconfirmed); }))
        << "silent " << closed(silent) << ", trickling " << closed(trickling) << ", unconfirmed "
        << closed(unconfirmed);
    trickle.stop();
    // The one that never confirmed had its answer before it was closed.
    EXPECT_EQ(answer, hand_over::acknowledgement());

    running.setHandOverBoundMs(600'000);
    StartOnThread start(optionsIn(folder.path()), {u"/real.zembra"_s});
    EXPECT_EQ(start.role(), Role::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !taken.isEmpty(); }));
    test::settle();
    EXPECT_EQ(taken, QList<QStringList>{QStringList{u"/real.zembra"_s}});
}

// A start that gave up before the running program read its hand-over (the
// program was stopped, or too busy to answer in time) runs on its own: what
// it handed over is dropped when the program comes to it, never acted on.
// A later start is taken as usual.
TEST(SingleInstanceTest, AHandOverWhoseStartGaveUpIsDropped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance running(optionsIn(folder.path()));
    ASSERT_EQ(running.start({}), Role::primary);
    QList<QStringList> taken;
    running.setReceiver([&](const QStringList &paths) { taken << paths; });

    SingleInstance::Options impatient = optionsIn(folder.path());
    impatient.answerBoundMs = 200;
    {
        // The running program's event loop does not run meanwhile.
        StartOnThread gone(impatient, {u"/gone.zembra"_s});
        EXPECT_EQ(gone.roleWithoutEvents(), Role::independent);
    }

    StartOnThread later(optionsIn(folder.path()), {u"/later.zembra"_s});
    EXPECT_EQ(later.role(), Role::handedOver);
    ASSERT_TRUE(test::waitUntil([&] { return !taken.isEmpty(); }));
    test::settle();
    EXPECT_EQ(taken, QList<QStringList>{QStringList{u"/later.zembra"_s}});
}

// A program that is starting or ending holds the lock without answering: not
// listening yet (or any more), or closing each connection unanswered. A new
// start neither gives up nor runs beside it: it waits, and once that program
// is gone it is the one that runs.
TEST(SingleInstanceTest, AStartWaitsForAProgramThatHoldsTheLockWithoutAnsweringAndThenRuns)
{
    // Ending: a real primary that stopped listening at the quit.
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        auto ending = std::make_unique<SingleInstance>(optionsIn(folder.path()));
        ASSERT_EQ(ending->start({}), Role::primary);
        ending->stopListening();
        OpenWatch lockOpened(ending->lockPath());
        StartOnThread start(optionsIn(folder.path()), {u"/b.zembra"_s});
        // It found no one listening and tried the lock, which is held.
        ASSERT_TRUE(test::waitUntil([&] { return lockOpened.opened(); }));
        EXPECT_FALSE(start.done());
        ending.reset();
        EXPECT_EQ(start.role(), Role::primary);
    }
    // Ending while a connection was on its way: closed unanswered.
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        HeldLock lock(SingleInstance::lockPathIn(folder.path()));
        ASSERT_TRUE(lock.held());
        QLocalServer closing;
        ASSERT_TRUE(closing.listen(SingleInstance::socketPathIn(folder.path())));
        int closed = 0;
        QObject::connect(&closing, &QLocalServer::newConnection, [&] {
            while (QLocalSocket *socket = closing.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
                ++closed;
            }
        });
        StartOnThread start(optionsIn(folder.path()), {u"/b.zembra"_s});
        // Twice: closed unanswered is no answer, and it came back.
        ASSERT_TRUE(test::waitUntil([&] { return closed >= 2; }));
        EXPECT_FALSE(start.done());
        closing.close();
        lock.release();
        EXPECT_EQ(start.role(), Role::primary);
    }
}

// A program that takes the connection and never answers (it hangs) is given
// up after the answer bound: the new start runs on its own.
TEST(SingleInstanceTest, AProgramThatNeverAnswersIsGivenUpAndTheNewStartRunsOnItsOwn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HeldLock lock(SingleInstance::lockPathIn(folder.path()));
    ASSERT_TRUE(lock.held());
    QLocalServer hanging;
    ASSERT_TRUE(hanging.listen(SingleInstance::socketPathIn(folder.path())));

    SingleInstance::Options options = optionsIn(folder.path());
    options.answerBoundMs = 300;
    StartOnThread start(options, {u"/b.zembra"_s});
    EXPECT_EQ(start.role(), Role::independent);
    EXPECT_TRUE(hanging.isListening());
}

// What a program killed outright leaves behind: a socket file no one listens
// on. The next start takes the lock, replaces the socket and is the program
// that later starts reach.
TEST(SingleInstanceTest, AStaleSocketIsTakenOverByTheNextStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socketPath = SingleInstance::socketPathIn(folder.path());
    {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(descriptor, 0);
        const sockaddr_un address = addressOf(socketPath);
        ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(descriptor);
    }
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    SingleInstance next(optionsIn(folder.path()));
    ASSERT_EQ(next.start({}), Role::primary);
    QStringList taken;
    next.setReceiver([&](const QStringList &paths) { taken = paths; });
    StartOnThread later(optionsIn(folder.path()), {u"/c.zembra"_s});
    EXPECT_EQ(later.role(), Role::handedOver);
    // Acted on once the start has its answer.
    EXPECT_TRUE(test::waitUntil([&] { return !taken.isEmpty(); }));
    EXPECT_EQ(taken, QStringList{u"/c.zembra"_s});
}

// Without a folder of this user that no one else may enter there is no
// hand-over: the program runs on its own, and leaves no socket behind.
TEST(SingleInstanceTest, AFolderOthersMayEnterGivesNoHandOver)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString open = root.filePath(u"open"_s);
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    QFile file(root.filePath(u"file"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char *name;
        QString folder;
    } cases[] = {
        {"readable by others", open},
        {"missing", root.filePath(u"missing"_s)},
        {"a file", file.fileName()},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        SingleInstance start(optionsIn(entry.folder));
        EXPECT_EQ(start.start({u"/b.zembra"_s}), Role::independent);
        EXPECT_FALSE(start.isListening());
        EXPECT_FALSE(QFileInfo::exists(SingleInstance::socketPathIn(entry.folder)));
    }
}

// A connection from another user is dropped unanswered, even when the
// folder and the socket let it through: its files never reach the program.
// Only a process that may change its user can show it.
TEST(SingleInstanceTest, AnotherUsersHandOverIsDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can connect as another user here";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance running(optionsIn(folder.path()));
    ASSERT_EQ(running.start({}), Role::primary);
    bool taken = false;
    running.setReceiver([&](const QStringList &) { taken = true; });
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(running.socketPath()).constData(), 0777), 0);

    const sockaddr_un address = addressOf(running.socketPath());
    const QByteArray message = hand_over::encode({u"/tmp/theirs.zembra"_s});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls a forked child of a threaded program may make.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (descriptor < 0 || ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(11);
        // The program may drop the connection before the message is through:
        // a refused write is as good as a dropped one (and must not raise
        // SIGPIPE).
        if (::send(descriptor, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL)
            != message.size())
            ::_exit(0);
        char answer[64];
        // The program closes the connection without a byte.
        ::_exit(::read(descriptor, answer, sizeof answer) <= 0 ? 0 : 13);
    }
    int status = -1;
    const bool ended = test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60'000);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(taken);

    // This user's start is still taken.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
    StartOnThread mine(optionsIn(folder.path()), {});
    EXPECT_EQ(mine.role(), Role::handedOver);
    EXPECT_TRUE(test::waitUntil([&] { return taken; }));
}
