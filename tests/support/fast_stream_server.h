// A loopback HTTP server that answers one request with a chunked response of
// a given size and no length, written as fast as the socket takes it: on a
// thread of its own with blocking writes, so that neither the client's event
// loop nor its network thread slows it down. It counts what the client let
// it write before the connection went.
#pragma once

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace zembra::test {

class FastStreamServer
{
public:
    // bodyBytes: the size of the whole answer's body, sent in chunks of
    // chunkBytes.
    explicit FastStreamServer(qint64 bodyBytes, int chunkBytes = 64 * 1024) : _bodyBytes(bodyBytes), _chunk(chunkBytes)
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(_listener, 4) != 0
            || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~FastStreamServer()
    {
        // Ends a wait for a connection that never came.
        if (_listener >= 0)
            ::shutdown(_listener, SHUT_RDWR);
        if (_thread.joinable())
            _thread.join();
        if (_listener >= 0)
            ::close(_listener);
    }
    FastStreamServer(const FastStreamServer &) = delete;
    FastStreamServer &operator=(const FastStreamServer &) = delete;

    bool isListening() const { return _port != 0; }
    QString url(const QString &path = QStringLiteral("/v1/responses")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path);
    }
    // The bytes of the body the client took before it closed the connection.
    qint64 bodyBytesWritten() const { return _written.load(); }
    // Whether the whole body went out.
    bool sentWhole() const { return _whole.load(); }

private:
    void serve()
    {
        const int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        // The request's head; its body (if any) is left unread.
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                ::close(connection);
                return;
            }
            request.append(buffer, qsizetype(got));
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        QByteArray chunk = QByteArray::number(_chunk, 16) + "\r\n" + QByteArray(_chunk, 'x') + "\r\n";
        bool open = sendAll(connection, head);
        qint64 sent = 0;
        while (open && sent < _bodyBytes) {
            open = sendAll(connection, chunk);
            if (open) {
                sent += _chunk;
                _written.store(sent);
            }
        }
        if (open && sendAll(connection, "0\r\n\r\n"))
            _whole.store(true);
        ::close(connection);
    }

    static bool sendAll(int connection, const QByteArray &bytes)
    {
        qsizetype from = 0;
        while (from < bytes.size()) {
            const ssize_t put =
                ::send(connection, bytes.constData() + from, size_t(bytes.size() - from), MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            from += qsizetype(put);
        }
        return true;
    }

    qint64 _bodyBytes;
    int _chunk;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic<qint64> _written{0};
    std::atomic<bool> _whole{false};
    std::thread _thread;
};

} // namespace zembra::test
