#include "DatabaseConnection.h"

#include "DayNumber.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>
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
#include <vector>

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

// A URL split the way libpq reads it: the host part may list several servers
// ("h1:5432,h2:5433"), which QUrl cannot parse, so QUrl gets one placeholder host instead.
struct ServerUrl
{
    bool valid = false;
    QUrl url;
    QString hostPart; // as written, for showing
    QStringList hosts;
    QStringList ports; // one per host, empty for the default
};

const QString hostListPlaceholder = QStringLiteral("movexa-host-list.invalid");

ServerUrl parseServerUrl(const QString& location)
{
    ServerUrl parsed;
    const qsizetype start = location.indexOf(QLatin1String("://")) + 3;
    qsizetype end = location.size();
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype found = location.indexOf(separator, start);
        if (found >= 0)
            end = std::min(end, found);
    }
    const QString authority = location.mid(start, end - start);
    const qsizetype hostStart = authority.lastIndexOf(QLatin1Char('@')) + 1;
    parsed.hostPart = authority.mid(hostStart);
    static const QRegularExpression portPattern(QStringLiteral("^[0-9]{1,5}$"));
    for (const QString& entry : parsed.hostPart.split(QLatin1Char(','))) {
        QString host = entry;
        QString port;
        if (entry.startsWith(QLatin1Char('['))) {
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            if (close < 0)
                return parsed;
            host = entry.mid(1, close - 1);
            const QString rest = entry.mid(close + 1);
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
                return parsed;
            port = rest.mid(1);
        } else if (const qsizetype colon = entry.lastIndexOf(QLatin1Char(':')); colon >= 0) {
            host = entry.left(colon);
            port = entry.mid(colon + 1);
        }
        if (!port.isEmpty() && (!portPattern.match(port).hasMatch() || port.toInt() > 65535))
            return parsed;
        parsed.hosts << QUrl::fromPercentEncoding(host.toUtf8());
        parsed.ports << port;
    }
    parsed.url = QUrl(parsed.hosts.size() > 1 ? location.left(start + hostStart) +
                                                    hostListPlaceholder + location.mid(end)
                                              : location);
    parsed.valid = parsed.url.isValid();
    return parsed;
}

// The passwords a location carries: in the user part and as a password= option.
QStringList passwordsOf(const QString& location)
{
    if (!isUrl(location))
        return {};
    const ServerUrl server = parseServerUrl(location);
    const QUrl url = server.valid ? server.url : QUrl(location);
    QStringList passwords;
    for (const QString& password :
         {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded),
          QUrlQuery(url).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)}) {
        if (!password.isEmpty() && !passwords.contains(password))
            passwords << password;
    }
    return passwords;
}

// Whether libpq reaches a host over the network: a host that is a folder (or none, the
// default socket folder) is a local socket, where TLS is not used and a local account may
// log in without a password.
bool overNetwork(const QStringList& hosts, const QUrlQuery& query)
{
    if (query.hasQueryItem(QStringLiteral("hostaddr")))
        return true;
    return std::any_of(hosts.begin(), hosts.end(), [](const QString& host) {
        return !host.isEmpty() && !host.startsWith(QLatin1Char('/')) &&
               !host.startsWith(QLatin1Char('@'));
    });
}

// A URL that lets the password travel without TLS and channel binding is allowed (a relay
// in a test, a server on the same protected segment) but said once per location.
void warnRelaxedOnce(const QString& location, const QStringList& relaxed)
{
    static QMutex lock;
    static QSet<QString> warned;
    const QMutexLocker locked(&lock);
    if (warned.contains(location))
        return;
    warned.insert(location);
    qWarning("%s",
             qPrintable(QStringLiteral("Připojení k databázi %1 nevyžaduje šifrování "
                                       "s vazbou kanálu (%2): heslo může jít k serveru "
                                       "nechráněné.")
                            .arg(displayLocation(location), relaxed.join(QLatin1String(", ")))));
}

