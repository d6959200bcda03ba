/*
 * Drives GsmModemSimulator through a GsmModemClient opened on the simulator's port name, sets the
 * modem up with GsmSimulatorScript lines, and checks the exact bytes the client receives and the
 * commands the modem logged. init builds a fresh modem, script and client for every test function
 * and data row, and cleanup deletes them in reverse order. exchange sends commands one at a time,
 * waits for each to be logged and for its whole answer to arrive, then takes the bytes.
 * consumedBytes counts the bytes already taken, so waitForAllOutput can match the modem's running
 * write total against what the client still holds.
 */
#include "GsmModemSimulator.h"
#include "GsmSimulatorScript.h"
#include "SmsPdu.h"
#include "fixture_GsmModemPort.h"

#include <QtTest>

namespace {
// Final result code framed by CR LF on both sides, appended after each expected reply.
const QByteArray ok = "\r\nOK\r\n";

// Frames an information or unsolicited line the same way, e.g. info("RING") gives "\r\nRING\r\n".
QByteArray info(const QByteArray& line)
{
    return "\r\n" + line + "\r\n";
}
} // namespace

// The simulated modem over its pseudo-terminal, seen from a serial-port client.
class TestGsmSimulator : public QObject
{
    Q_OBJECT

    GsmModemSimulator* modem = nullptr;
    // Built over *modem in init, so cleanup deletes it before the modem.
    GsmSimulatorScript* script = nullptr;
    GsmModemClient* client = nullptr;

    // A script reply starting with "error" fails the test and names the line; QVERIFY2 here
    // returns only from this helper, not from the calling test.
    void runScript(const QStringList& lines)
    {
        for (const QString& line : lines)
            QVERIFY2(!script->execute(line).startsWith(u"error"), qPrintable(line));
    }

    // Everything the modem wrote has reached the client.
    bool waitForAllOutput()
    {
        // Done when the modem has nothing queued and the client holds exactly the bytes not yet
        // taken: after 30 bytes written and 12 taken, it waits for 18 held.
        return client->waitUntil([this](const QByteArray&) {
            return !modem->hasPendingOutput() &&
                   client->received.size() == modem->writtenBytes() - consumedBytes;
        });
    }

    // Waiting per command keeps replies from mixing; on a timeout a marker string is returned
    // instead of output, so the QCOMPARE shows which wait failed.
    QByteArray exchange(const QStringList& commands)
    {
        for (const QString& command : commands) {
            // Counting before the write makes the wait see this command even when it repeats an
            // earlier one, e.g. "AT" twice.
            const qsizetype before = modem->receivedCommands().size();
            client->write(command.toUtf8() + "\r\n");
            if (!client->waitUntil(
                    [&](const QByteArray&) { return modem->receivedCommands().size() > before; }))
                return "no command received";
            if (!waitForAllOutput())
                return "output incomplete";
        }
        // Taking everything moves consumedBytes forward for the next wait.
        return take();
    }

    QByteArray take()
    {
        const QByteArray bytes = client->takeReceived();
        // Without this count, waitForAllOutput would expect bytes that take already removed and
        // wait until it times out.
        consumedBytes += bytes.size();
        return bytes;
    }

    // Bytes removed from the client by take since init.
    qint64 consumedBytes = 0;

private slots:
    // Runs before each test function and each data row.
    void init()
    {
        modem = new GsmModemSimulator;
        // A failed QVERIFY2 here ends init, and QtTest then skips the test function.
        QVERIFY2(modem->open(), qPrintable(modem->errorString()));
        script = new GsmSimulatorScript(*modem);
        client = new GsmModemClient;
        QVERIFY2(client->open(modem->portName()), qPrintable(client->port.errorString()));
        consumedBytes = 0;
    }
    // Reverse order of construction: client first, then the script that refers to the modem.
    void cleanup()
    {
        delete client;
        delete script;
        delete modem;
    }

    // Each row holds script lines for the setup, commands sent one by one, and the exact
    // concatenated bytes the client should receive.
    void dialogue_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QByteArray>("output");

