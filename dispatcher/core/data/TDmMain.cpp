/*
 * Owns the dispatcher's database connection under connectionName, the grid datasets made over it,
 * the per-computer settings and the start of the UDP synchronisation. prepareConnection binds
 * every child dataset, reloads the local copy and creates a keeper before any open. OpenDatabase
 * throws when the database cannot be opened, while OpenDatabaseOrWait leaves a server address to
 * the keeper's retries; connectionReopened then finishes the schema and reopens the requested
 * datasets. Statements that fail are reported to ConnectionFailed first, so the keeper can tell a
 * lost server from a bad statement, and GetSetting then answers from the local copy.
 */
#include "TDmMain.h"

#include "ConnectionKeeper.h"
#include "DatabaseFileHold.h"
#include "DatabaseRequests.h"
#include "DatabaseSchema.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "ProgramPaths.h"
#include "RefreshRequests.h"
#include "SecuritySettings.h"
#include "SqlFailure.h"
#include "UdpCast.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <stdexcept>

namespace {

// Four windows' worth of rows kept per grid, whatever SqlDataSet::pageRows is.
constexpr int keptRowsPerGrid = 4 * SqlDataSet::pageRows;

// Marked noreturn, so the failure paths that call it need no value after it. The error carries the
// driver and the statement that failed.
[[noreturn]] void throwSqlError(const QSqlQuery& query, const QString& statement)
{
    throw SqlFailure(query.lastError(), query.driver(), statement);
}

} // namespace

