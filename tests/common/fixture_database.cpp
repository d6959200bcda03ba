/*
 * Gives each test its own SQLite file. The constructor opens the named connection on path() and
 * creates an empty InterTexts table, exec and scalar run prepared statements on it, and the
 * destructor closes and unregisters the connection.
 */
#include "fixture_database.h"

#include "DatabaseConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

TestDatabase::TestDatabase(const QString& connectionName) : connectionName_(connectionName)
{
    DatabaseConnection::open(connectionName_, path());
    exec(QStringLiteral("CREATE TABLE InterTexts (Id INTEGER, IdLanguage SMALLINT, ControlName "
                        "TEXT(50), DisplayName TEXT(150), Hint TEXT(150), CONSTRAINT "
                        "InterTexts_Id PRIMARY KEY (Id))"));
}

TestDatabase::~TestDatabase()
{
    {
        // This copy of the connection must be destroyed before removeDatabase, or Qt warns that
        // the connection is still in use.
        QSqlDatabase connection = db();
        connection.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

bool TestDatabase::exec(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query(db());
    query.prepare(statement);
    // Values bind in order to the "?" placeholders.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << statement << query.lastError().text();
        return false;
    }
    return true;
}

QVariant TestDatabase::scalar(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query(db());
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}
