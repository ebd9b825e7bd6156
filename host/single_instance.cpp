#include "single_instance.h"

#include "data/util/canonical_path.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace zembra {

namespace hand_over {

namespace {

constexpr qsizetype lengthBytes = 4;

} // namespace

QByteArray header()
{
    return QByteArrayLiteral("ZEMBRA-OPEN-1\n");
}

QByteArray acknowledgement()
{
    return QByteArrayLiteral("ZEMBRA-TAKEN-1\n");
}

QByteArray confirmation()
{
    return QByteArrayLiteral("ZEMBRA-ENDING-1\n");
}

QByteArray encode(QStringList paths)
{
    while (paths.size() > maxPaths)
        paths.removeFirst();
    QByteArray body;
    for (;;) {
        body.clear();
        for (const QString &path : std::as_const(paths)) {
            body += path.toUtf8();
            body += '\0';
        }
        if (body.size() <= maxBodyBytes || paths.isEmpty())
            break;
        paths.removeFirst();
    }
    QByteArray message = header();
    const auto length = static_cast<quint32>(body.size());
    message += static_cast<char>((length >> 24) & 0xff);
    message += static_cast<char>((length >> 16) & 0xff);
    message += static_cast<char>((length >> 8) & 0xff);
    message += static_cast<char>(length & 0xff);
    message += body;
    return message;
}

Decoded decode(const QByteArray &received)
{
    using Status = Decoded::Status;
    const QByteArray expected = header();
    if (received.size() < expected.size())
        return {expected.startsWith(received) ? Status::incomplete : Status::invalid, {}};
    if (!received.startsWith(expected))
        return {Status::invalid, {}};
    if (received.size() < expected.size() + lengthBytes)
        return {Status::incomplete, {}};
    quint32 length = 0;
    for (qsizetype i = 0; i < lengthBytes; ++i)
        length = (length << 8) | static_cast<quint32>(static_cast<quint8>(received.at(expected.size() + i)));
    if (length > static_cast<quint32>(maxBodyBytes))
        return {Status::invalid, {}};
    const qsizetype bodyStart = expected.size() + lengthBytes;
    const qsizetype total = bodyStart + static_cast<qsizetype>(length);
    if (received.size() < total)
        return {Status::incomplete, {}};
    if (received.size() > total)
        return {Status::invalid, {}};

    const QByteArray body = received.mid(bodyStart);
    if (!body.isEmpty() && !body.endsWith('\0'))
        return {Status::invalid, {}};
    Decoded decoded{Status::complete, {}};
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        if (end == start || decoded.paths.size() == maxPaths)
            return {Status::invalid, {}};
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString path = utf8(QByteArrayView(body).sliced(start, end - start));
        if (utf8.hasError())
            return {Status::invalid, {}};
        decoded.paths.append(std::move(path));
        start = end + 1;
    }
    return decoded;
}

} // namespace hand_over

namespace {

// More connections than a user's own starts make at once are not kept: the
// oldest one that has not completed its message makes room for a new one.
constexpr int maxOpenConnections = 16;

// A name part for the display the program shows its windows on, so that one
// user's sessions on two displays (a desktop and a remote one) each have
// their program. Only letters, digits, "-", "_" and "." are kept.
QString displayKey()
{
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == u"xcb"_s) {
        display = qEnvironmentVariable("DISPLAY");
        // ":0" and ":0.0" are the same display; the screen does not count.
        const qsizetype colon = display.lastIndexOf(u':');
        const qsizetype dot = display.lastIndexOf(u'.');
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
    } else if (platform.startsWith(u"wayland"_s)) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", u"wayland-0"_s);
    }
    QString key = platform.isEmpty() ? u"none"_s : platform;
    if (!display.isEmpty())
        key += u'-' + display;
    for (QChar &c : key) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                          || c == u'_' || c == u'.';
        if (!kept)
            c = u'_';
    }
    return key;
}

QString baseNameIn(const QString &folder)
{
    return QDir(folder).filePath(u"zembra-%1-%2"_s.arg(::geteuid()).arg(displayKey()));
}

