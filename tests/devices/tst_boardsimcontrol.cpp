// The simulator's text control channel: its commands and their effect on the board, directly
// and over the control socket.

#include "BoardSimControl.h"
#include "BoardSimControlServer.h"
#include "FT232.h"
#include "FTDeviceList.h"
#include "fixture_simbus.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Serial of the board each test adds; list shows it with the description "Halvox".
const QString Board = QStringLiteral("HLV0001");

} // namespace

class TestBoardSimControl : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one command line and its exact reply lines, run against a fresh simulator
    // holding HLV0001 and the other device FT9.
    void replies_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("reply");
        const QStringList ok{QStringLiteral("OK")};
        // An empty line gives no reply at all, not even OK.
        QTest::newRow("empty line") << QString() << QStringList();
        QTest::newRow("new board") << "board HLV0002" << ok;
        QTest::newRow("serial in use")
            << "board HLV0001" << QStringList{QStringLiteral("ERR serial number in use")};
        QTest::newRow("other device") << "device FT01 FT232R USB UART" << ok;
        QTest::newRow("device without description")
            << "device FT01" << QStringList{QStringLiteral("ERR usage: device SERIAL DESCRIPTION")};
        // One line per device, serial then description, followed by OK.
        QTest::newRow("list") << "list"
                              << QStringList{QStringLiteral("HLV0001 Halvox"),
                                             QStringLiteral("FT9 Other thing"),
                                             QStringLiteral("OK")};
        // call needs the board opened through a TFT232, and none is here.
        QTest::newRow("call, nobody listening")
            << "call HLV0001 123 4711" << QStringList{QStringLiteral("ERR device not open")};
        QTest::newRow("unknown command")
            << "frob HLV0001" << QStringList{QStringLiteral("ERR unknown command frob (see help)")};
        QTest::newRow("unknown device")
            << "mode HLV0009 1" << QStringList{QStringLiteral("ERR no device HLV0009")};
        QTest::newRow("no serial") << "mode" << QStringList{QStringLiteral("ERR no serial number")};
        QTest::newRow("bad delay")
            << "delay HLV0001 soon"
            << QStringList{QStringLiteral("ERR bad arguments for delay (see help)")};
        QTest::newRow("bad mode") << "mode HLV0001 2"
                                  << QStringList{
                                         QStringLiteral("ERR bad arguments for mode (see help)")};
        QTest::newRow("bad hex") << "bytes HLV0001 0g"
                                 << QStringList{QStringLiteral("ERR usage: bytes SERIAL HEX")};
        QTest::newRow("bad answer")
            << "answer HLV0001 maybe"
            << QStringList{QStringLiteral("ERR usage: answer SERIAL normal|silent|err [COMMAND]")};
        // An unopened board reports every line state and the baud rate as zero.
        QTest::newRow("lines") << "lines HLV0001"
                               << QStringList{QStringLiteral("open=0 dtr=0 rts=0 baud=0"),
                                              QStringLiteral("OK")};
        // Verbs are matched regardless of case.
        QTest::newRow("upper-case verb") << "MODE HLV0001 0" << ok;
    }
    void replies()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, reply);
        BoardSimulator simulator;
        QVERIFY(simulator.addBoard(Board));
        QVERIFY(simulator.addDevice(QStringLiteral("FT9"), QStringLiteral("Other thing")));
        BoardSimControl control(simulator);
        QCOMPARE(control.execute(line), reply);
        // None of these commands asks the control to quit.
        QVERIFY(!control.quitRequested());
    }

    void helpEndsWithOk()
    {
        BoardSimulator simulator;
        BoardSimControl control(simulator);
        const QStringList reply = control.execute(QStringLiteral("help"));
        QVERIFY(reply.size() > 5);
        QCOMPARE(reply.last(), QStringLiteral("OK"));
    }

    // SimBus lets a TFT232 reach the simulated board, so commands can be checked by what the
    // device reads and what the board logs.
    void scriptsTheBoard()
    {
        SimBus bus;
        QVERIFY(bus.simulator().addBoard(Board));
        BoardSimControl control(bus.simulator());
        auto run = [&](const QString& line) { return control.execute(line); };
        const QStringList ok{QStringLiteral("OK")};
        TFT232 device(Board);
        device.dtr(false);
        device.setBaudRate(9600);

        QCOMPARE(run(QStringLiteral("call HLV0001 604123456 4711")), ok);
        // call sends a CLIP line then an ID line, each ending in CRLF.
        QCOMPARE(readUntil(device, "ID 4711\r\n"), QByteArray("CLIP 604123456\r\nID 4711\r\n"));
        QCOMPARE(run(QStringLiteral("line HLV0001 some  text")), ok);
        QCOMPARE(readUntil(device, "\r\n"), QByteArray("some  text\r\n"));
        QCOMPARE(run(QStringLiteral("bytes HLV0001 00ff 0d")), ok);
        // Hex groups may be split by spaces: "00ff 0d" gives the three bytes 00, ff and 0d.
        QCOMPARE(readCount(device, 3), QByteArray("\x00\xff\x0d", 3));

        QCOMPARE(run(QStringLiteral("mode HLV0001 0")), ok);
        QCOMPARE(run(QStringLiteral("answer HLV0001 err ATDE*")), ok);
        QVERIFY(writeBytes(device, "AT@MOD?\r\nATDE5\r\n"));
        // AT@MOD? in mode 0 is answered "0" then OK; the answer err rule for ATDE* makes ATDE5 get
        // ERR.
        QCOMPARE(readUntil(device, "ERR\r\n"), QByteArray("0OK\r\nERR\r\n"));
        QCOMPARE(run(QStringLiteral("answer HLV0001 silent")), ok);
        // The log holds each line the board received, then OK; after clearlog it holds only OK.
        QCOMPARE(run(QStringLiteral("log HLV0001")),
                 QStringList(
                     {QStringLiteral("AT@MOD?"), QStringLiteral("ATDE5"), QStringLiteral("OK")}));
        QCOMPARE(run(QStringLiteral("clearlog HLV0001")), ok);
        QCOMPARE(run(QStringLiteral("log HLV0001")), ok);
        QCOMPARE(run(QStringLiteral("delay HLV0001 250")), ok);
        QCOMPARE(run(QStringLiteral("answer HLV0001 normal")), ok);

        QCOMPARE(run(QStringLiteral("cts HLV0001 set")), ok);
        // QTRY because line changes reach the device asynchronously.
        QTRY_VERIFY(!device.ctsLow());
        QTRY_COMPARE(run(QStringLiteral("lines HLV0001")).value(0),
                     QStringLiteral("open=1 dtr=1 rts=0 baud=9600"));
        QCOMPARE(run(QStringLiteral("list")),
                 QStringList({QStringLiteral("HLV0001 Halvox open"), QStringLiteral("OK")}));
        QCOMPARE(run(QStringLiteral("unplug HLV0001")), ok);
        // After unplug the open device reports -1 and the device count drops to 0; plug brings the
        // count back.
        QTRY_COMPARE(device.queueStatus(), -1);
        QCOMPARE(GetFTDeviceCount(), 0);
        QCOMPARE(run(QStringLiteral("plug HLV0001")), ok);
        QCOMPARE(GetFTDeviceCount(), 1);
    }

    void controlSocket()
    {
        BoardSimulator simulator;
        QVERIFY(simulator.addBoard(Board));
        BoardSimControl control(simulator);
        BoardSimControlServer server(control);
        // A unique name keeps runs from clashing on the local socket.
        const QString name = uniqueSocketName(QStringLiteral("control"));
        QVERIFY(server.listen(name));
        QSignalSpy quit(&server, &BoardSimControlServer::quitRequested);

        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(5000));
        client.write("board HLV0002\nlist\n");
        QStringList lines;
        // The comma expression accumulates replies across polls, since they can arrive in several
        // chunks, until both commands' four lines are in.
        QTRY_VERIFY((lines += QString::fromUtf8(client.readAll()).split(u'\n', Qt::SkipEmptyParts),
                     lines.size() >= 4));
        QCOMPARE(lines, QStringList({QStringLiteral("OK"), QStringLiteral("HLV0001 Halvox"),
                                     QStringLiteral("HLV0002 Halvox"), QStringLiteral("OK")}));
        client.write("quit\n");
        // quit over the socket is expected to emit quitRequested exactly once.
        QTRY_COMPARE(quit.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBoardSimControl)
#include "tst_boardsimcontrol.moc"
