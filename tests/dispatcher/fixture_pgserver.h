#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway PostgreSQL server in a temporary folder, reached over a Unix socket only.
// Needs the server binaries and root (the server runs as the postgres account).
class PgServer
{
public:
    PgServer() = default;
    ~PgServer(); // stops the server

    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Why the server cannot run here (no binaries, not root), or empty when it can.
    static QString unavailableReason();

    bool start();
    bool createDatabase(const QString& name);
    QString url(const QString& database) const; // postgresql:// URL of a database
    QString folder() const { return dir_.path(); }

private:
    bool asPostgres(const QString& command);

    QTemporaryDir dir_;
    QString bin_;
    bool running_ = false;
};