// Every dataset is created as a child of this object. That is how closeConnection,
// prepareConnection and connectionReopened reach all of them with findChildren. Those made with an
// empty statement hold none until one is set.
TDmMain::TDmMain(QObject* parent) : QObject(parent)
{
    // Statements keep their design-time lines; Now is a function call in both engines.
    AQbeTemp = makeDataSet("AQbeTemp", {});
    AQbeTemp2 = makeDataSet("AQbeTemp2", {});
    AQbeCallWithDet = makeDataSet("AQbeCallWithDet", {});
    // Active clients only: no end date, or one still in the future, newest first. The same text
    // serves two datasets, each with its own rows.
    const QString klienti = QStringLiteral(
        "SELECT * FROM Klienti WHERE Ukonceno Is Null OR Ukonceno > Now()\nORDER BY IdKlient DESC");
    AQbeKlient = makeDataSet("AQbeKlient", klienti);
    AQbeKlientLookup = makeDataSet("AQbeKlientLookup", klienti);
    // Adresa is the town, a comma and a blank, and the street.
    AQbeKlientMobil = makeDataSet(
        "AQbeKlientMobil",
        QStringLiteral("SELECT Mobily.*, COALESCE(Obec, '') || ', ' || COALESCE(Ulice, '') AS "
                       "Adresa FROM Mobily\nWHERE IdKlient = :IdKlient AND \n(Ukonceno Is Null "
                       "OR Ukonceno > Now())\nORDER BY Obec, Ulice"));
    // The service type's name and the client's company come with each lift, as its look-up
    // fields.
    AQbeMobil = makeDataSet(
        "AQbeMobil",
        QStringLiteral("SELECT Mobily.*, TypSluzby.Nazev AS NazevTypSluzby, Klienti.Firma AS "
                       "KlientFirma\nFROM (Mobily LEFT JOIN TypSluzby ON Mobily.IdTypSluzby = "
                       "TypSluzby.IdTypSluzby) LEFT JOIN Klienti ON Mobily.IdKlient = "
                       "Klienti.IdKlient\nWHERE (Mobily.Ukonceno Is Null OR Mobily.Ukonceno > "
                       "Now())"));
    // Inspections of the lift bound to :IdMobil, latest first, leaving out rows marked Deleted.
    AQbeMobilRevize = makeDataSet("AQbeMobilRevize",
                                  QStringLiteral("SELECT * FROM Revize\nWHERE IdMobil = :IdMobil "
                                                 "AND Deleted <> TRUE\nORDER BY DatumRevize DESC"));
    // The lift's services, and below its errors, latest received first.
    AQbeMobilServices = makeDataSet(
        "AQbeMobilServices",
        QStringLiteral(
            "SELECT * FROM Services\nWHERE IdMobil = :IdMobil\nORDER BY CasPrijmu DESC"));
    AQbeMobilErrors = makeDataSet(
        "AQbeMobilErrors",
        QStringLiteral("SELECT * FROM Errors\nWHERE IdMobil = :IdMobil\nORDER BY CasPrijmu DESC"));
    // The left join keeps services whose lift row is missing, with empty lift columns; the same
    // holds for AQbeErrors below.
    AQbeServices = makeDataSet(
        "AQbeServices",
        QStringLiteral("SELECT Services.*, \nMobily.Obec, Mobily.Ulice, Mobily.VyrobniCislo, \n"
                       "Mobily.TypVytahu, Mobily.TypKomunikatoru, Mobily.TelefonniCislo  \n"
                       "FROM Services LEFT JOIN Mobily ON Services.IdMobil = Mobily.IdMobil \n"
                       "ORDER BY CasPrijmu DESC;"));
    AQbeErrors = makeDataSet(
        "AQbeErrors",
        QStringLiteral("SELECT Errors.*, \nMobily.Ulice, Mobily.Obec, Mobily.TypVytahu, \n"
                       "Mobily.TypKomunikatoru, Mobily.VyrobniCislo, Mobily.TelefonniCislo \n"
                       "FROM Errors LEFT JOIN Mobily ON Errors.IdMobil = Mobily.IdMobil \n"
                       "ORDER BY CasPrijmu DESC"));
    // Each statement serves an editing grid and a look-up dataset.
    const QString typSluzby = QStringLiteral("SELECT * FROM TypSluzby\nORDER BY Nazev");
    AQbeTypSluzby = makeDataSet("AQbeTypSluzby", typSluzby);
    AQbeLkpTypSluzby = makeDataSet("AQbeLkpTypSluzby", typSluzby);
    const QString typObjektu = QStringLiteral("SELECT * FROM TypObjektu\nORDER BY Nazev");
    AQbeTypObjektu = makeDataSet("AQbeTypObjektu", typObjektu);
    AQbeLkpTypObjektu = makeDataSet("AQbeLkpTypObjektu", typObjektu);
    AQbeModem = makeDataSet("AQbeModem", {});
    // Who changed a password last is shown by name (or log-in name), not by number.
    AQbeUsers = makeDataSet(
        "AQbeUsers",
        QStringLiteral(
            "SELECT Users.*, (SELECT COALESCE(NULLIF(TRIM(COALESCE(c.FstName, '') || ' ' "
            "|| COALESCE(c.SecName, '')), ''), c.UserLogin) FROM Users c WHERE c.IdUser "
            "= Users.PswChangedId) AS PswChangedName\nFROM Users\nWHERE Removed IS NULL "
            "OR Removed > Now()\nORDER BY SecName, FstName"));
    // No ORDER BY: the rows come in whatever order the engine returns them.
    AQbeUsersLog = makeDataSet("AQbeUsersLog", QStringLiteral("SELECT * FROM UsersLog"));
}

TDmMain::~TDmMain()
{
    // The channel says "stopping" and lets go of its copy of the connection first.
    delete refreshRequests_;
    // refreshRequests_ was built over udpCast_, so it is deleted first.
    delete udpCast_;
    // The connection closes last, after the sync objects that used it.
    closeConnection();
}