// Whether a local socket path fits the kernel's address (with its end byte).
bool fitsSocketAddress(const QString &path)
{
    return path.toLocal8Bit().size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

} // namespace

// One start's connection, served on the event loop: its message, the
// answer, and the start's word that it took the answer and ends. Only then
// are the files handed on (on a later turn); a start that closes before
// (it gave up waiting and runs on its own) is dropped, and so is one that
// has not finished within the bound.
class HandOverConnection : public QObject
{
public:
    enum class Stage { message, confirmation, finished };

    HandOverConnection(QLocalSocket *socket, int boundMs, std::function<void(QStringList)> taken, QObject *parent)
        : QObject(parent)
        , _socket(socket)
        , _taken(std::move(taken))
    {
        socket->setParent(this);
        _bound.setSingleShot(true);
        connect(&_bound, &QTimer::timeout, this, &HandOverConnection::expire);
        _bound.start(boundMs);
        connect(socket, &QLocalSocket::readyRead, this, &HandOverConnection::read);
        connect(socket, &QLocalSocket::disconnected, this, &HandOverConnection::drop);
        connect(socket, &QLocalSocket::errorOccurred, this, &HandOverConnection::drop);
    }

    Stage stage() const { return _stage; }

    void read()
    {
        if (_stage == Stage::finished)
            return;
        if (_stage == Stage::message) {
            constexpr qsizetype most = hand_over::maxBodyBytes + 64;
            _received += _socket->read(most - _received.size());
            const hand_over::Decoded decoded = hand_over::decode(_received);
            if (decoded.status == hand_over::Decoded::Status::incomplete && _received.size() < most)
                return;
            if (decoded.status != hand_over::Decoded::Status::complete)
                return drop();
            // The sender made its paths absolute against its own folder; any
            // other path would be read against ours.
            for (const QString &path : decoded.paths) {
                if (QDir::isAbsolutePath(path))
                    _paths.append(path);
            }
            _received.clear();
            _stage = Stage::confirmation;
            // Out at once, not on a later turn: what the program does next
            // may keep its event loop busy.
            _socket->write(hand_over::acknowledgement());
            _socket->flush();
            if (_stage == Stage::finished)
                return;
            if (_socket->state() != QLocalSocket::ConnectedState)
                return drop();
        }
        const QByteArray expected = hand_over::confirmation();
        _received += _socket->read(expected.size() - _received.size());
        if (!expected.startsWith(_received))
            return drop();
        if (_received.size() < expected.size())
            return;
        finish();
        _socket->disconnectFromServer();
        _taken(std::move(_paths));
    }

    // Closes the connection unanswered, or without acting on what it handed over.
    void drop()
    {
        if (_stage == Stage::finished)
            return;
        finish();
        _socket->abort();
    }

private:
    void finish()
    {
        _stage = Stage::finished;
        _bound.stop();
        deleteLater();
    }

    void expire()
    {
        if (_stage == Stage::finished)
            return;
        // What came while the program was busy is read before the bound
        // counts: once, without waiting.
        if (_socket->state() == QLocalSocket::ConnectedState)
            _socket->waitForReadyRead(0);
        drop();
    }

    QLocalSocket *_socket;
    std::function<void(QStringList)> _taken;
    QTimer _bound;
    QByteArray _received;
    QStringList _paths;
    Stage _stage = Stage::message;
};

SingleInstance::SingleInstance(Options options, QObject *parent)
    : QObject(parent), _options(std::move(options))
{
    _folder = _options.folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                        : _options.folder;
}

SingleInstance::~SingleInstance()
{
    stopListening();
    // Kept open on purpose: the kernel frees the lock when the process ends.
    if (!_options.holdLockUntilExit)
        releaseLock();
}

QString SingleInstance::socketPathIn(const QString &folder)
{
    return baseNameIn(folder) + u".socket"_s;
}

QString SingleInstance::lockPathIn(const QString &folder)
{
    return baseNameIn(folder) + u".lock"_s;
}

QString SingleInstance::socketPath() const
{
    return socketPathIn(_folder);
}

QString SingleInstance::lockPath() const
{
    return lockPathIn(_folder);
}

