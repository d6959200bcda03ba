/*
 * Serves the provider's text over HTTP/1.0 from the event loop without blocking. acceptConnections
 * caps the number of open connections and gives each socket a read-buffer limit, a deadline timer
 * and its handlers. readRequest peeks at the buffered bytes until a blank line ends the headers,
 * then routes on the request line. answer writes one reply, marks the socket as answered and
 * closes it. open_ counts each socket from its acceptance until it reports a disconnect.
 */
#include "HealthServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Dynamic property set on a socket once it has been answered, so any later data is only drained.
const char* const answeredProperty = "answered";
}

std::optional<HealthServer::Address> HealthServer::parseAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString host;
    QString port = trimmed;
    // The last colon splits off the port: "[::1]:9100" gives the host "[::1]" and then "::1";
    // "9100" alone leaves the host empty.
    const qsizetype colon = trimmed.lastIndexOf(u':');
    if (colon >= 0) {
        host = trimmed.left(colon);
        port = trimmed.mid(colon + 1);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        else if (host.contains(u':'))
            return std::nullopt; // an IPv6 address needs its brackets
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535)
        return std::nullopt;
    Address address;
    address.port = quint16(number);
    // QHostAddress parses only literal addresses, so a host name gives a null address and is
    // refused.
    address.host = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (address.host.isNull())
        return std::nullopt;
    return address;
}

HealthServer::HealthServer(Provider provider, QObject* parent)
    : QObject(parent), provider_(std::move(provider)), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &HealthServer::acceptConnections);
}

HealthServer::~HealthServer() = default;

bool HealthServer::listen(const Address& address)
{
    // This also limits how many connections wait in the server's queue.
    server_->setMaxPendingConnections(maxConnections);
    return server_->listen(address.host, address.port);
}

QString HealthServer::errorString() const
{
    return server_->errorString();
}

quint16 HealthServer::port() const
{
    return server_->serverPort();
}

void HealthServer::acceptConnections()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // A connection over the limit is dropped at once.
        if (open_ >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        // One byte past the cap lets peek tell a request that is too large from one of exactly
        // maxRequestBytes.
        socket->setReadBufferSize(maxRequestBytes + 1);
        // A client that sends nothing, or never reads the answer, is dropped at the deadline.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(timeoutMs_);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --open_;
            socket->deleteLater();
        });
        // Data may already be buffered before the readyRead connection existed.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void HealthServer::readRequest(QTcpSocket* socket)
{
    if (socket->property(answeredProperty).toBool()) {
        socket->read(socket->bytesAvailable()); // one request per connection
        return;
    }
    // peek leaves the bytes in the buffer, so each readyRead sees the whole request received so
    // far.
    const QByteArray seen = socket->peek(maxRequestBytes + 1);
    // A blank line of bare line feeds is accepted as well as one of CRLF pairs.
    const bool complete = seen.contains("\r\n\r\n") || seen.contains("\n\n");
    if (!complete) {
        if (seen.size() > maxRequestBytes)
            answer(socket, "431 Request Header Fields Too Large", "request too large\n");
        return;
    }
    const QByteArray requestLine = seen.left(seen.indexOf('\n')).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // A method and a path are needed; a third word, if there is one, must be an HTTP version.
    if (parts.size() < 2 || (parts.size() > 2 && !parts[2].startsWith("HTTP/"))) {
        answer(socket, "400 Bad Request", "bad request\n");
        return;
    }
    const QByteArray method = parts[0];
    // The query is dropped: "/metrics?x=1" is served as "/metrics".
    const QByteArray path =
        parts[1].left(parts[1].indexOf('?') < 0 ? parts[1].size() : parts[1].indexOf('?'));
    if (method != "GET" && method != "HEAD") {
        answer(socket, "405 Method Not Allowed", "only GET\n");
        return;
    }
    if (path != "/metrics" && path != "/") {
        answer(socket, "404 Not Found", "not found; the metrics are at /metrics\n");
        return;
    }
    // HEAD gets the same headers, including the body's length, but no body.
    answer(socket, "200 OK", provider_(), method == "GET");
}

void HealthServer::answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                          bool withBody)
{
    // Marked before anything else, so data that arrives after the reply is only drained.
    socket->setProperty(answeredProperty, true);
    socket->read(socket->bytesAvailable());
    QByteArray reply = "HTTP/1.0 " + status +
                       "\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8"
                       "\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (withBody)
        reply += body;
    socket->write(reply);
    // disconnectFromHost waits for the written reply to be sent before it closes.
    socket->disconnectFromHost();
}
