#include "DatabaseConnection.h"

#include "DayNumber.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace DatabaseConnection {
namespace {

const QString mask = QStringLiteral("****");

// A libpq parameter value in single quotes, as the driver quotes its own.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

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

// The passwords a location carries: in the user part and as a password= option.
QStringList passwordsOf(const QString& location)
{
    if (!isUrl(location))
        return {};
    const QUrl url(location);
    QStringList passwords;
    for (const QString& password :
         {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded),
          QUrlQuery(url).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)}) {
        if (!password.isEmpty() && !passwords.contains(password))
            passwords << password;
    }
    return passwords;
}

// The libpq options of a URL's query (sslmode=require, connect_timeout=…), in the driver's
// "key=value;key=value" form.
QString connectOptions(const QUrl& url)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z_]+$"));
    QStringList options;
    QStringList keys;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The socket folder goes as the host name, a password through the driver's own field.
        if (key == QLatin1String("host") || key == QLatin1String("password"))
            continue;
        // The driver separates options by ';' and libpq by blanks: a value is quoted, and a
        // key or value that could smuggle in another option is refused.
        if (!keyPattern.match(key).hasMatch() || value.contains(QLatin1Char(';')))
            throw std::runtime_error(
                QStringLiteral("Neplatná volba připojení k databázi: %1").arg(key).toStdString());
        options << key + QLatin1Char('=') + quoted(value);
        keys << key;
    }
    // A server that is gone must be noticed within seconds, not after the system's TCP
    // time-outs: a connection attempt and an unanswered connection both give up soon.
    const std::pair<const char*, const char*> defaults[] = {{"connect_timeout", "5"},
                                                            {"keepalives_idle", "10"},
                                                            {"keepalives_interval", "3"},
                                                            {"keepalives_count", "3"},
                                                            {"tcp_user_timeout", "15000"}};
    static_assert(connectTimeoutSeconds == 5);
    for (const auto& [key, value] : defaults) {
        if (!keys.contains(QLatin1String(key)))
            options << QLatin1String(key) + QLatin1Char('=') + QLatin1String(value);
    }
    return options.join(QLatin1Char(';'));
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

QString displayLocation(const QString& location)
{
    if (!isUrl(location))
        return location;
    QUrl url(location);
    if (!url.password().isEmpty())
        url.setPassword(mask);
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        query.addQueryItem(QStringLiteral("password"), mask);
        url.setQuery(query);
    }
    return maskSecrets(url.toString(), location);
}

QString maskSecrets(const QString& text, const QString& location)
{
    QString masked = text;
    for (const QString& password : passwordsOf(location))
        masked.replace(password, mask);
    return masked;
}

QSqlDatabase add(const QString& connectionName, const QString& location)
{
    QSqlDatabase db;
    if (isUrl(location)) {
        const QUrl url(location);
        if (!url.isValid() || url.path().size() < 2)
            throw std::runtime_error(
                (QStringLiteral("Neplatná adresa databáze: ") + displayLocation(location))
                    .toStdString());
        const QString options = connectOptions(url);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        const QString optionPassword =
            QUrlQuery(url).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        if (url.password().isEmpty() && !optionPassword.isEmpty())
            db.setPassword(optionPassword);
        db.setDatabaseName(url.path().mid(1));
        const QString socketHost = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
        if (!socketHost.isEmpty())
            db.setHostName(socketHost);
        db.setConnectOptions(options);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(location);
        // Another workstation may hold the file for a moment: wait instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()));
    }
    return db;
}

QSqlDatabase open(const QString& connectionName, const QString& location)
{
    QSqlDatabase db = add(connectionName, location);
    QString error;
    if (!reopen(db, &error)) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw std::runtime_error(maskSecrets(error, location).toStdString());
    }
    return db;
}

bool reopen(QSqlDatabase& db, QString* error)
{
    if (db.isOpen())
        db.close();
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    registerFunctions(db);
    return true;
}

bool connectionLost(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen())
        return true;
    if (dialect(db) != Dialect::PostgreSQL)
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    auto* connection = *static_cast<PGconn* const*>(handle.data());
    return !connection || PQstatus(connection) != CONNECTION_OK;
}

QByteArray serverParameters(const QSqlDatabase& db)
{
    // The same parameters the driver gives libpq when it opens the connection.
    QStringList parts;
    const auto add = [&parts](const char* key, const QString& value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + quoted(value);
    };
    add("host", db.hostName());
    add("port", db.port() > 0 ? QString::number(db.port()) : QString());
    add("dbname", db.databaseName());
    add("user", db.userName());
    add("password", db.password());
    QString options = db.connectOptions();
    parts << options.replace(QLatin1Char(';'), QLatin1Char(' '));
    return parts.join(QLatin1Char(' ')).toUtf8();
}

bool serverAnswers(const QByteArray& parameters)
{
    return PQping(parameters.constData()) == PQPING_OK;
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
        // Deterministic: the engine then reads the clock once per run of a statement rather
        // than for every row it compares (a list of 100,000 lifts asked the clock, and the
        // time zone file, 100,000 times), and every row of one run sees the same moment.
        if (sqlite)
            sqlite3_create_function_v2(sqlite, "Now", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       nullptr, sqliteNow, nullptr, nullptr, nullptr);
    }
    // A commit is on the disk when it returns, also in write-ahead mode (whose default would
    // sync only at checkpoints).
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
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
