#include "ReportsDatabase.h"

#include "DatabaseConnection.h"
#include "SqlDataSet.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

QSqlDatabase openReadOnlyConnection(const QString& location)
{
    const QString name = QString::fromLatin1(ReportsDatabase::mainConnectionName);
    if (DatabaseConnection::isUrl(location)) {
        QSqlDatabase db = DatabaseConnection::open(name, location);
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SET default_transaction_read_only = on"))) {
            const QString error = query.lastError().text();
            db.close();
            throw std::runtime_error(error.toStdString());
        }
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
}

void ReportsDatabase::close()
{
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
    if (DatabaseConnection::dialect(db) != DatabaseConnection::Dialect::PostgreSQL)
        return dataSet.open();
    // The statement runs in a transaction that cannot be made writable from inside it; the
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
