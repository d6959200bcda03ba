#include "fixture_helddatabase.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

HeldDatabase::HeldDatabase(const QString& databasePath) : path_(databasePath)
{
    shell_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell_.start(QStringLiteral("sqlite3"), {path_});
    if (!shell_.waitForStarted())
        qFatal("sqlite3 does not start: %s", qPrintable(shell_.errorString()));
    // Exclusive locking mode holds the file against readers too, with a rollback journal and
    // with write-ahead logging alike.
    shell_.write(".timeout 10000\nPRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\n"
                 "UPDATE Settings SET VariableValue = VariableValue WHERE 0;\n");
    shell_.waitForBytesWritten();
    const QDeadlineTimer deadline(10000);
    while (!readsAreRefused()) {
        if (deadline.hasExpired())
            qFatal("sqlite3 did not take %s", qPrintable(path_));
        QThread::msleep(10);
    }
}

HeldDatabase::~HeldDatabase()
{
    release();
}

void HeldDatabase::release()
{
    if (shell_.state() == QProcess::NotRunning)
        return;
    shell_.write("COMMIT;\n.quit\n");
    shell_.waitForBytesWritten();
    shell_.closeWriteChannel();
    if (!shell_.waitForFinished(10000))
        shell_.kill();
}

bool HeldDatabase::readsAreRefused() const
{
    const QString name = QUuid::createUuid().toString();
    bool refused = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path_);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery query(db);
            refused = !query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return refused;
}