        // Echo is on at start, so "AT\r" comes back before OK. ATE is still echoed because echo is
        // on when it arrives. ATE1 is not echoed because echo is off when it arrives. Lowercase
        // "at" is accepted and echoed as typed.
        QTest::newRow("echo on and off")
            << QStringList() << QStringList{"AT", "ATE", "AT", "ATE1", "at"}
            << QByteArray("AT\r" + ok + "ATE\r" + ok + ok + ok + "at\r" + ok);
        // A wrong PIN gives +CME ERROR: 16 with no OK. Registration reads 0,0 until the right PIN,
        // then 0,1.
        QTest::newRow("SIM PIN") << QStringList{"echo off", "pin 1234"}
                                 << QStringList{"AT+CPIN?",     "AT+CREG?", "AT+CPIN=9999",
                                                "AT+CPIN=1234", "AT+CPIN?", "AT+CREG?"}
                                 << QByteArray(info("+CPIN: SIM PIN") + ok + info("+CREG: 0,0") +
                                               ok + info("+CME ERROR: 16") + ok +
                                               info("+CPIN: READY") + ok + info("+CREG: 0,1") + ok);
        // Entering a PIN when none is asked gives +CME ERROR: 3 and no OK.
        QTest::newRow("no PIN needed")
            << QStringList{"echo off"} << QStringList{"AT+CPIN?", "AT+CPIN=\"1234\""}
            << QByteArray(info("+CPIN: READY") + ok + info("+CME ERROR: 3"));
        QTest::newRow("roaming") << QStringList{"echo off", "register roaming"}
                                 << QStringList{"AT+CREG?"} << QByteArray(info("+CREG: 0,5") + ok);
        QTest::newRow("no network")
            << QStringList{"echo off", "register none"} << QStringList{"AT+CREG?"}
            << QByteArray(info("+CREG: 0,0") + ok);
        // Mode 2 adds the two location fields, and mode 7 is out of range and gets a bare ERROR.
        QTest::newRow("report modes")
            << QStringList{"echo off"}
            << QStringList{"AT+CREG=1", "AT+CREG?", "AT+CREG=2", "AT+CREG?",
                           "AT+CREG=0", "AT+CREG?", "AT+CREG=7"}
            << QByteArray(ok + info("+CREG: 1,1") + ok + ok + info("+CREG: 2,1,\"1A2B\",\"3C4D\"") +
                          ok + ok + info("+CREG: 0,1") + ok + info("ERROR"));
        // With a PIN pending and reporting mode 1, the correct PIN makes the modem send "+CREG: 1"
        // after the OK.
        QTest::newRow("PIN entered in unsolicited mode")
            << QStringList{"echo off", "pin 1", "cregmode 1"} << QStringList{"AT+CPIN=1"}
            << QByteArray(ok + info("+CREG: 1"));
        // AT&F brings echo back on and reporting mode 0: the following AT+CREG? is echoed and
        // reads "0,1".
        QTest::newRow("factory defaults")
            << QStringList{"echo off", "cregmode 1"} << QStringList{"AT+CLIP=1", "AT&F", "AT+CREG?"}
            << QByteArray(ok + ok + "AT+CREG?\r" + info("+CREG: 0,1") + ok);
        // One message stored shows as 1 used out of 50 in each of the three memories.
        QTest::newRow("storage") << QStringList{"echo off", "sms 1 \"\" x"}
                                 << QStringList{"AT+CPMS=SM", "AT^SSMSS=1", "AT&W", "ATH"}
                                 << QByteArray(info("+CPMS: 1,50,1,50,1,50") + ok + ok + ok + ok);
        // The first listing turns REC UNREAD into REC READ, which the second shows. The third
        // message's text is "OK", so an "OK" line precedes the real final OK. Quoted arguments
        // keep their commas, and "\\n" in a script argument becomes a newline in the text.
        QTest::newRow("listing")
            << QStringList{"echo off", "sms +420123 26/03/01,08:30:00+04 \"Door, stuck\"",
                           "sms \"Lift, Inc\" \"26/03/02,09:00:00+04\" \"line1\\nline2\"",
                           "sms 111 \"\" OK \"STO UNSENT\""}
            << QStringList{"AT+CMGF=1", "AT+CMGL=\"ALL\"", "AT+CMGL=\"ALL\""}
            << QByteArray(ok +
                          "\r\n"
                          "+CMGL: 1,\"REC UNREAD\",\"+420123\",,\"26/03/01,08:30:00+04\"\r\n"
                          "Door, stuck\r\n"
                          "+CMGL: 2,\"REC UNREAD\",\"Lift, Inc\",,\"26/03/02,09:00:00+04\"\r\n"
                          "line1\nline2\r\n"
                          "+CMGL: 3,\"STO UNSENT\",\"111\",,\r\nOK\r\n" +
                          ok +
                          "\r\n"
                          "+CMGL: 1,\"REC READ\",\"+420123\",,\"26/03/01,08:30:00+04\"\r\n"
                          "Door, stuck\r\n"
                          "+CMGL: 2,\"REC READ\",\"Lift, Inc\",,\"26/03/02,09:00:00+04\"\r\n"
                          "line1\nline2\r\n"
                          "+CMGL: 3,\"STO UNSENT\",\"111\",,\r\nOK\r\n" +
                          ok);
        // Without a filter only unread messages are listed, so the second listing is a bare OK.
        QTest::newRow("unread only by default")
            << QStringList{"echo off", "sms 1 26/03/01,08:30:00+04 a"}
            << QStringList{"AT+CMGF=1", "AT+CMGL", "AT+CMGL"}
            << QByteArray(ok +
                          "\r\n+CMGL: 1,\"REC UNREAD\",\"1\",,\"26/03/01,08:30:00+04\"\r\na\r\n" +
                          ok + ok);
        // Without AT+CMGF=1 the modem is in PDU mode, where a quoted text filter gets +CMS ERROR:
        // 304.
        QTest::newRow("a text-mode filter in PDU mode")
            << QStringList{"echo off", "sms 1 \"\" a"} << QStringList{"AT+CMGL=\"ALL\""}
            << info("+CMS ERROR: 304");
        // With a PIN pending, listing gets +CMS ERROR: 311.
        QTest::newRow("listing needs the PIN")
            << QStringList{"echo off", "pin 1"} << QStringList{"AT+CMGF=1", "AT+CMGL=\"ALL\""}
            << QByteArray(ok + info("+CMS ERROR: 311"));
        // Deleting an already empty place still answers OK, while 51 and a non-number get +CMS
        // ERROR: 321. Only message 2 is left to list.
        QTest::newRow("deletion") << QStringList{"echo off", "sms 1 \"\" a", "sms 2 \"\" b"}
                                  << QStringList{"AT+CMGF=1",  "AT+CMGD=1", "AT+CMGD=1",
                                                 "AT+CMGD=51", "AT+CMGD=x", "AT+CMGL=\"ALL\""}
                                  << QByteArray(ok + ok + ok + info("+CMS ERROR: 321") +
                                                info("+CMS ERROR: 321") +
                                                "\r\n+CMGL: 2,\"REC UNREAD\",\"2\",,\r\nb\r\n" +
                                                ok);
        // "interrupt 1" puts the line after the first message's entry.
        QTest::newRow("line slipped into the listing")
            << QStringList{"echo off", "sms 1 \"\" a", "sms 2 \"\" b", "interrupt 1 RING"}
            << QStringList{"AT+CMGF=1", "AT+CMGL=\"ALL\""}
            << QByteArray(ok + "\r\n+CMGL: 1,\"REC UNREAD\",\"1\",,\r\na\r\n" + info("RING") +
                          "+CMGL: 2,\"REC UNREAD\",\"2\",,\r\nb\r\n" + ok);
        // "interrupt 0" puts the line after the listing's opening CR LF, before the first header.
        QTest::newRow("line slipped in before the first message")
            << QStringList{"echo off", "sms 1 \"\" a", "interrupt 0 \"+CREG: 1\""}
            << QStringList{"AT+CMGF=1", "AT+CMGL=\"ALL\""}
            << QByteArray(ok + "\r\n" + info("+CREG: 1") +
                          "+CMGL: 1,\"REC UNREAD\",\"1\",,\r\na\r\n" + ok);
        // "interrupt text 2" puts the line between the second header and its text.
        QTest::newRow("line between a header and its text")
            << QStringList{"echo off", "sms 1 \"\" a", "sms 2 \"\" b",
                           "interrupt text 2 \"+CMTI: \\\"SM\\\",3\""}
            << QStringList{"AT+CMGF=1", "AT+CMGL=\"ALL\""}
            << QByteArray(ok + "\r\n+CMGL: 1,\"REC UNREAD\",\"1\",,\r\na\r\n" +
                          "+CMGL: 2,\"REC UNREAD\",\"2\",,\r\n" + info("+CMTI: \"SM\",3") +
                          "b\r\n" + ok);
        // With a count of 1, AT+CMGD is refused once and the second try gets OK. Without a count,
        // AT^SSMSS is refused both times. The rule given as lowercase "at+clip" still matches
        // AT+CLIP.
        QTest::newRow("refused commands")
            << QStringList{"echo off", "refuse AT^SSMSS ERROR",
                           "refuse AT+CMGD \"+CMS ERROR: 500\" 1",
                           "refuse at+clip \"+CME ERROR: 10\""}
            << QStringList{"AT^SSMSS=1", "AT+CMGD=1", "AT+CMGD=1", "AT+CLIP=1", "AT^SSMSS=1"}
            << QByteArray(info("ERROR") + info("+CMS ERROR: 500") + ok + info("+CME ERROR: 10") +
                          info("ERROR"));
        // Echo is on here, so the refused command is still echoed before its ERROR.
        QTest::newRow("refused with echo")
            << QStringList{"refuse AT+CPMS ERROR"} << QStringList{"AT+CPMS=SM"}
            << QByteArray("AT+CPMS=SM\r" + info("ERROR"));
        // The before and inside rules fire on the first matching command only. The after rule with
        // 2 puts ^SYSSTART after the first two AT+CREG? replies, so it shows up ahead of the next
        // reply each time.
        QTest::newRow("lines at commands")
            << QStringList{"echo off", "urc before AT+CPIN? RING",
                           "urc inside AT+CREG? \"+CMTI: \\\"SM\\\",1\"",
                           "urc after AT+CREG? ^SYSSTART 2"}
            << QStringList{"AT+CPIN?", "AT+CREG?", "AT+CREG?", "AT+CREG?", "AT+CPIN?"}
            << QByteArray(info("RING") + info("+CPIN: READY") + ok + info("+CREG: 0,1") +
                          info("+CMTI: \"SM\",1") + ok + info("^SYSSTART") + info("+CREG: 0,1") +
                          ok + info("^SYSSTART") + info("+CREG: 0,1") + ok + info("+CPIN: READY") +
                          ok);
        // "rules off" disables both the refusal and the after rule, so AT gets a plain OK.
        QTest::newRow("rules switched off")
            << QStringList{"echo off", "refuse AT ERROR", "urc after AT RING 9", "rules off"}
            << QStringList{"AT"} << ok;
        // Unknown commands and a query of AT+CLIP all get a bare ERROR.
        QTest::newRow("unknown commands")
            << QStringList{"echo off"} << QStringList{"ATX", "AT+FOO?", "AT+CLIP?"}
            << QByteArray(info("ERROR") + info("ERROR") + info("ERROR"));
        // However the output is cut into writes, the client gets the same bytes once they are
        // joined.
        QTest::newRow("answers in pieces")
            << QStringList{"chunk 2 1", "splitcrlf on"} << QStringList{"AT+CPIN?"}
            << QByteArray("AT+CPIN?\r" + info("+CPIN: READY") + ok);
    }
    // Also checks that the modem logged each command as sent, without the CR LF.
    void dialogue()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, commands);
        QFETCH(QByteArray, output);
        runScript(setup);
        QCOMPARE(exchange(commands), output);
        QCOMPARE(modem->receivedCommands(), commands);
    }

    // The commands set the modes first (ATE turns echo off). The events are script lines whose
    // unsolicited output alone is compared.
    void events_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QByteArray>("output");
        // A number with "+" gets type 145, one without gets 129, and a withheld one gets an empty
        // number with type 128.
        QTest::newRow("ring with CLIP")
            << QStringList{"ATE", "AT+CLIP=1"} << QStringList{"ring +420123456789"}
            << QByteArray(info("RING") + info("+CLIP: \"+420123456789\",145,,,,0"));
        QTest::newRow("national number")
            << QStringList{"ATE", "AT+CLIP=1"} << QStringList{"ring 602111222"}
            << QByteArray(info("RING") + info("+CLIP: \"602111222\",129,,,,0"));
        QTest::newRow("withheld number") << QStringList{"ATE", "AT+CLIP=1"} << QStringList{"ring"}
                                         << QByteArray(info("RING") + info("+CLIP: \"\",128,,,,0"));
        QTest::newRow("CLIP off") << QStringList{"ATE"} << QStringList{"ring 602111222"}
                                  << info("RING");
        // The trailing 3 repeats the RING and +CLIP pair three times.
        QTest::newRow("several rings in one episode")
            << QStringList{"ATE", "AT+CLIP=1"} << QStringList{"ring 602111222 3"}
            << (info("RING") + info("+CLIP: \"602111222\",129,,,,0")).repeated(3);
        // Only changes are reported, so the repeated "register roaming" sends nothing. After
        // cregmode 2 the report carries the location.
        QTest::newRow("registration reports")
            << QStringList{"ATE", "AT+CREG=1"}
            << QStringList{"register none", "register roaming", "register roaming", "cregmode 2",
                           "register home"}
            << QByteArray(info("+CREG: 0") + info("+CREG: 5") + info("+CREG: 1,\"1A2B\",\"3C4D\""));
        // In mode 0 the registration change sends nothing, and "send x" gives the wait something
        // to see.
        QTest::newRow("no reports in mode 0")
            << QStringList{"ATE"} << QStringList{"register none", "send x"} << info("x");
        QTest::newRow("raw bytes")
            << QStringList{"ATE"} << QStringList{"raw 0d0a4f4b"} << QByteArray("\r\nOK");
    }
    // The commands' replies are taken by exchange, so take returns only the events' output.
    void events()
    {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, events);
        QFETCH(QByteArray, output);
        exchange(commands);
        runScript(events);
        QVERIFY(waitForAllOutput());
        QCOMPARE(take(), output);
    }

    void ringingEndsWithHangUp()
    {
        // "ring 1" starts ringing, which ATH ends.
        runScript({"ring 1"});
        QVERIFY(modem->isRinging());
        exchange({"ATH"});
        QVERIFY(!modem->isRinging());
    }

    // An episode of several rings, apart in time, ends with "ATH".
    void ringingRepeatsUntilHangUp()
    {
        exchange({"ATE"});
        // After ATH no further write comes within 200 ms, so no later ring is left scheduled.
        runScript({"ring 1 50 20"});
        QVERIFY(
            client->waitUntil([](const QByteArray& bytes) { return bytes.count("RING") >= 2; }));
        exchange({"ATH"});
        QVERIFY(!modem->isRinging());
        const qint64 written = modem->writtenBytes();
        QTest::qWait(200);
        QCOMPARE(modem->writtenBytes(), written);
    }

    // The output is cut at the byte asked for: the rest comes in a later write.
    void cutAtAnyByte_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("at a byte") << "cut 9 400" << QByteArray("\r\nOK\r\n\r\nR");
        QTest::newRow("after a text")
            << "cutafter \"RING\\r\" 400" << QByteArray("\r\nOK\r\n\r\nRING\r");
    }
    // The client first holds exactly the first piece, and the joined output is unchanged.
    void cutAtAnyByte()
    {
        QFETCH(QString, cut);
        QFETCH(QByteArray, first);
        exchange({"ATE"});
        runScript({cut, "raw 0d0a4f4b0d0a", "send RING"});
        QVERIFY(client->waitUntil(
            [&](const QByteArray& bytes) { return bytes.size() >= first.size(); }));
        QCOMPARE(client->received, first);
        QVERIFY(waitForAllOutput());
        QCOMPARE(take(), QByteArray("\r\nOK\r\n" + info("RING")));
    }

    // A silent modem logs what it gets and answers nothing: the client receives only what the
    // modem said after the silence ended.
    void silence()
    {
        // AT gets no reply while silent, so with echo on the later exchange holds only AT+CPIN?
        // and its answer.
        runScript({"silent on"});
        client->write("AT\r\n");
        QVERIFY(client->waitUntil(
            [this](const QByteArray&) { return !modem->receivedCommands().isEmpty(); }));
        runScript({"silent off"});
        QCOMPARE(exchange({"AT+CPIN?"}), QByteArray("AT+CPIN?\r" + info("+CPIN: READY") + ok));
        QCOMPARE(modem->receivedCommands(), (QStringList{"AT", "AT+CPIN?"}));
    }

    // Noise around command lines: a LF after the CR and anything before "AT" are skipped.
    void lineNoise()
    {
        // Two LFs, "xx" and a control byte come before "AT"; the modem logs only "AT" and echoes
        // "AT\r".
        client->write("\n\nxx\x01"
                      "AT\r\n");
        QVERIFY(client->waitUntil(
            [this](const QByteArray&) { return !modem->receivedCommands().isEmpty(); }));
        QVERIFY(waitForAllOutput());
        QCOMPARE(take(), QByteArray("AT\r" + ok));
        QCOMPARE(modem->receivedCommands(), QStringList{"AT"});
    }

    void garbageIsReproducible()
    {
        // A second simulator's sendGarbage(300) must yield the same 300 bytes as the scripted one.
        runScript({"garbage 300"});
        QVERIFY(waitForAllOutput());
        const QByteArray first = take();
        QCOMPARE(first.size(), 300);
        GsmModemSimulator other;
        QVERIFY(other.open());
        GsmModemClient otherClient;
        QVERIFY(otherClient.open(other.portName()));
        other.sendGarbage(300);
        QVERIFY(otherClient.waitUntil([](const QByteArray& bytes) { return bytes.size() >= 300; }));
        QCOMPARE(otherClient.received, first);
    }

    // Size 0 means no cut by size; splitLineEnds cuts between CR and LF. In "both", "\r\nOK\r\n"
    // first becomes "\r", "\nOK\r", "\n", and cutting by 2 gives "\r", "\nO", "K\r", "\n".
    void pieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("splitLineEnds");
        QTest::addColumn<QList<QByteArray>>("pieces");
        const QByteArray bytes = "\r\nOK\r\n";
        QTest::newRow("whole") << 0 << false << QList<QByteArray>{bytes};
        QTest::newRow("by size") << 4 << false << QList<QByteArray>{"\r\nOK", "\r\n"};
        QTest::newRow("line ends cut") << 0 << true << QList<QByteArray>{"\r", "\nOK\r", "\n"};
        QTest::newRow("both") << 2 << true << QList<QByteArray>{"\r", "\nO", "K\r", "\n"};
    }
    void pieces()
    {
        QFETCH(int, size);
        QFETCH(bool, splitLineEnds);
        QFETCH(QList<QByteArray>, pieces);
        QCOMPARE(GsmModemSimulator::splitIntoPieces("\r\nOK\r\n", size, splitLineEnds), pieces);
    }

    // Only the reply to the last line is compared. "sms" replies with the place used, and "list"
    // gives place, status, sender, time and text with quotes unescaped.
    void scriptReplies_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("lastReply");
        QTest::newRow("store") << QStringList{"sms 1 \"\" a", "sms 2 \"\" b"} << "2";
        QTest::newRow("list")
            << QStringList{"sms \"+420 1\" \"26/03/01,08:30:00+04\" \"a \\\"b\\\"\"", "list"}
            << "1 REC UNREAD +420 1 26/03/01,08:30:00+04 a \"b\"";
        // An empty line and "log" both reply with an empty string.
        QTest::newRow("empty line") << QStringList{""} << "";
        QTest::newRow("unknown") << QStringList{"bogus 1"} << "error: unknown command bogus 1";
        QTest::newRow("bad switch") << QStringList{"echo maybe"} << "error: usage of echo";
        QTest::newRow("unclosed quote") << QStringList{"send \"x"} << "error: unclosed quote";
        QTest::newRow("bad hex") << QStringList{"raw zz"} << "error: usage of raw";
        QTest::newRow("log") << QStringList{"log"} << "";
    }
    void scriptReplies()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, lastReply);
        QString reply;
        for (const QString& line : lines)
            reply = script->execute(line);
        QCOMPARE(reply, lastReply);
    }

    // Texts longer than one message are stored as a phone sends them, in parts whose user data,
    // the concatenation header included, fits in 140 octets; parts asked for that are too few
    // become more. Every PDU reads whole, and the parts give the text back.
    void longTextsInValidParts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("parts");
        // Padded with '!' to 100 characters. In UCS2 that is 200 octets, so two parts, while 70
        // characters are 140 octets and fit one.
        const QString czech100 = QString::fromUtf8("Porucha výtahu č. 3 – kabina stojí mezi patry, "
                                                   "dveře nejdou otevřít, volejte servis ihned.")
                                     .leftJustified(100, u'!');
        const QString czech136 = czech100 + QString(36, u'ř');
        QTest::newRow("UCS2, 100 characters in one SMS")
            << "sms +420123456789 26/03/01,08:30:00+04 \"" + czech100 + '"' << czech100 << 2;
        QTest::newRow("UCS2, 70 characters fit one SMS")
            << "sms +420123456789 26/03/01,08:30:00+04 \"" + czech100.left(70) + '"'
            << czech100.left(70) << 1;
        // In UCS2 each part carries at most about 67 characters after its header, so 136
        // characters need 3 parts even though 2 are asked.
        QTest::newRow("UCS2, 136 characters asked in 2 parts")
            << "smsparts +420123456789 26/03/01,08:30:00+04 \"" + czech136 + "\" 2 7" << czech136
            << 3;
        QTest::newRow("UCS2, 16-bit reference")
            << "smsparts +420123456789 26/03/01,08:30:00+04 \"" + czech136 + "\" 2 4660 16"
            << czech136 << 3;
        // 200 septets exceed the 160 that fit one message, so the text goes in two parts.
        QTest::newRow("7-bit, 200 characters")
            << "sms +420123456789 26/03/01,08:30:00+04 \"" + QString(200, u'a') + '"'
            << QString(200, u'a') << 2;
    }
    void longTextsInValidParts()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, parts);
        runScript({script});
        const QList<GsmModemSimulator::StoredSms> stored = modem->storedSms();
        QCOMPARE(stored.size(), parts);
        // Filled by part number, so the order in which the parts are stored does not matter.
        QStringList texts(parts);
        for (const GsmModemSimulator::StoredSms& sms : stored) {
            int length = 0;
            const QByteArray pdu = GsmModemSimulator::pduOf(sms, &length);
            // An SMS-DELIVER from +420123456789: 19 octets before the user data.
            QVERIFY2(length - 19 <= 140, pdu.constData());
            const std::optional<SmsPdu> read = SmsPdu::decode(QString::fromLatin1(pdu), length);
            QVERIFY2(read, pdu.constData());
            QCOMPARE(read->part.has_value(), parts > 1);
            // A text in one message has no part header and counts as part 1.
            const int number = read->part ? read->part->number : 1;
            if (read->part)
                QCOMPARE(read->part->count, parts);
            texts[number - 1] = read->text;
        }
        QCOMPARE(texts.join(QString()), text);
    }

    void simFull()
    {
        // storeSms returns the place used, here 1 up to SmsCapacity in order.
        for (int i = 0; i < GsmModemSimulator::SmsCapacity; ++i)
            QCOMPARE(modem->storeSms("1", {}, "x"), i + 1);
        QCOMPARE(script->execute("sms 1 \"\" x"), QStringLiteral("error: SIM full"));
        exchange({"ATE", "AT+CMGD=7"});
        // Deleting place 7 frees it, and the next stored message goes there.
        QCOMPARE(modem->storeSms("1", {}, "y"), 7);
    }
};

// Runs the tests under a QCoreApplication; the waits process its events, so the modem and client
// exchange data.
QTEST_GUILESS_MAIN(TestGsmSimulator)
#include "tst_gsmsimulator.moc"
