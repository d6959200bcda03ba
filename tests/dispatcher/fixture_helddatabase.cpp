/*
 * Holds a database file through a separate sqlite3 shell and probes from this process whether
 * reads are already refused.
 */
#include "fixture_helddatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

// Exclusive locking mode holds the file against readers too, with a rollback journal and with
// write-ahead logging alike.
HeldDatabase::HeldDatabase(const QString& databasePath)
    : path_(databasePath),
      shell_(databasePath,
             ".timeout 10000\nPRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\n"
             "UPDATE Settings SET VariableValue = VariableValue WHERE 0;\n",
             [this] { return readsAreRefused(); })
{
}

bool HeldDatabase::readsAreRefused() const
{
    // A unique connection name keeps the probe apart from the program's own connections.
    const QString name = QUuid::createUuid().toString();
    bool refused = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path_);
        // A zero busy timeout makes a held file fail at once instead of waiting.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery query(db);
            // Refusal is judged by the query; a failed open leaves refused false.
            refused = !query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        }
    }
    // Called after the block so the QSqlDatabase copy is gone before its connection is removed.
    QSqlDatabase::removeDatabase(name);
    return refused;
}
