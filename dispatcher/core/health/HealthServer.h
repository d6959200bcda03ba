#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A very small HTTP/1.0 server for monitoring systems: GET /metrics (or /) answers the text the
// provider gives. It runs in the window's event loop, so it may never wait for a client: one
// request per connection, the request's size is capped, every connection has a deadline, and
// only a few connections are served at once.
class HealthServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxRequestBytes = 8192;
    static constexpr int defaultTimeoutMs = 5000;
    static constexpr int maxConnections = 8;

    struct Address
    {
        QHostAddress host;
        quint16 port = 0;
    };
    // "PORT" (the loopback address), "ADDRESS:PORT" or "[IPv6]:PORT"; none when it is neither.
    // A host name is not taken: the address the server listens on must be the one named.
    static std::optional<Address> parseAddress(const QString& text);

    using Provider = std::function<QByteArray()>;
    explicit HealthServer(Provider provider, QObject* parent = nullptr);
    ~HealthServer() override;

    // False when the address cannot be listened on (errorString says why).
    bool listen(const Address& address);
    QString errorString() const;
    quint16 port() const;
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int openConnections() const { return open_; }

private:
    void acceptConnections();
    void readRequest(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                bool withBody = true);

    Provider provider_;
    QTcpServer* server_;
    int timeoutMs_ = defaultTimeoutMs;
    int open_ = 0;
};
