#include "DatabaseConnection.h"

#include "DayNumber.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace DatabaseConnection {
namespace {

void sqliteNow(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_double(context, DayNumber::now());
}

void preparePostgres(QSqlDatabase& db)
{
    QSqlQuery query(db);
    // The day-number now() lives in its own schema, found before pg_catalog's.
    query.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS compat"));
    query.exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION compat.now() RETURNS double precision AS $$ "
        "SELECT extract(epoch FROM (localtimestamp - timestamp '1899-12-30')) / 86400.0 "
        "$$ LANGUAGE sql STABLE"));
    // Tables live in public (the first schema is where CREATE TABLE puts them); the day-number
    // now() of compat must be found before pg_catalog's.
    query.exec(QStringLiteral("SET search_path = public, compat, pg_catalog"));
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty()) {
        query.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
        query.addBindValue(zone);
        query.exec();
    }
}

} // namespace

int busyTimeoutMs()
{
    bool ok = false;
    const int configured = qEnvironmentVariableIntValue("MOVEXA_BUSY_TIMEOUT_MS", &ok);
    return ok && configured >= 0 ? configured : defaultBusyTimeoutMs;
}

bool isUrl(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://")) ||
           location.startsWith(QLatin1String("postgres://"));
}

QSqlDatabase open(const QString& connectionName, const QString& location)
{
    QSqlDatabase db;
    if (isUrl(location)) {
        const QUrl url(location);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
        const QString socketHost = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
        if (!socketHost.isEmpty())
            db.setHostName(socketHost);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(location);
        // Another workstation may hold the file for a moment: wait instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()));
    }
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw std::runtime_error(text.toStdString());
    }
    registerFunctions(db);
    return db;
}

void registerFunctions(QSqlDatabase& db)
{
    if (dialect(db) == Dialect::PostgreSQL) {
        preparePostgres(db);
        return;
    }
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        auto* sqlite = *static_cast<sqlite3* const*>(handle.data());
        if (sqlite)
            sqlite3_create_function_v2(sqlite, "Now", 0, SQLITE_UTF8, nullptr, sqliteNow,
                                       nullptr, nullptr, nullptr);
    }
}

Dialect dialect(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Dialect::PostgreSQL : Dialect::SQLite;
}

bool setBusyTimeout(QSqlDatabase& db, int milliseconds)
{
    if (dialect(db) != Dialect::SQLite)
        return true;
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(milliseconds, 0)));
}

BriefBusyWait::BriefBusyWait(QSqlDatabase db, int milliseconds) : db_(std::move(db))
{
    setBusyTimeout(db_, std::min(milliseconds, busyTimeoutMs()));
}

BriefBusyWait::~BriefBusyWait()
{
    setBusyTimeout(db_, busyTimeoutMs());
}

} // namespace DatabaseConnection
