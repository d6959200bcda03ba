#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A throwaway PostgreSQL server in a temporary folder, listening only on its Unix socket, with
// one database "movexa". available() is false where the server binaries or the postgres account
// are missing (the test then skips).
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();

    bool available() const { return running_; }
    QString error() const { return error_; }
    QString socketFolder() const { return dir_.path() + QStringLiteral("/sock"); }
    QString socketPath() const { return socketFolder() + QStringLiteral("/.s.PGSQL.5432"); }
    QString url() const; // through the socket
    // Runs SQL in the database as the postgres user (psql); true on success.
    bool psql(const QString& sql);

private:
    bool asPostgres(const QString& command);

    QTemporaryDir dir_;
    QString bin_;
    QString error_;
    bool running_ = false;
};

// A TCP relay in front of the server that, when armed, lets the next COMMIT through and then
// cuts the client's connection before the answer reaches it: the transaction is committed, the
// client only sees the connection lost.
class CommitCutter
{
public:
    explicit CommitCutter(const QString& serverSocket);
    ~CommitCutter();

    quint16 port() const { return port_; }
    QString url() const; // through the relay
    void cutNextCommit() { armed_ = true; }
    bool hasCut() const { return cut_; }

private:
    void serve();
    void relay(int client);

    QString serverSocket_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> armed_{false};
    std::atomic<bool> cut_{false};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex relaysLock_;
    std::vector<std::thread> relays_;
};