// The libpq options of a URL's query (sslmode=require, connect_timeout=…), in the driver's
// "key=value;key=value" form, with the defaults this system asks for.
QString connectOptions(const QString& location, const ServerUrl& server, const QStringList& hosts)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z_]+$"));
    const QUrlQuery query(server.url);
    QStringList options;
    QStringList keys;
    QStringList relaxed;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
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
        static const QStringList weakSsl = {QStringLiteral("disable"), QStringLiteral("allow"),
                                            QStringLiteral("prefer")};
        static const QStringList weakBinding = {QStringLiteral("disable"),
                                                QStringLiteral("prefer")};
        if ((key == QLatin1String("sslmode") && weakSsl.contains(value)) ||
            (key == QLatin1String("channel_binding") && weakBinding.contains(value)))
            relaxed << key + QLatin1Char('=') + value;
    }
    // Several servers: one port each (or one for all) goes as a list of its own.
    if (server.hosts.size() > 1 && !keys.contains(QLatin1String("port")) &&
        std::any_of(server.ports.begin(), server.ports.end(),
                    [](const QString& port) { return !port.isEmpty(); }))
        options << QStringLiteral("port=") + quoted(server.ports.join(QLatin1Char(',')));
    std::vector<std::pair<const char*, const char*>> defaults = {
        // A server that is gone must be noticed within seconds, not after the system's TCP
        // time-outs: a connection attempt and an unanswered connection both give up soon.
        {"connect_timeout", "5"},
        {"keepalives_idle", "10"},
        {"keepalives_interval", "3"},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", "15000"}};
    static_assert(connectTimeoutSeconds == 5);
    // Of several servers, the one that takes writes (the primary, also after a fail-over).
    if (hosts.size() > 1)
        defaults.emplace_back("target_session_attrs", "read-write");
    // Over the network the password goes only into SCRAM bound to a TLS channel: a server
    // (or anyone answering at its address) asking for it in clear gets nothing.
    if (overNetwork(hosts, query)) {
        defaults.emplace_back("sslmode", "require");
        defaults.emplace_back("channel_binding", "require");
        if (!relaxed.isEmpty())
            warnRelaxedOnce(location, relaxed);
    }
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
    const ServerUrl server = parseServerUrl(location);
    QUrl url = server.valid ? server.url : QUrl(location);
    if (!url.password().isEmpty())
        url.setPassword(mask);
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        query.addQueryItem(QStringLiteral("password"), mask);
        url.setQuery(query);
    }
    QString shown = url.toString();
    if (server.valid && server.hosts.size() > 1)
        shown.replace(hostListPlaceholder, server.hostPart);
    return maskSecrets(shown, location);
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
        const ServerUrl server = parseServerUrl(location);
        const QUrl& url = server.url;
        if (!server.valid || url.path().size() < 2)
            throw std::runtime_error(
                (QStringLiteral("Neplatná adresa databáze: ") + displayLocation(location))
                    .toStdString());
        const QString socketHost = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
        const QStringList hosts =
            socketHost.isEmpty() ? server.hosts : socketHost.split(QLatin1Char(','));
        const QString options = connectOptions(location, server, hosts);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(hosts.join(QLatin1Char(',')));
        if (server.hosts.size() == 1 && !server.ports.constFirst().isEmpty())
            db.setPort(server.ports.constFirst().toInt());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        const QString optionPassword =
            QUrlQuery(url).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        if (url.password().isEmpty() && !optionPassword.isEmpty())
            db.setPassword(optionPassword);
        db.setDatabaseName(url.path().mid(1));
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
    PGconn* connection = postgresHandle(db);
    return !connection || PQstatus(connection) != CONNECTION_OK;
}

pg_conn* postgresHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver() || dialect(db) != Dialect::PostgreSQL)
        return nullptr;
    // Qt names the handle's type after the structure the typedef stands for.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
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

QString serverIdentity(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || dialect(db) != Dialect::PostgreSQL)
        return {};
    // The checkpoint's timeline follows a promotion only at the next checkpoint; the name of
    // the WAL file being written starts with the current one.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT system_identifier::text, CASE WHEN "
                                   "pg_is_in_recovery() THEN '' ELSE "
                                   "pg_walfile_name(pg_current_wal_lsn()) END FROM "
                                   "pg_control_system()")) ||
        !query.next())
        return {};
    const QString system = query.value(0).toString();
    bool ok = false;
    const uint timeline = query.value(1).toString().left(8).toUInt(&ok, 16);
    if (system.isEmpty() || !ok)
        return {};
    return QStringLiteral("systém %1, časová osa %2").arg(system).arg(timeline);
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