bool SingleInstance::peerIsSameUser(qintptr socketDescriptor)
{
    const int descriptor = static_cast<int>(socketDescriptor);
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(descriptor, &user, &group) != 0)
        return false;
    return user == ::geteuid();
#else
    Q_UNUSED(descriptor);
    return false;
#endif
}

bool SingleInstance::isPrivateFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    struct stat status{};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

QStringList SingleInstance::absolutePaths(const QStringList &files)
{
    QStringList paths;
    paths.reserve(files.size());
    for (const QString &file : files) {
        if (!file.isEmpty())
            paths.append(canonicalFolderPath(file));
    }
    return paths;
}

SingleInstance::Role SingleInstance::start(const QStringList &files)
{
    if (!isPrivateFolder(_folder) || !fitsSocketAddress(socketPath())) {
        qWarning("No private runtime folder for the program's socket (%s): this program runs on its own.",
                 qPrintable(_folder));
        return Role::independent;
    }
    const QStringList paths = absolutePaths(files);
    QElapsedTimer started;
    started.start();
    for (;;) {
        switch (handOver(paths)) {
        case Answer::taken:
            return Role::handedOver;
        case Answer::silent:
            qWarning("The running Zembra did not answer: this program runs on its own.");
            return Role::independent;
        case Answer::noOneListening:
            break;
        }
        if (takeLock()) {
            if (listen())
                return Role::primary;
            releaseLock();
            qWarning("The program's socket could not be opened: this program runs on its own.");
            return Role::independent;
        }
        // Another program holds the lock without listening: it is starting
        // or ending. Wait for either.
        if (started.hasExpired(_options.startBoundMs)) {
            qWarning("The running Zembra neither answered nor ended: this program runs on its own.");
            return Role::independent;
        }
        QThread::msleep(static_cast<unsigned long>(_options.retryPauseMs));
    }
}

SingleInstance::Answer SingleInstance::handOver(const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(_options.answerBoundMs))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Answer::silent : Answer::noOneListening;
    // Only a program of this user is given the files.
    if (!peerIsSameUser(socket.socketDescriptor()))
        return Answer::silent;

    QDeadlineTimer deadline(_options.answerBoundMs);
    socket.write(hand_over::encode(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0))))
            return socket.error() == QLocalSocket::SocketTimeoutError ? Answer::silent : Answer::noOneListening;
    }
    const QByteArray expected = hand_over::acknowledgement();
    QByteArray answer;
    while (answer.size() < expected.size()) {
        answer += socket.read(expected.size() - answer.size());
        if (answer.size() >= expected.size())
            break;
        if (!expected.startsWith(answer))
            return Answer::silent;
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) {
            // Closed unanswered: that program was ending; try again. Still
            // open after the bound: it hangs.
            if (socket.error() == QLocalSocket::SocketTimeoutError && socket.state() == QLocalSocket::ConnectedState)
                return Answer::silent;
            answer += socket.readAll();
            if (answer.size() >= expected.size())
                break;
            return Answer::noOneListening;
        }
    }
    if (answer != expected)
        return Answer::silent;
    // The program acts on the files only once told that this start took its
    // answer and ends; a start that gave up before closes without a word.
    socket.write(hand_over::confirmation());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0))))
            return socket.error() == QLocalSocket::SocketTimeoutError ? Answer::silent : Answer::noOneListening;
    }
    return Answer::taken;
}

bool SingleInstance::takeLock()
{
    if (_lockDescriptor < 0) {
        _lockDescriptor = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (_lockDescriptor < 0)
            return false;
    }
    if (::flock(_lockDescriptor, LOCK_EX | LOCK_NB) == 0)
        return true;
    return false;
}

void SingleInstance::releaseLock()
{
    if (_lockDescriptor >= 0) {
        ::close(_lockDescriptor);
        _lockDescriptor = -1;
    }
}

bool SingleInstance::listen()
{
    // The lock is ours, so whatever socket file is left belongs to a program
    // that is gone.
    QLocalServer::removeServer(socketPath());
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        qWarning("Listening on %s failed: %s", qPrintable(socketPath()), qPrintable(server->errorString()));
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    _server = server;
    return true;
}