bool TDmMain::StartSynchronisation()
{
    bool portOk = false;
    // MOVEXA_UDP_PORT counts only when it is a whole number from 1 to 65535. Unset, "abc", "0" and
    // "70000" all give TUdpCast::DefaultPort.
    const int port = qEnvironmentVariableIntValue("MOVEXA_UDP_PORT", &portOk);
    udpCast_ = new TUdpCast(this, portOk && port > 0 && port < 65536 ? quint16(port)
                                                                     : TUdpCast::DefaultPort);
    // The peer lookup uses this object's connection.
    udpCast_->peerSources().setDatabase(connection_);
    // Peers are looked for again every few seconds: a read that fails now counts as no
    // configured peers until the next round.
    udpCast_->peerSources().setSettingGetter([this](const QString& key) {
        try {
            return GetSetting(key);
        } catch (const std::runtime_error&) {
            return QString();
        }
    });
    // The key is read once, here, when synchronisation starts.
    udpCast_->setSharedKey(SyncKey());
    udpCast_->setReplayFile(ProgramPaths::filePath(QStringLiteral("SyncSequences.txt")));
    // This result is what the method returns, but the request objects below are built whether or
    // not Start succeeded.
    const bool started = udpCast_->Start();
    refreshRequests_ = new RefreshRequests(udpCast_, this);
    // databaseRequests_ reports its failures through ConnectionFailed, like any statement does.
    databaseRequests_ = new DatabaseRequests(
        QLatin1String(connectionName), *udpCast_, *refreshRequests_,
        [this](const QString& error) { ConnectionFailed(error); }, this);
    // The lambda reads databaseRequests_ only when it runs, and by then it is set.
    refreshRequests_->setDatabaseChannel(
        [this](const QString& text) { databaseRequests_->send(text); });
    // Without a connection now, listening begins in connectionReopened instead.
    if (isConnected())
        databaseRequests_->listen();
    refreshRequests_->start();
    return started;
}

