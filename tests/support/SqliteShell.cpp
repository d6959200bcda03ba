#include "SqliteShell.h"

#include <QDeadlineTimer>
#include <QThread>

SqliteShell::SqliteShell(const QString& databasePath, const QByteArray& statements,
                         const std::function<bool()>& taken)
{
    shell_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell_.start(QStringLiteral("sqlite3"), {databasePath});
    if (!shell_.waitForStarted())
        qFatal("sqlite3 does not start: %s", qPrintable(shell_.errorString()));
    shell_.write(statements);
    shell_.waitForBytesWritten();
    const QDeadlineTimer deadline(10000);
    while (!taken()) {
        if (deadline.hasExpired())
            qFatal("sqlite3 did not take %s", qPrintable(databasePath));
        QThread::msleep(10);
    }
}

SqliteShell::~SqliteShell()
{
    release();
}

void SqliteShell::release()
{
    if (shell_.state() == QProcess::NotRunning)
        return;
    shell_.write("COMMIT;\n.quit\n");
    shell_.waitForBytesWritten();
    shell_.closeWriteChannel();
    if (!shell_.waitForFinished(10000))
        shell_.kill();
}
