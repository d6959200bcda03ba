#include "fixture_workstation.h"

#include "DispatcherProcess.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QUdpSocket>
#include <QtTest>

namespace {

// One command of the dispatcher's soak control and its answer line; empty when none came.
QString command(const QString& name, const QByteArray& line)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(line + '\n');
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 20000))
        return {};
    return QString::fromUtf8(socket.readLine()).trimmed();
}

} // namespace

class TestLoginProcess : public QObject
{
    Q_OBJECT

private slots:
    // Whether the administrator's initial password must be replaced is the database's matter: a
    // workstation whose configuration names another initial password asks for the change all
    // the same when Administrator logs in with the one the database was created with.
    void initialPasswordChangeFollowsTheDatabase_data()
    {
        QTest::addColumn<QByteArray>("configured");
        QTest::newRow("the same initial password") << QByteArray();
        QTest::newRow("another initial password") << QByteArray("Jine-heslo1");
    }
    void initialPasswordChangeFollowsTheDatabase()
    {
        QFETCH(QByteArray, configured);
        Workstation station; // creates the database with the default initial password
        station.dm();
        station.closeDatabase();
        const QString config = station.path(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Tervolt")));
        QFile file(config + QStringLiteral("/Tervolt/Movexa.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Security]\nPasswordIterations=1000\n");
        if (!configured.isEmpty())
            file.write("AdministratorInitialPassword=" + configured + '\n');
        file.close();
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        const QString control = station.path(QStringLiteral("control"));
        DispatcherProcess movexa(
            QStringLiteral(MOVEXA_PROGRAM),
            {{QStringLiteral("MOVEXA_HOME"), station.path(QStringLiteral("pc2"))},
             {QStringLiteral("MOVEXA_DATABASE"), station.databasePath()},
             {QStringLiteral("MOVEXA_COMPUTERNAME"), QStringLiteral("PC2")},
             {QStringLiteral("MOVEXA_UDP_PORT"), QString::number(probe.localPort())},
             {QStringLiteral("XDG_CONFIG_HOME"), config},
             {QStringLiteral("MOVEXA_SOAK_CONTROL"), control}});
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));

        QCOMPARE(command(control, "login Administrator movexa1"),
                 QStringLiteral("ERR password change required"));
        QCOMPARE(station.rows(QStringLiteral("SELECT IdUser FROM UsersLog")), QStringList());
        QCOMPARE(station.rows(QStringLiteral("SELECT PswChangedTime FROM Users")),
                 QStringList{QStringLiteral("-")});
        QVERIFY(movexa.stop());
    }
};

QTEST_MAIN(TestLoginProcess)
#include "tst_loginprocess.moc"
