#include "ReportsDatabase.h"

#include "ConnectionKeeper.h"
#include "DatabaseConnection.h"
#include "SqlDataSet.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// Every transaction of the session read-only, unless it says otherwise; false with the reason.
bool makeReadOnly(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SET default_transaction_read_only = on")))
        return true;
    *error = query.lastError().text();
    db.close();
    return false;
}

QSqlDatabase openReadOnlyConnection(const QString& location)
{
    const QString name = QString::fromLatin1(ReportsDatabase::mainConnectionName);
    if (DatabaseConnection::isUrl(location)) {
        QSqlDatabase db = DatabaseConnection::open(name, location);
        QString error;
        if (!makeReadOnly(db, &error))
            throw std::runtime_error(error.toStdString());
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(location);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                             .arg(DatabaseConnection::busyTimeoutMs()));
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw std::runtime_error(text.toStdString());
    }
    DatabaseConnection::registerFunctions(db);
    return db;
}

} // namespace

ReportsDatabase::ReportsDatabase() = default;

ReportsDatabase::~ReportsDatabase()
{
    close();
}

void ReportsDatabase::open(const QString& location)
{
    close();
    // A missing file would be created empty by a writing connection: the read-only one goes
    // first and fails on it.
    openReadOnlyConnection(location);
    try {
        DatabaseConnection::open(QString::fromLatin1(textsConnectionName), location);
    } catch (...) {
        close();
        throw;
    }
    open_ = true;
    if (!DatabaseConnection::isUrl(location))
        return;
    const char* names[] = {mainConnectionName, textsConnectionName};
    for (int i = 0; i < 2; ++i)
        keepers_[i] = std::make_unique<ConnectionKeeper>(QString::fromLatin1(names[i]), location);
    // A new session of the read-only connection is read-only again before anything runs on it.
    ConnectionKeeper* keeper = keepers_[0].get();
    QObject::connect(keeper, &ConnectionKeeper::connectionRestored, keeper, [this, keeper] {
        QSqlDatabase db = main();
        QString error;
        if (!makeReadOnly(db, &error))
            keeper->StartRetrying(error);
    });
}

void ReportsDatabase::close()
{
    for (auto& keeper : keepers_)
        keeper.reset();
    lostReason_.clear();
    for (const char* name : {mainConnectionName, textsConnectionName}) {
        const QString connection = QString::fromLatin1(name);
        if (!QSqlDatabase::contains(connection))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    open_ = false;
}

bool ReportsDatabase::isOpen() const
{
    return open_ && main().isOpen();
}

QSqlDatabase ReportsDatabase::main() const
{
    return QSqlDatabase::database(QString::fromLatin1(mainConnectionName), false);
}

QSqlDatabase ReportsDatabase::texts() const
{
    return QSqlDatabase::database(QString::fromLatin1(textsConnectionName), false);
}

bool ReportsDatabase::openReadOnly(SqlDataSet& dataSet) const
{
    QSqlDatabase db = main();
    dataSet.setConnection(db);
    // A query's rows stay on the server, which hands out the windows shown (its read-only
    // transaction is the cursor's own); the client never holds a large result whole.
    dataSet.setServerCursor(true);
    if (DatabaseConnection::dialect(db) != DatabaseConnection::Dialect::PostgreSQL)
        return dataSet.open();
    if (dataSet.canUseServerCursor() || !db.isOpen())
        return dataSet.open();
    // Anything else runs in a transaction that cannot be made writable from inside it; the
    // driver has read every row when open() returns.
    const bool transaction = db.transaction();
    if (transaction)
        QSqlQuery(db).exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    const bool opened = dataSet.open();
    if (transaction)
        db.rollback();
    return opened;
}

std::vector<std::pair<int, QString>> ReportsDatabase::languages() const
{
    QSqlQuery query(main());
    if (!query.exec(QStringLiteral(
            "SELECT DISTINCT InterLngs.IdLanguage, InterLngs.LanguageName FROM InterLngs INNER "
            "JOIN InterTexts ON InterLngs.IdLanguage = InterTexts.IdLanguage ORDER BY "
            "InterLngs.IdLanguage")))
        throw std::runtime_error(query.lastError().text().toStdString());
    std::vector<std::pair<int, QString>> found;
    while (query.next())
        found.emplace_back(query.value(0).toInt(), query.value(1).toString());
    return found;
}

bool ReportsDatabase::connectionLost(const QString& failure)
{
    if (!keepers_[0])
        return false;
    bool lost = false;
    for (auto& keeper : keepers_)
        lost = keeper->CheckAfterFailure(failure) || lost;
    if (!lost)
        return false;
    lostReason_ = keepers_[0]->isConnected() ? keepers_[1]->lastError() : keepers_[0]->lastError();
    // Both go to the same server: the one that has not noticed yet is opened anew as well.
    for (auto& keeper : keepers_) {
        if (keeper->isConnected())
            keeper->StartRetrying(lostReason_);
    }
    for (auto& keeper : keepers_)
        keeper->TryNow();
    return true;
}

bool ReportsDatabase::isConnected() const
{
    for (const auto& keeper : keepers_) {
        if (keeper && !keeper->isConnected())
            return false;
    }
    return true;
}

bool ReportsDatabase::ensureConnected()
{
    if (!keepers_[0])
        return true;
    // A connection already seen broken (by an earlier statement) is opened anew first, and with
    // it the other one: both go to the same server.
    bool lost = false;
    for (auto& keeper : keepers_)
        lost = keeper->CheckAfterFailure() || lost;
    for (auto& keeper : keepers_) {
        if (lost && keeper->isConnected())
            keeper->StartRetrying(QStringLiteral("spojení se serverem přerušeno"));
    }
    for (auto& keeper : keepers_) {
        if (!keeper->TryNow()) {
            lostReason_ = keeper->lastError();
            return false;
        }
    }
    return true;
}
