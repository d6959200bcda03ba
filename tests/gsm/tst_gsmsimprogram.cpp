/*
 * Runs the simulator program as a child process and checks it from outside: the first line on its
 * standard output is the pseudo-terminal path it serves, and script lines written to its standard
 * input are answered on standard output. A client opened on that path then talks to the modem.
 * Output builds up in one string across reads, so each test clears it first.
 */
#include "fixture_GsmModemPort.h"

#include <QProcess>
#include <QtTest>

// The simulator program: its terminal path first, then script replies and received commands.
class TestGsmSimProgram : public QObject
{
    Q_OBJECT

    QProcess program;
    // All standard output read so far, never trimmed within a test, so later searches still see
    // earlier lines.
    QString output;

    // Starts the program and returns the terminal path of its first line; empty when none came.
    QString startProgram()
    {
        program.start(QStringLiteral(GSMSIM_PROGRAM), {});
        const bool started = QTest::qWaitFor([&] {
            output += QString::fromUtf8(program.readAllStandardOutput());
            return output.contains(u'\n');
        });
        return started ? output.section(u'\n', 0, 0) : QString();
    }

    // True once some whole output line equals line exactly; false if the wait times out.
    bool waitForOutputLine(const QString& line)
    {
        return QTest::qWaitFor([&] {
            output += QString::fromUtf8(program.readAllStandardOutput());
            return output.split(u'\n').contains(line);
        });
    }

private slots:
    void init() { output.clear(); }

    void scriptAndDialogue()
    {
        const QString portName = startProgram();
        QVERIFY2(portName.startsWith(u"/dev/pts/"), qPrintable(portName));

        program.write("echo off\nsms \"+420 1\" 26/03/01,08:30:00+04 \"Hi, there\"\nbogus\n");
        QVERIFY(waitForOutputLine(QStringLiteral("error: unknown command bogus")));
        // Waiting for the reply to the last script line means the earlier replies have already
        // arrived, so this check needs no wait of its own.
        QVERIFY(output.split(u'\n').contains(u"1"));

        GsmModemClient client;
        QVERIFY(client.open(portName));
        client.write("AT+CMGF=1\r\nAT+CMGL=\"ALL\"\r\n");
        const QByteArray listing = "\r\nOK\r\n\r\n+CMGL: 1,\"REC UNREAD\",\"+420 1\",,"
                                   "\"26/03/01,08:30:00+04\"\r\nHi, there\r\n\r\nOK\r\n";
        QVERIFY(client.waitUntil([&](const QByteArray& bytes) { return bytes == listing; }));
        QVERIFY(waitForOutputLine(QStringLiteral("<< AT+CMGL=\"ALL\"")));

        program.write("quit\n");
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // At the end of its script the modem keeps answering.
    void keepsRunningAfterScriptEnds()
    {
        const QString portName = startProgram();
        // Closing standard input ends the script, but the terminal must keep answering.
        program.closeWriteChannel();
        GsmModemClient client;
        QVERIFY(client.open(portName));
        client.write("AT\r\n");
        QVERIFY(
            client.waitUntil([](const QByteArray& bytes) { return bytes == "AT\r\r\nOK\r\n"; }));
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestGsmSimProgram)
#include "tst_gsmsimprogram.moc"
