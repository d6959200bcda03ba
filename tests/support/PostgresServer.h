#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway PostgreSQL server in a temporary folder, reached through a socket in that folder
// only. Run as root, the server runs as the postgres account (initdb refuses root).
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
    bool start();
    bool stop();
    bool isRunning() const { return running_; }
    QString error() const { return error_; }

    // Creates a database (owned by the server's superuser).
    bool createDatabase(const QString& name);
    // Runs SQL through psql on a database; false when psql reports an error.
    bool psql(const QString& database, const QString& sql);

    QString socketFolder() const { return dir_.path() + QStringLiteral("/sock"); }
    QString user() const;
    // postgresql://user@/name?host=<socket folder>
    QString url(const QString& database) const;

    // With MOVEXA_TEST_DATABASE=postgresql: the URL of a fresh database of its own on one
    // throwaway server per test program (a failure to start it is fatal). Empty otherwise:
    // the fixture then uses its own SQLite file.
    static QString fixtureDatabase();

private:
    bool run(const QString& command);

    QTemporaryDir dir_;
    QString bin_;
    bool running_ = false;
    QString error_;
};
