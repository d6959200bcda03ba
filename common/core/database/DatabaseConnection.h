#pragma once

#include <QSqlDatabase>
#include <QString>

struct pg_conn; // libpq's PGconn

// Opens the shared database for any program: an SQLite file (embedded default) or a
// PostgreSQL database given as postgresql://user:password@host:port/name?option=value, where
// host:port may be a list of servers (h1:5432,h2:5433) of which the one taking writes is used.
// Over the network a connection asks for TLS and SCRAM with channel binding unless the URL
// relaxes that explicitly (sslmode=…, channel_binding=…; warned about once); a local socket
// needs neither. Every connection gets Now() returning the day number of the local time.
namespace DatabaseConnection {

enum class Dialect
{
    SQLite,
    PostgreSQL
};

// How long a statement waits for a database that another workstation holds before it fails.
// MOVEXA_BUSY_TIMEOUT_MS overrides the default (tests, slow file servers).
constexpr int defaultBusyTimeoutMs = 8000;
int busyTimeoutMs();

// How long a connection attempt to a server may take before it counts as failed, in seconds.
constexpr int connectTimeoutSeconds = 5;

bool isUrl(const QString& location);

// The location as it may be shown or logged: a password in a URL becomes "****".
QString displayLocation(const QString& location);
// A text (an error, an event) with every occurrence of the location's password masked.
QString maskSecrets(const QString& text, const QString& location);

// Adds and opens a connection under connectionName; throws std::runtime_error with the
// driver's text when it cannot be opened.
QSqlDatabase open(const QString& connectionName, const QString& location);

// Adds a connection under connectionName without opening it; throws std::runtime_error for a
// location that cannot be used at all (a malformed URL or option).
QSqlDatabase add(const QString& connectionName, const QString& location);

// Opens a connection made by add() anew (after the server went away, or when it could not be
// reached before) and registers the functions. False with the reason in error when it fails.
bool reopen(QSqlDatabase& db, QString* error = nullptr);

// True when the connection cannot carry statements any more: closed, or a server connection
// whose server went away (the driver only finds that out at its next statement).
bool connectionLost(const QSqlDatabase& db);

// The libpq connection of an open PostgreSQL connection, null for any other.
pg_conn* postgresHandle(const QSqlDatabase& db);

// The libpq parameters of a PostgreSQL connection, for serverAnswers().
QByteArray serverParameters(const QSqlDatabase& db);
// Whether the server answers now (a connection attempt that is not kept; it blocks up to the
// connect time-out, so callers run it away from the main thread).
bool serverAnswers(const QByteArray& parameters);

// Re-registers the functions after the driver reconnected (call after every open()).
void registerFunctions(QSqlDatabase& db);

Dialect dialect(const QSqlDatabase& db);

// Which server holds the database now, as a text for people: a PostgreSQL server's system
// identifier and timeline (a promoted standby keeps the system and starts a new timeline, a
// restored base backup continues on another). Empty for a database file, a server in recovery
// or when it cannot be read.
QString serverIdentity(const QSqlDatabase& db);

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
