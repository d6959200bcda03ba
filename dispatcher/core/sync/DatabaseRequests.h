#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSqlDriver;
class QTimer;
class RefreshRequests;
class TUdpCast;

// The workstations' second way to each other when they share a server database: every request
// sent to the others also goes out with NOTIFY, and what the others send comes in through
// LISTEN, also to workstations whose datagrams cannot reach each other (another network, a
// second site). SQLite has no such channel: there it does nothing. Anyone with a database log-in
// can NOTIFY, so a request goes out sealed and named like a datagram (TUdpCast::Envelope) and
// counts only after the datagram's checks.
class DatabaseRequests : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* Channel = "movexa_requests";
    // How often a listening connection is looked at: a server that went away while this
    // workstation only listened is noticed without waiting for its next statement.
    static constexpr int CheckIntervalMs = 1000;

    // connectionName: the data module's connection; udpCast seals and checks the requests.
    // failed gets the error of a NOTIFY that failed (the connection may be gone).
    DatabaseRequests(const QString& connectionName, TUdpCast& udpCast, RefreshRequests& requests,
                     std::function<void(const QString&)> failed, QObject* parent = nullptr);

    // Listens on the connection as it is now; after every (re)open, since a new server
    // session listens to nothing.
    bool listen();
    void send(const QString& text);

private:
    void notified(const QString& name, bool own, const QVariant& payload);
    void check();

    QString connectionName_;
    TUdpCast& udpCast_;
    RefreshRequests& requests_;
    std::function<void(const QString&)> failed_;
    QPointer<QSqlDriver> driver_; // the driver whose notifications are connected
    QTimer* checkTimer_;
};
