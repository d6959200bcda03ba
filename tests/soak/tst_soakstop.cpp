#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// A soak run stopped from outside (Ctrl+C, a kill) must not leave its dispatchers running, nor
// its data folders mounted, nor its database server up.
class TestSoakStop : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheRunCleanly_data();
    void signalEndsTheRunCleanly();
};

namespace {

// Processes whose data folder lies under root: the run's dispatchers and the sound players they
// start, which inherit their environment. With a program name, only the processes of it.
QList<qint64> processesUnder(const QString& root, const QByteArray& program = {})
{
    QList<qint64> found;
    const QByteArray wanted = "MOVEXA_HOME=" + QFile::encodeName(root);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        if (!program.isEmpty()) {
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!command.open(QIODevice::ReadOnly) ||
                !command.readAll().split('\0').value(0).endsWith("/" + program))
                continue;
        }
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& variable : environ.readAll().split('\0')) {
            if (variable.startsWith(wanted))
                found << pid;
        }
    }
    return found;
}

QList<qint64> dispatchersUnder(const QString& root)
{
    return processesUnder(root, "Movexa");
}

// Data folders, at or under root, of running database servers. A backend just forked still
// shows its server's command line, so one server may stand for several processes.
QStringList serversUnder(const QString& root)
{
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!command.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> words = command.readAll().split('\0');
        if (words.value(0).endsWith("/postgres") && words.value(1) == "-D" &&
            (QString::fromUtf8(words.value(2)) == root ||
             QString::fromUtf8(words.value(2)).startsWith(root + u'/')))
            found << QString::fromUtf8(words.value(2));
    }
    found.removeDuplicates();
    return found;
}

QStringList mountsUnder(const QString& root)
{
    QStringList found;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QString point = QString::fromUtf8(line.split(' ').value(1));
        if (point.startsWith(root))
            found << point;
    }
    return found;
}

} // namespace

void TestSoakStop::signalEndsTheRunCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("engine");
    QTest::newRow("SIGTERM, SQLite") << int(SIGTERM) << QStringLiteral("sqlite");
    QTest::newRow("SIGINT, PostgreSQL") << int(SIGINT) << QStringLiteral("postgresql");
}

void TestSoakStop::signalEndsTheRunCleanly()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, engine);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.filePath(QStringLiteral("run"));
    QProcess soak;
    soak.setProcessChannelMode(QProcess::MergedChannels);
    soak.start(QStringLiteral(SOAK_PROGRAM),
               {QStringLiteral("--engine"), engine, QStringLiteral("--duration"),
                QStringLiteral("120"), QStringLiteral("--seed"), QStringLiteral("5"),
                QStringLiteral("--root"), root});
    QVERIFY(soak.waitForStarted());
    // A failed check must not leave the run behind either.
    const auto stopAnyway = qScopeGuard([&] {
        if (soak.state() != QProcess::NotRunning) {
            ::kill(pid_t(soak.processId()), SIGTERM);
            soak.waitForFinished(60000);
        }
    });
    // Until every dispatcher runs (or the run said it cannot), and the server's line is whole:
    // an empty or cut folder would match other runs' servers too.
    static const QRegularExpression named(QStringLiteral("database server in (\\S+)\n"));
    QByteArray output;
    const bool onServer = engine == QLatin1String("postgresql");
    const auto started = [&] {
        output += soak.readAll();
        return dispatchersUnder(root).size() == 3 &&
               (!onServer || named.match(QString::fromUtf8(output)).hasMatch());
    };
    QTRY_VERIFY_WITH_TIMEOUT(started() || soak.state() == QProcess::NotRunning, 90000);
    if (soak.state() == QProcess::NotRunning && output.contains("[soak] skipped"))
        QSKIP("no PostgreSQL server binaries");
    QVERIFY2(dispatchersUnder(root).size() == 3, output.constData());
    // The run names its throwaway server's folder.
    const QString serverFolder = named.match(QString::fromUtf8(output)).captured(1);
    if (onServer)
        QCOMPARE(serversUnder(serverFolder).size(), 1);

    QCOMPARE(::kill(pid_t(soak.processId()), signalNumber), 0);
    QVERIFY(soak.waitForFinished(60000));
    output += soak.readAll();
    QCOMPARE(soak.exitStatus(), QProcess::NormalExit);
    QCOMPARE(soak.exitCode(), 1);
    QVERIFY2(output.contains("stopped by a signal"), output.right(2000).constData());
    QVERIFY2(processesUnder(root).isEmpty(), "a dispatcher of the run, or its player, still runs");
    QVERIFY2(mountsUnder(root).isEmpty(), qPrintable(mountsUnder(root).join(u' ')));
    if (onServer)
        QVERIFY2(serversUnder(serverFolder).isEmpty(), "the run's database server still runs");
}

QTEST_GUILESS_MAIN(TestSoakStop)
#include "tst_soakstop.moc"