QByteArray TDmMain::SyncKey()
{
    // The environment variable, when not empty, overrides the SYNCKEY setting.
    const QString fromEnvironment = qEnvironmentVariable("MOVEXA_SYNC_KEY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.toUtf8();
    try {
        return GetSetting(QStringLiteral("SYNCKEY")).toUtf8();
    } catch (const std::runtime_error&) {
        // Unreadable now: the local copy has answered already when it could.
        return {};
    }
}

// Takes the connection down in an order that lets each holder go before the name is removed. It
// may run with no connection at all, from the destructor or from prepareConnection.
void TDmMain::closeConnection()
{
    // The keeper goes first, so no retry or reconnection signal arrives while the connection is
    // taken down.
    delete keeper_;
    keeper_ = nullptr;
    // Cleared so that the next connectionReopened creates missing tables again.
    schemaReady_ = false;
    // Datasets are closed and unbound even when no connection was ever made.
    const auto datasets = findChildren<SqlDataSet*>();
    for (SqlDataSet* dataset : datasets) {
        dataset->close();
        dataset->setConnection(QSqlDatabase());
    }
    // Never opened: nothing to remove and no in-use mark to end.
    if (!connection_.isValid())
        return;
    connection_.close();
    // The handle is dropped before removeDatabase, which would otherwise warn that the connection
    // is still in use.
    connection_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
    // Only now: closing any descriptor of the file drops every POSIX lock this process holds
    // on it, SQLite's included.
    DatabaseFileHold::EndUse(inUseMark_);
}

SqlDataSet* TDmMain::makeDataSet(const char* name, const QString& statement)
{
    // Parented to this object, so findChildren finds it.
    auto* dataset = new SqlDataSet(this);
    dataset->setObjectName(QLatin1String(name));
    // The grids over calls and master data may hold a million rows: read them in windows.
    dataset->setWindowed(true);
    // The dispatcher runs for months: a grid keeps the windows about the rows shown and the
    // current one (a row of calls is about 2 kB), and reads others again as they are scrolled to.
    dataset->setKeptRows(keptRowsPerGrid);
    dataset->setStatement(statement);
    return dataset;
}

bool TDmMain::isOpen() const
{
    return connection_.isValid() && connection_.isOpen();
}

bool TDmMain::isConnected() const
{
    // Without a keeper, an open connection counts as connected; with one, the keeper's view of the
    // server decides.
    return isOpen() && (!keeper_ || keeper_->isConnected());
}

void TDmMain::prepareConnection(const QString& location)
{
    // Only a file location needs its folder made; a server URL has none.
    if (!DatabaseConnection::isUrl(location))
        QDir().mkpath(QFileInfo(location).absolutePath());
    // The name must be free before add registers it again.
    closeConnection();
    connection_ = DatabaseConnection::add(QLatin1String(connectionName), location);
    const auto datasets = findChildren<SqlDataSet*>();
    for (SqlDataSet* dataset : datasets)
        dataset->setConnection(connection_);
    // Re-read from the file at each preparation, so settings kept by an earlier run are at hand
    // before any server answers.
    localCopy_ = LocalCopy(ProgramPaths::filePath(QStringLiteral("LocalCopy.json")));
    // Each connection gets a new keeper, whose signals drive connectionLost and
    // connectionReopened.
    keeper_ = new ConnectionKeeper(QLatin1String(connectionName), location, this);
    connect(keeper_, &ConnectionKeeper::connectionLost, this, &TDmMain::connectionLost);
    connect(keeper_, &ConnectionKeeper::connectionRestored, this, &TDmMain::connectionReopened);
}

void TDmMain::OpenDatabase()
{
    const QString location = ProgramPaths::databaseLocation();
    prepareConnection(location);
    QString error;
    // The error is passed through maskSecrets with the location before it leaves in the exception.
    if (!DatabaseConnection::reopen(connection_, &error))
        throw std::runtime_error(DatabaseConnection::maskSecrets(error, location).toStdString());
    // Journal mode, file identity and the in-use mark concern only SQLite files.
    if (DatabaseConnection::dialect(connection_) == DatabaseConnection::Dialect::SQLite) {
        journalModeEvent_ = SqliteJournalMode::apply(connection_);
        // Kept for CheckDatabaseFile, which compares the file it finds later with this one.
        databaseFile_ = SqliteJournalMode::identity(connection_.databaseName());
        // A restore run elsewhere must see this dispatcher even while its connection is idle.
        if (inUseMark_ < 0)
            inUseMark_ = DatabaseFileHold::MarkInUse(connection_.databaseName());
    }
    // schemaReady_ is set only once the tables exist; if creating them throws, it stays false.
    createMissingTables();
    schemaReady_ = true;
}

bool TDmMain::OpenDatabaseOrWait()
{
    const QString location = ProgramPaths::databaseLocation();
    // A file location is not waited for: OpenDatabase throws when it fails.
    if (!DatabaseConnection::isUrl(location)) {
        OpenDatabase();
        return true;
    }
    prepareConnection(location);
    QString error;
    // The server is away: the keeper retries, and the tables are created in connectionReopened
    // once it answers.
    if (!DatabaseConnection::reopen(connection_, &error)) {
        keeper_->StartRetrying(error);
        return false;
    }
    // A statement failing here throws rather than returning false.
    createMissingTables();
    schemaReady_ = true;
    return true;
}

void TDmMain::CheckDatabaseFile() const
{
    // No connection, or an engine other than SQLite, passes without a check.
    if (!connection_.isValid() ||
        DatabaseConnection::dialect(connection_) != DatabaseConnection::Dialect::SQLite)
        return;
    // An empty reason means the file is still the one recorded when it was opened.
    const QString reason =
        SqliteJournalMode::unavailableReason(connection_.databaseName(), databaseFile_);
    if (!reason.isEmpty())
        throw std::runtime_error(reason.toStdString());
}

QString TDmMain::connectionWarning() const
{
    // No keeper means no connection was ever prepared, so there is nothing to warn of.
    if (isConnected() || !keeper_)
        return {};
    // The keeper's last error is put into the text shown to the dispatcher.
    return QStringLiteral("Spojení s databází je přerušeno (%1). Volání se ukládají do místního "
                          "deníku, spojení se obnovuje samo.")
        .arg(keeper_->lastError());
}

bool TDmMain::ConnectionFailed(const QString& failure)
{
    // True means the keeper took the failure as a lost server, and GetSetting then answers from
    // the local copy. Without a keeper this is always false.
    return keeper_ && keeper_->CheckAfterFailure(failure);
}

void TDmMain::connectionReopened()
{
    if (!schemaReady_) {
        // First connection of a dispatcher that started without its server.
        try {
            createMissingTables();
            schemaReady_ = true;
        } catch (const std::exception& error) {
            // Tables still missing: the keeper retries, and nothing listens, opens datasets or
            // announces the connection.
            keeper_->StartRetrying(QString::fromUtf8(error.what()));
            return;
        }
    }
    if (databaseRequests_)
        databaseRequests_->listen();
    const auto datasets = findChildren<SqlDataSet*>();
    // Only datasets that were asked for are opened again.
    for (SqlDataSet* dataset : datasets) {
        if (dataset->isRequested())
            dataset->open();
    }
    emit connectionRestored();
}

void TDmMain::createMissingTables()
{
    const QStringList created = DatabaseSchema::CreateMissing(
        connection_, [this](const QString& statement) { ExecuteSql(statement); });
    // Only tables created just now are seeded, so an existing table never gets its rows twice.
    for (const QString& table : created)
        seedTable(table);
}

void TDmMain::seedTable(const QString& table)
{
    if (table == QLatin1String("InterLngs")) {
        // Nine language rows, from id 0 "None" on, inserted as listed.
        const std::pair<int, const char*> languages[] = {
            {0, "None"},       {1050, "Croatian"}, {1029, "Czech"},
            {1033, "English"}, {1031, "German"},   {1038, "Hungarian"},
            {1045, "Polish"},  {1051, "Slovak"},   {1060, "Slovenian"}};
        for (const auto& [id, name] : languages)
            ExecuteSql(
                QStringLiteral("INSERT INTO InterLngs (IdLanguage, LanguageName) VALUES (?, ?)"),
                {id, QLatin1String(name)});
    } else if (table == QLatin1String("Users")) {
        // The initial password is a setting with a documented default, stored hashed.
        ExecuteSql(QStringLiteral("INSERT  INTO Users (UserLogin, UserPsw, FstName, SecName, "
                                  "Inserted,UserLevel) SELECT ?, ?, ?, ?,  Now() , ?"),
                   {QStringLiteral("Administrator"),
                    HashPassword(SecuritySettings::administratorInitialPassword()),
                    QStringLiteral("System"), QStringLiteral("Administrator"), -536870912});
    }
}

// Runs one statement and returns the number of rows it changed. A failure is reported to
// ConnectionFailed and then thrown as SqlFailure.
int TDmMain::ExecuteSql(const QString& statement, const QVariantList& values)
{
    // The same mutex guards SelectValue, so the two never run at once on the shared connection.
    QMutexLocker locker(&lock_);
    QSqlQuery query(connection_);
    // Each failure reaches ConnectionFailed before it is thrown, so the keeper sees it even when a
    // caller catches the exception.
    const auto fail = [this, &query, &statement] {
        ConnectionFailed(query.lastError().text());
        throwSqlError(query, statement);
    };
    // Statements without values run unprepared: PostgreSQL prepares no DDL.
    if (values.isEmpty()) {
        if (!query.exec(statement))
            fail();
        // numRowsAffected is -1 when the driver cannot tell.
        return query.numRowsAffected();
    }
    // Values are bound in order to the ? marks.
    if (!query.prepare(statement))
        fail();
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail();
    return query.numRowsAffected();
}

QVariant TDmMain::SelectValue(const QString& statement, const QVariantList& values)
{
    QMutexLocker locker(&lock_);
    QSqlQuery query(connection_);
    // A failed prepare is not checked here; the exec below then fails and takes the same path.
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // Unlike ExecuteSql, a failure returns an empty value instead of throwing.
    if (!query.exec()) {
        ConnectionFailed(query.lastError().text());
        return {};
    }
    // No row also gives an invalid value, so callers cannot tell an empty result from a failure.
    return query.next() ? query.value(0) : QVariant();
}

QString TDmMain::GetSetting(const QString& key)
{
    QSqlQuery query(connection_);
    // Computer name and key match regardless of case: "synckey" finds a row stored as "SYNCKEY".
    query.prepare(QStringLiteral("SELECT * FROM Settings WHERE UPPER(ComputerName) = UPPER(?) AND "
                                 "UPPER(VariableName) = UPPER(?)"));
    query.addBindValue(LiftGlobal::LocalComputerName);
    query.addBindValue(key);
    // With the server gone the local copy answers; any other refused read is an error, as an
    // empty text would pass for "FALSE".
    if (!query.exec()) {
        if (ConnectionFailed(query.lastError().text()))
            return localCopy_.setting(key);
        throwSqlError(query, query.lastQuery());
    }
    QString value;
    // With several matching rows, the first one returned wins.
    if (query.next())
        value = query.value(QStringLiteral("VariableValue")).toString();
    else if (query.lastError().isValid())
        throwSqlError(query, query.lastQuery());
    // Each answer from the database refreshes the copy. An empty value removes the key from it,
    // and the file is written only on change.
    localCopy_.setSetting(key, value);
    return value;
}

void TDmMain::SetSetting(const QString& key, const QString& value)
{
    QSqlQuery query(connection_);
    // The row's IdModem column serves as its key for the update.
    query.prepare(
        QStringLiteral("SELECT IdModem FROM Settings WHERE UPPER(ComputerName) = UPPER(?) AND "
                       "UPPER(VariableName) = UPPER(?)"));
    query.addBindValue(LiftGlobal::LocalComputerName);
    query.addBindValue(key);
    if (!query.exec())
        throwSqlError(query, query.lastQuery());
    // The local copy is not updated here; the next GetSetting of the key does that.
    if (query.next()) {
        const QVariant id = query.value(0);
        // The reading statement is finished before ExecuteSql runs another one on the same
        // connection.
        query.finish();
        ExecuteSql(QStringLiteral("UPDATE Settings SET VariableValue = ? WHERE IdModem = ?"),
                   {value, id});
    } else {
        query.finish();
        ExecuteSql(QStringLiteral("INSERT INTO Settings (ComputerName, VariableName, "
                                  "VariableValue) VALUES (?, ?, ?)"),
                   {LiftGlobal::LocalComputerName, key, value});
    }
}

bool TDmMain::GetFlagSetting(const QString& key)
{
    // Only TRUE, in any case, counts: "true" gives true, while "1", "yes" or an empty setting give
    // false.
    return GetSetting(key).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

void TDmMain::SendRefreshRequest(const QString& dataSetName, const QString& tableName,
                                 bool newRecord, const QVariant& key)
{
    // Local listeners hear it first, and peers only once StartSynchronisation has built
    // refreshRequests_. A key that is not a number goes out as 0.
    emit refreshRequested(dataSetName, tableName, newRecord, key);
    if (refreshRequests_)
        refreshRequests_->SendRefreshRequest(dataSetName, tableName, newRecord, key.toLongLong());
}

std::optional<QString> TDmMain::TargetComputer(const QString& tableName, qint64 key)
{
    QString keyColumn;
    // Only Volani, Errors and Services, in any case, have a target; any other table gives none.
    if (tableName.compare(QLatin1String("Volani"), Qt::CaseInsensitive) == 0)
        keyColumn = QStringLiteral("Volani.IdVolani");
    else if (tableName.compare(QLatin1String("Errors"), Qt::CaseInsensitive) == 0)
        keyColumn = QStringLiteral("Errors.Id");
    else if (tableName.compare(QLatin1String("Services"), Qt::CaseInsensitive) == 0)
        keyColumn = QStringLiteral("Services.Id");
    else
        return std::nullopt;
    // The table is the key column's prefix. For Errors the statement joins Errors ON
    // Modemy.IdModem = Errors.IdModem WHERE Errors.Id = ?.
    const QString table = keyColumn.section(QLatin1Char('.'), 0, 0);
    const QVariant target =
        SelectValue(QStringLiteral("SELECT Modemy.DstComputer FROM Modemy INNER "
                                   "JOIN %1 ON Modemy.IdModem = %1.IdModem "
                                   "WHERE %2 = ?")
                        .arg(table, keyColumn),
                    {key});
    // A failed select and a missing row both give none.
    if (!target.isValid())
        return std::nullopt;
    return target.toString();
}
