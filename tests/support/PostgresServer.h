#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throwaway PostgreSQL server in a temporary folder, set up as a centre's server is: over TCP
// on the loopback address only with TLS (a certificate made for it) and a SCRAM password, as
// url() gives it; the socket in that folder lets its own account in without a password for
// the set-up. Run as root, the server runs as the postgres account (initdb refuses root).
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server binaries (or, as root, the postgres account) are missing: the
    // caller skips then. Otherwise the binaries' folder.
    static QString binaries();

    // initdb and start; false with the reason in error() when that failed.
    bool init();
    // A standby of primary: a base backup of it (pg_basebackup -R) streaming from it
    // asynchronously, started on a port of its own; it takes the primary's password.
    bool initStandby(const PostgresServer& primary);
    bool start();
    // mode: "fast", or "immediate" for a server that dies without a checkpoint.
    bool stop(const QString& mode = QStringLiteral("fast"));
    // A standby becomes a primary that takes writes.
    bool promote();
    bool isRunning() const { return running_; }
    QString error() const { return error_; }

    // Creates a database (owned by the server's superuser).
    bool createDatabase(const QString& name);
    // Runs SQL through psql on a database; false when psql reports an error.
    bool psql(const QString& database, const QString& sql);
    // The rows of a query on a database, through the socket as the superuser, each as its
    // columns joined by '|'; none when the query fails.
    QStringList rows(const QString& database, const QString& sql) const;

    QString socketFolder() const { return dir_.path() + QStringLiteral("/sock"); }
    // The socket file itself (its name carries the port).
    QString socketFile() const;
    int port() const { return port_; }
    QString user() const;
    QString password() const { return password_; }
    // postgresql://user:password@127.0.0.1:port/name (TLS and SCRAM with channel binding)
    QString url(const QString& database) const;

    // With MOVEXA_TEST_DATABASE=postgresql: the URL of a fresh database of its own on one
    // throwaway server per test program (a failure to start it is fatal). Empty otherwise:
    // the fixture then uses its own SQLite file.
    static QString fixtureDatabase();

private:
    bool run(const QString& command);
    bool prepareFolder();
    bool configure();
    bool startOnFreePort();

    QTemporaryDir dir_;
    QString bin_;
    int port_ = 0;
    QString password_;
    bool running_ = false;
    QString error_;
};
