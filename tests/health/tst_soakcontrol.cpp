#include "fixture_workstation.h"

#include "DispatcherProcess.h"
#include "SimBus.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QtTest>

#include <memory>

namespace {

// A client of the dispatcher's soak control socket.
class ControlClient
{
public:
    bool connectTo(const QString& name)
    {
        socket_.connectToServer(name);
        return socket_.waitForConnected(5000);
    }
    void send(const QByteArray& line)
    {
        socket_.write(line + '\n');
        socket_.flush();
    }
    // The next answer line; empty when none came in time.
    QString answer()
    {
        if (!QTest::qWaitFor([this] { return socket_.canReadLine(); }, 10000))
            return {};
        return QString::fromUtf8(socket_.readLine()).trimmed();
    }
    QString command(const QByteArray& line)
    {
        send(line);
        return answer();
    }
    QLocalSocket& socket() { return socket_; }

private:
    QLocalSocket socket_;
};

// The dispatcher program on the workstation, its soak control on a socket named for the test.
class SoakMovexa
{
public:
    SoakMovexa(const QString& test, const QMap<QString, QString>& extra = {})
        : control_(QStringLiteral("movexa-%1-%2").arg(test).arg(QCoreApplication::applicationPid()))
    {
        QMap<QString, QString> variables{
            {QStringLiteral("MOVEXA_HOME"), station_.home()},
            {QStringLiteral("MOVEXA_DATABASE"), station_.databasePath()},
            {QStringLiteral("MOVEXA_USB_SIM"), bus_.name()},
            {QStringLiteral("MOVEXA_COMPUTERNAME"), QStringLiteral("PC1")},
            {QStringLiteral("MOVEXA_SOAK_CONTROL"), control_}};
        variables.insert(extra);
        process_ = std::make_unique<DispatcherProcess>(QStringLiteral(MOVEXA_PROGRAM), variables);
    }
    DispatcherProcess& process() { return *process_; }
    const QString& control() const { return control_; }

private:
    Workstation station_;
    SimBus bus_;
    QString control_;
    std::unique_ptr<DispatcherProcess> process_;
};

} // namespace

// The soak control of the dispatcher program itself, started with MOVEXA_SOAK_CONTROL.
class TestSoakControl : public QObject
{
    Q_OBJECT

private slots:
    // A refused log-in opens a message box, whose event loop runs inside the command. The
    // client that gave it leaves meanwhile; another one presses OK. The dispatcher runs on, and
    // its control socket serves the others (freed memory is filled with garbage, so that a
    // use of the gone client's socket crashes).
    void clientLeavesWhileItsCommandShowsADialog()
    {
        SoakMovexa started(QStringLiteral("leaving"),
                           {{QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165")}});
        DispatcherProcess& movexa = started.process();
        const QString& control = started.control();
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));

        ControlClient leaving;
        QVERIFY(leaving.connectTo(control));
        leaving.send("login nobody7 wrong");
        // The refusal is logged right before its box opens.
        QVERIFY(movexa.waitForEvent(QStringLiteral("nobody7")));
        leaving.socket().disconnectFromServer();
        QTRY_COMPARE(leaving.socket().state(), QLocalSocket::UnconnectedState);

        ControlClient other;
        QVERIFY(other.connectTo(control));
        // Served inside the box's event loop, where the leaving client's end is seen too.
        QCOMPARE(other.command("open"), QStringLiteral("OK"));
        QCOMPARE(other.command("open"), QStringLiteral("OK"));
        QVERIFY2(other.command("ack") == QStringLiteral("OK 1"), qPrintable(movexa.output()));
        // Now the refused log-in's command has ended: its answer has nobody to go to.
        QVERIFY2(other.command("open") == QStringLiteral("OK"), qPrintable(movexa.output()));
        QCOMPARE(other.command("ack"), QStringLiteral("OK 0"));
        QVERIFY(movexa.isRunning());
        QVERIFY2(movexa.stop(), qPrintable(movexa.output()));
    }
};

QTEST_GUILESS_MAIN(TestSoakControl)
#include "tst_soakcontrol.moc"
