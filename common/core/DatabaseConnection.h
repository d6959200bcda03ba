#pragma once

#include <QSqlDatabase>
#include <QString>

// Opens the shared database for any program: an SQLite file (embedded default) or a
// PostgreSQL database given as postgresql://user:password@host:port/name.
// Every connection gets Now() returning the day number of the local time.
namespace DatabaseConnection {

enum class Dialect { SQLite, PostgreSQL };

// How long a statement waits for a database that another workstation holds before it fails.
// MOVEXA_BUSY_TIMEOUT_MS overrides the default (tests, slow file servers).
constexpr int defaultBusyTimeoutMs = 8000;
int busyTimeoutMs();

bool isUrl(const QString& location);

// Adds and opens a connection under connectionName; throws std::runtime_error with the
// driver's text when it cannot be opened.
QSqlDatabase open(const QString& connectionName, const QString& location);

// Re-registers the functions after the driver reconnected (call after every open()).
void registerFunctions(QSqlDatabase& db);

Dialect dialect(const QSqlDatabase& db);

// Changes how long the open connection waits for a held database (SQLite; PostgreSQL has no
// such wait). False when the engine refused.
bool setBusyTimeout(QSqlDatabase& db, int milliseconds);

// For its lifetime the connection waits at most milliseconds for a held database (never longer
// than configured), then the configured time again: for retries that must not stall a window.
class BriefBusyWait
{
public:
    BriefBusyWait(QSqlDatabase db, int milliseconds);
    ~BriefBusyWait();
    BriefBusyWait(const BriefBusyWait&) = delete;
    BriefBusyWait& operator=(const BriefBusyWait&) = delete;

private:
    QSqlDatabase db_;
};

} // namespace DatabaseConnection
