/*
 * Sets a bind address and peer host map through environment variables, can occupy the UDP port
 * first, and stores the PEERS setting. It then shows TFrmMain and waits up to ten seconds for a
 * matching event line. After that it checks that the PnlSync label is visible, starts with the
 * expected warning and never names PC2. cleanup removes both variables after every row, so later
 * rows and tests start without them.
 */
#include "fixture_dispatcher.h"

#include "EventLog.h"
#include "TDmMain.h"
#include "TFrmMain.h"

#include <QLabel>
#include <QUdpSocket>
#include <QtTest>

// A workstation that cannot synchronise says so: an event line and a warning on the calls page
// naming whom it does not reach, for a peer name that does not resolve and for a channel that
// cannot be opened.
class TestSyncWarning : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("MOVEXA_BIND");
        qunsetenv("MOVEXA_HOSTS");
    }

    void warningAndEvent_data()
    {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("peers");
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("event");
        QTest::newRow("peer name that does not resolve")
            << "127.0.0.2"
            << "PC2,ghost-pc.invalid" << false
            << "Tato stanice se nesynchronizuje s: ghost-pc.invalid (jméno nelze přeložit na "
               "adresu)"
            << "UDP: tato stanice se nesynchronizuje s počítačem ghost-pc.invalid (jméno nelze "
               "přeložit na adresu); jména stanic musí být v DNS nebo v MOVEXA_HOSTS.";
        // An address from the documentation range that this machine does not own, so the program
        // cannot bind to it.
        QTest::newRow("address of another computer")
            << "192.0.2.1"
            << "PC2" << false << "Tato stanice se nesynchronizuje s ostatními: UDP port "
            << "UDP: tato stanice se nesynchronizuje s ostatními: UDP port ";
        QTest::newRow("port taken by another program")
            << "127.0.0.2"
            << "PC2" << true << "Tato stanice se nesynchronizuje s ostatními: UDP port "
            << "UDP: tato stanice se nesynchronizuje s ostatními: UDP port ";
    }
    void warningAndEvent()
    {
        QFETCH(QString, bind);
        QFETCH(QString, peers);
        QFETCH(bool, portTaken);
        QFETCH(QString, warning);
        QFETCH(QString, event);
        qputenv("MOVEXA_BIND", bind.toUtf8());
        qputenv("MOVEXA_HOSTS", "PC2=127.0.0.3");
        QUdpSocket squatter;
        // Uses MOVEXA_UDP_PORT when it is set to a positive number, otherwise 26841. squatter
        // keeps the port bound until the test returns.
        const int port = qEnvironmentVariableIntValue("MOVEXA_UDP_PORT");
        if (portTaken)
            QVERIFY(squatter.bind(QHostAddress(bind), quint16(port > 0 ? port : 26841)));
        DispatcherFixture fixture;
        fixture.dm().SetSetting("PEERS", peers);
        TFrmMain window(fixture.dm(), {});
        window.show();
        auto* panel = window.findChild<QLabel*>(QStringLiteral("PnlSync"));
        QVERIFY(panel);
        const auto eventLines = [&window] { return window.eventLog().lines()->stringList(); };
        // Polls for up to 10000 ms. On failure it prints every event line so the actual text can
        // be seen.
        QTRY_VERIFY2_WITH_TIMEOUT(!eventLines().filter(event).isEmpty(),
                                  qPrintable(eventLines().join(QLatin1Char('\n'))), 10000);
        QVERIFY2(!panel->isHidden(), qPrintable(panel->text()));
        QVERIFY2(panel->text().startsWith(warning), qPrintable(panel->text()));
        QVERIFY(!panel->text().contains("PC2"));
    }
};

QTEST_MAIN(TestSyncWarning)
#include "tst_syncwarning.moc"
