#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace zembra {

class HandOverConnection;

// The message with which a new start hands its files to the running program,
// and the answer it waits for. A message is a fixed header, the length of its
// body as four bytes (most significant first) and the body: every path in
// UTF-8, each ended by a NUL byte (the one byte no path holds).
namespace hand_over {

inline constexpr qsizetype maxBodyBytes = 64 * 1024;
inline constexpr qsizetype maxPaths = 256;

QByteArray header();
// The receiver's answer once it has read the files, before it acts on them.
QByteArray acknowledgement();
// The new start's word that it took the answer and ends: only then does the
// receiver act on the files. A start that gave up waiting closes without it.
QByteArray confirmation();

// The message for the paths; when they do not fit the bound, the first ones
// are left out (the last project file of a hand-over is the one opened).
QByteArray encode(QStringList paths);

struct Decoded
{
    enum class Status { incomplete, complete, invalid };
    Status status = Status::incomplete;
    QStringList paths;
};

// Reads what arrived so far: incomplete while more may come, invalid as soon
// as it cannot be a message (wrong header, a body over the bound, bytes after
// the body, an empty path, text that is not UTF-8, too many paths).
Decoded decode(const QByteArray &received);

} // namespace hand_over

// How a start of the program looks for the running one.
struct SingleInstanceOptions
{
    // The folder of the socket and the lock; empty: the user's runtime folder.
    QString folder;
    // How long a start goes on trying to hand over or to become the primary.
    int startBoundMs = 30'000;
    // How long a start waits for the running program's answer. A program
    // that is starting answers once its App has started, which can take a
    // while on a busy machine.
    int answerBoundMs = 20'000;
    // How long the running program gives one connection to complete its
    // hand-over (the message, and the start's word that it took the answer).
    // A start sends all of it at once.
    int handOverBoundMs = 5'000;
    int retryPauseMs = 100;
    // When this program began, in the system's clock ticks since it
    // started (as /proc tells it of every process); none: read from /proc.
    // Tests in one process set it to order their starts.
    std::optional<quint64> startedAt;
    // The primary keeps the lock until the process ends, also after this
    // object is gone, so that a new start waits for the end of the
    // teardown. Tests that make several primaries in one process say no.
    bool holdLockUntilExit = true;
};

// One program per user session. The first start holds an exclusive lock on a
// file in the user's runtime folder for its whole life and listens on a local
// socket beside it; a later start hands its files over through the socket and
// ends. The kernel frees the lock when its program ends, however it ends, so
// a program killed outright leaves at most a stale socket file, which the next
// start removes once it holds the lock.
//
// A start that finds no one listening and cannot take the lock (a program
// still starting, or already ending: it stops listening when it begins to end
// but keeps the lock until the process is gone) tries again until the bound.
// A program that takes the connection but never answers is given up after the
// answer bound, and the new start runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        // This process holds the lock and takes the files of later starts.
        primary,
        // A running program took the files: this process ends.
        handedOver,
        // No hand-over possible (no private runtime folder, or the running
        // program did not answer): this process runs on its own.
        independent,
    };

    using Options = SingleInstanceOptions;

    // Takes the absolute paths of a hand-over; the start has its answer by
    // then. startedEarlier: that start began before this program did (the
    // two raced to be the one that runs, and this one won), so its files are
    // older than the ones this program was started with.
    using Receiver = std::function<void(const QStringList &paths, bool startedEarlier)>;

    explicit SingleInstance(Options options = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the files (made absolute against this process's working folder)
    // to the running program, or becomes the primary. Blocks, without an event
    // loop, for at most about the start bound plus the answer bound.
    Role start(const QStringList &files);

    // Where hand-overs go; set before the event loop runs. Hand-overs are
    // served on the event loop, each connection on its own and none waited
    // for: a start is answered as soon as its message is read, and its files
    // reach the receiver on a later turn, once the start has said it took
    // the answer.
    void setReceiver(Receiver receiver);
    void setReceiver(std::function<void(const QStringList &paths)> receiver);
    // The hand-over bound of the connections taken from now on.
    void setHandOverBoundMs(int boundMs) { _options.handOverBoundMs = boundMs; }

    // The primary takes no more hand-overs (the program begins to end); those
    // not yet answered are dropped unanswered, so that their start tries again.
    // The lock stays.
    void stopListening();
    bool isListening() const;

    QString socketPath() const;
    QString lockPath() const;

    // The socket and the lock in the folder, named for this user and display.
    static QString socketPathIn(const QString &folder);
    static QString lockPathIn(const QString &folder);
    // True when the connection's other end runs as this process's user.
    static bool peerIsSameUser(qintptr socketDescriptor);
    // A folder of this user that no one else may enter.
    static bool isPrivateFolder(const QString &folder);
    // When the process began, in clock ticks since the system started; none
    // when /proc does not say.
    static std::optional<quint64> processStartTicks(qint64 pid);
    // The paths as this process means them, named as the user named them:
    // absolute, their folders canonical (canonicalFolderPath).
    static QStringList absolutePaths(const QStringList &files);

private:
    enum class Answer { taken, noOneListening, silent };

    Answer handOver(const QStringList &paths);
    bool takeLock();
    void releaseLock();
    bool listen();
    void acceptConnections();
    // Room for one more connection: the oldest that has not completed its
    // message goes when all are taken. False when none can go.
    bool makeRoom();
    void handOn(const QStringList &paths, bool startedEarlier);
    // Whether the process at the other end of the connection began before
    // this program.
    bool peerStartedEarlier(qintptr socketDescriptor) const;

    Options _options;
    QString _folder;
    Receiver _receiver;
    QLocalServer *_server = nullptr;
    int _lockDescriptor = -1;
    // The connections being served, oldest first.
    std::vector<QPointer<HandOverConnection>> _connections;
};

} // namespace zembra