bool SingleInstance::isListening() const
{
    return _server && _server->isListening();
}

void SingleInstance::setReceiver(Receiver receiver)
{
    _receiver = std::move(receiver);
}

void SingleInstance::setReceiver(std::function<void(const QStringList &paths)> receiver)
{
    if (!receiver) {
        _receiver = {};
        return;
    }
    _receiver = [receiver = std::move(receiver)](const QStringList &paths, bool) { receiver(paths); };
}

void SingleInstance::stopListening()
{
    if (!_server)
        return;
    QLocalServer *server = std::exchange(_server, nullptr);
    // Connections not yet answered go with the server, unanswered. It goes on
    // a later turn: this may run inside a hand-over being taken.
    const auto open = server->findChildren<QLocalSocket *>();
    for (QLocalSocket *socket : open)
        socket->abort();
    server->close();
    server->deleteLater();
}

void SingleInstance::acceptConnections()
{
    while (_server && _server->hasPendingConnections()) {
        QLocalSocket *socket = _server->nextPendingConnection();
        if (!socket)
            break;
        if (!peerIsSameUser(socket->socketDescriptor()) || !makeRoom()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const QPointer<SingleInstance> self(this);
        // Told while the start waits at the other end, so that its process
        // is the one looked at.
        const bool earlier = peerStartedEarlier(socket->socketDescriptor());
        auto *connection = new HandOverConnection(
            socket, _options.handOverBoundMs,
            [self, earlier](QStringList paths) {
                // Acted on after this turn: the start has its answer by now,
                // and the connection is out of the way.
                QTimer::singleShot(0, self, [self, earlier, paths = std::move(paths)] {
                    if (self)
                        self->handOn(paths, earlier);
                });
            },
            _server);
        _connections.emplace_back(connection);
        if (socket->bytesAvailable() > 0)
            connection->read();
    }
}

bool SingleInstance::makeRoom()
{
    std::erase_if(_connections, [](const QPointer<HandOverConnection> &connection) {
        return !connection || connection->stage() == HandOverConnection::Stage::finished;
    });
    if (_connections.size() < static_cast<size_t>(maxOpenConnections))
        return true;
    // A start sends its whole message at once: the oldest one still
    // incomplete is stalled, and the first to make room.
    for (const QPointer<HandOverConnection> &connection : _connections) {
        if (connection->stage() == HandOverConnection::Stage::message) {
            connection->drop();
            return true;
        }
    }
    return false;
}

std::optional<quint64> SingleInstance::processStartTicks(qint64 pid)
{
    // The 22nd field of the process's status line; the second, its name in
    // brackets, may hold spaces and brackets of its own.
    QFile status(u"/proc/%1/stat"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = status.read(4096);
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // Fields from the third on: the 22nd is the 20th of these.
    constexpr qsizetype startField = 22 - 3;
    if (fields.size() <= startField)
        return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields.at(startField).toULongLong(&ok);
    return ok ? std::optional<quint64>(ticks) : std::nullopt;
}

bool SingleInstance::peerStartedEarlier(qintptr socketDescriptor) const
{
    const std::optional<quint64> ours =
        _options.startedAt ? _options.startedAt : processStartTicks(qint64(::getpid()));
    if (!ours)
        return false;
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials || credentials.pid <= 0)
        return false;
    const std::optional<quint64> theirs = processStartTicks(qint64(credentials.pid));
    if (!theirs)
        return false;
    // Within one tick the process made first has the lower number, as the
    // system numbers processes in the order it makes them.
    return *theirs < *ours || (*theirs == *ours && !_options.startedAt && credentials.pid < ::getpid());
#else
    Q_UNUSED(socketDescriptor);
    return false;
#endif
}

void SingleInstance::handOn(const QStringList &paths, bool startedEarlier)
{
    // A program that is ending acts on no more files.
    if (!_server || !_receiver)
        return;
    try {
        _receiver(paths, startedEarlier);
    } catch (const std::exception &error) {
        qWarning("Files handed over could not be taken: %s", error.what());
    } catch (...) {
        qWarning("Files handed over could not be taken");
    }
}

} // namespace zembra
