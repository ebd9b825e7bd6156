// A small HTTP server of the tests' own on 127.0.0.1: records every request
// and answers as the test says (a canned response, the same after a delay,
// chunks, nothing at all, or a trickle of bytes that never ends).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra::test {

class TestHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of the header (names compared without regard to case);
        // empty when absent.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return {};
        }
    };

    TestHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path = QStringLiteral("/v1/responses")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    // A complete response with Content-Length.
    static QByteArray response(int status, const QByteArray &body,
                               const QByteArray &contentType = "application/json",
                               const QByteArray &extraHeaders = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n"
               + "Content-Type: " + contentType + "\r\n" + extraHeaders
               + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // A response in chunked transfer encoding, one chunk per element.
    static QByteArray chunkedResponse(int status, const QList<QByteArray> &chunks)
    {
        QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status)
                         + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (const QByteArray &chunk : chunks)
            raw += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        return raw + "0\r\n\r\n";
    }

    void respondWith(QByteArray raw) { m_answer = Answer{Kind::canned, std::move(raw)}; }
    void respondJson(const QByteArray &body) { respondWith(response(200, body)); }
    // The canned response, sent once the delay has passed after the request
    // arrived, unless the client has gone by then.
    void respondSlowly(QByteArray raw, int delayMs) { m_answer = Answer{Kind::slow, std::move(raw), delayMs}; }
    // Reads the request and never answers.
    void stayQuiet() { m_answer = Answer{Kind::quiet, {}}; }
    // Sends the head of a long response, then one byte every 100 ms forever.
    void trickle() { m_answer = Answer{Kind::trickle, {}}; }

    const std::vector<Request> &requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // Connections the client closed (or that broke) before the server did.
    int closedConnectionCount() const { return m_closedByClient; }

private:
    enum class Kind { canned, slow, quiet, trickle };
    struct Answer
    {
        Kind kind = Kind::canned;
        QByteArray raw;
        int delayMs = 0;
    };

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 401: return "Unauthorized";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (auto request = takeRequest(*buffer)) {
                    m_requests.push_back(std::move(*request));
                    answer(socket);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                if (!socket->property("answered").toBool())
                    ++m_closedByClient;
                socket->deleteLater();
            });
        }
    }

    // One whole request (head and Content-Length body) once it has arrived.
    static std::optional<Request> takeRequest(QByteArray &buffer)
    {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return std::nullopt;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        return request;
    }

    void answer(QTcpSocket *socket)
    {
        switch (m_answer.kind) {
        case Kind::canned:
            socket->setProperty("answered", true);
            socket->write(m_answer.raw);
            socket->flush();
            socket->disconnectFromHost();
            break;
        case Kind::slow: {
            // The timer belongs to the socket: a client that has gone takes it along.
            const QByteArray raw = m_answer.raw;
            QTimer::singleShot(m_answer.delayMs, socket, [socket, raw] {
                if (socket->state() != QAbstractSocket::ConnectedState)
                    return;
                socket->setProperty("answered", true);
                socket->write(raw);
                socket->flush();
                socket->disconnectFromHost();
            });
            break;
        }
        case Kind::quiet:
            break;
        case Kind::trickle: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n");
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            timer->start(100);
            break;
        }
        }
    }

    QTcpServer m_server;
    Answer m_answer;
    std::vector<Request> m_requests;
    int m_connections = 0;
    int m_closedByClient = 0;
};

} // namespace zembra::test
