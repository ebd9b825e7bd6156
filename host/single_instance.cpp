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

// More connections than a user's own starts make at once are not taken.
constexpr int maxOpenConnections = 16;

// Set on a connection once its hand-over is complete.
constexpr const char *answeredProperty = "zembraHandOverTaken";

// The bytes of a hand-over received so far, kept with their connection.
class ReceivedBytes : public QObject
{
public:
    explicit ReceivedBytes(QObject *parent) : QObject(parent) {}
    QByteArray bytes;
};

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
            paths.append(canonicalPath(file));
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
    return answer == expected ? Answer::taken : Answer::silent;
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

void SingleInstance::takeWaitingHandOvers()
{
    constexpr int messageBoundMs = 500;
    if (!_server)
        return;
    // Each accepted connection is served at once (newConnection).
    for (int i = 0; i < maxOpenConnections && _server; ++i) {
        bool noneWaiting = false;
        _server->waitForNewConnection(0, &noneWaiting);
        if (noneWaiting)
            break;
    }
    if (!_server)
        return;
    const auto open = _server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QLocalSocket> socket : open) {
        // Served when its message is complete; answered once taken.
        while (socket && socket->state() == QLocalSocket::ConnectedState && !socket->property(answeredProperty).toBool()
               && socket->waitForReadyRead(messageBoundMs)) {
        }
    }
}

void SingleInstance::acceptConnections()
{
    if (!_server)
        return;
    while (_server->hasPendingConnections()) {
        QLocalSocket *socket = _server->nextPendingConnection();
        if (!socket)
            break;
        // Sockets stay children of the server until they are answered.
        const qsizetype open = _server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly).size();
        if (!peerIsSameUser(socket->socketDescriptor()) || open > maxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    // What has arrived, and the bound for the rest: both go with the socket.
    auto *received = new ReceivedBytes(socket);
    auto *bound = new QTimer(socket);
    bound->setSingleShot(true);
    // A start that never completes its message is dropped after the bound.
    connect(bound, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    bound->start(_options.answerBoundMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto read = [this, socket, received, bound] {
        constexpr qsizetype most = hand_over::maxBodyBytes + 64;
        received->bytes += socket->read(most - received->bytes.size());
        const hand_over::Decoded decoded = hand_over::decode(received->bytes);
        if (decoded.status == hand_over::Decoded::Status::incomplete && received->bytes.size() < most)
            return;
        if (decoded.status != hand_over::Decoded::Status::complete || !_receiver) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        bound->stop();
        socket->setProperty(answeredProperty, true);
        disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
        // The sender made its paths absolute against its own folder; any
        // other path would be read against ours.
        QStringList paths;
        for (const QString &path : decoded.paths) {
            if (QDir::isAbsolutePath(path))
                paths.append(path);
        }
        try {
            _receiver(paths);
        } catch (const std::exception &error) {
            qWarning("Files handed over could not be taken: %s", error.what());
        } catch (...) {
            qWarning("Files handed over could not be taken");
        }
        if (socket->state() != QLocalSocket::ConnectedState)
            return;
        socket->write(hand_over::acknowledgement());
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    if (socket->bytesAvailable() > 0)
        read();
}

} // namespace zembra
