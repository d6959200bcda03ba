// The movexa-boardsim program: a separate process serving the bus, driven through stdin and
// its control socket.

#include "FT232.h"
#include "FTDeviceList.h"
#include "SimUsbBackend.h"
#include "fixture_simbus.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

class TestBoardSimProgram : public QObject
{
    Q_OBJECT

private slots:
    void servesTheBusAndTakesCommands()
    {
        // A unique socket name keeps this program's bus apart from any other simulator running at
        // the same time.
        const QString name = uniqueSocketName(QStringLiteral("program"));
        QProcess program;
        // Two boards plus one extra device, given as serial and description separated by a colon.
        program.start(QStringLiteral(MOVEXA_BOARDSIM_EXE),
                      {QStringLiteral("--name"), name, QStringLiteral("--boards"),
                       QStringLiteral("2"), QStringLiteral("--device"),
                       QStringLiteral("FT01:FT232R USB UART")});
        QVERIFY(program.waitForStarted(10000));
        QByteArray banner;
        // The banner is awaited before the backend is installed, so the program is already serving
        // when the listing below runs. Output is accumulated because each read returns only what
        // has arrived so far.
        QTRY_VERIFY_WITH_TIMEOUT(
            (banner += program.readAllStandardOutput()).contains("FT01 FT232R"), 10000);
        // install returns the backend it replaces; it is put back at the end so later tests use
        // their own.
        auto previous = UsbBackend::install(std::make_unique<SimUsbBackend>(name));

        // Two boards and FT01 make 3 devices, with FT01 listed after the boards at index 2.
        QCOMPARE(GetFTDeviceCount(), 3);
        QCOMPARE(GetFTDeviceDescription(2), QStringLiteral("FT232R USB UART"));
        {
            // The scope closes the board before the program is told to quit.
            TFT232 device(QStringLiteral("HLV0002"));
            // A "call" line on stdin makes the board send a CLIP line and an ID line to the open
            // host.
            program.write("call HLV0002 123456789 4711\n");
            QCOMPARE(readUntil(device, "ID 4711\r\n"), QByteArray("CLIP 123456789\r\nID 4711\r\n"));
            QByteArray called;
            // The program ends its answer to each stdin command with OK, which marks the call as
            // finished.
            QTRY_VERIFY_WITH_TIMEOUT((called += program.readAllStandardOutput()).endsWith("OK\n"),
                                     10000);
            QVERIFY(writeBytes(device, "AT@RESET\r\n"));
            QCOMPARE(readUntil(device, "\r\n"), QByteArray("RESET\r\n"));
            program.write("log HLV0002\n");
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).endsWith("OK\n"),
                                     10000);
            // The log holds only what the host sent to the board, so the call does not appear and
            // AT@RESET is the single entry before OK.
            QCOMPARE(output, QByteArray("AT@RESET\nOK\n"));
        }

        QLocalSocket control;
        // The control socket is served under the bus name with "-control" appended; quit there
        // must end the process normally with exit code 0.
        control.connectToServer(name + QStringLiteral("-control"));
        QVERIFY(control.waitForConnected(5000));
        control.write("quit\n");
        QVERIFY(control.waitForBytesWritten(5000));
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        UsbBackend::install(std::move(previous));
    }

    // A --device value without a serial and colon makes the program exit with code 2.
    void refusesABadDevice()
    {
        QProcess program;
        program.start(QStringLiteral(MOVEXA_BOARDSIM_EXE),
                      {QStringLiteral("--name"), uniqueSocketName(QStringLiteral("program")),
                       QStringLiteral("--device"), QStringLiteral("no-description")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBoardSimProgram)
#include "tst_boardsimprogram.moc"
