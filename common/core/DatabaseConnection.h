#pragma once

#include <QSqlDatabase>
#include <QString>

// Opens the shared database for any program: an SQLite file (embedded default) or a
// PostgreSQL database given as postgresql://user:password@host:port/name.
// Every connection gets Now() returning the day number of the local time.
namespace DatabaseConnection {

enum class Dialect { SQLite, PostgreSQL };

constexpr int busyTimeoutMs = 8000;

bool isUrl(const QString& spec);

// Adds and opens a connection under connectionName; throws std::runtime_error with the
// driver's text when it cannot be opened.
QSqlDatabase open(const QString& connectionName, const QString& spec);

// Re-registers the functions after the driver reconnected (call after every open()).
void registerFunctions(QSqlDatabase& db);

Dialect dialect(const QSqlDatabase& db);

} // namespace DatabaseConnection
