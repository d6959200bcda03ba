#include "GsmModemSimulator.h"
#include "GsmSimulatorScript.h"
#include "fixture_GsmLineDriver.h"

#include <QtTest>

namespace {
QStringList initialisationWithPin(const QString& pinCommand)
{
    QStringList commands = CommandTexts(GsmCommands::initialisation());
    if (pinCommand.isEmpty())
        commands.removeAt(3);
    else
        commands[3] = pinCommand;
    return commands;
}
} // namespace

// The dialogue against the simulated modem over a real pseudo-terminal and QSerialPort.
class TestGsmEndToEnd : public QObject
{
    Q_OBJECT

    GsmModemSimulator* modem = nullptr;
    GsmSimulatorScript* script = nullptr;

    void runScript(const QStringList& lines)
    {
        for (const QString& line : lines)
            QVERIFY2(!script->execute(line).startsWith(u"error"), qPrintable(line));
    }

    // Prepares a line whose SIM needs no PIN and waits until its queue has run out.
    void initialise(GsmLineDriver& line)
    {
        QVERIFY(line.open(modem->portName()));
        line.queue(GsmCommands::initialisation());
        QTRY_VERIFY(line.isIdle());
        modem->clearReceivedCommands();
    }

private slots:
    void init()
    {
        modem = new GsmModemSimulator;
        QVERIFY2(modem->open(), qPrintable(modem->errorString()));
        script = new GsmSimulatorScript(*modem);
    }
    void cleanup()
    {
        delete script;
        delete modem;
    }

    void initialisation_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("stuckAt"); // empty: the queue ran out

        QTest::newRow("SIM without PIN")
            << QStringList() << "1234" << initialisationWithPin({}) << "";
        QTest::newRow("SIM with PIN")
            << QStringList{"pin 1234"} << "1234" << initialisationWithPin("AT+CPIN=1234") << "";
        // The refused PIN is not tried again; the SIM stays locked, so no network.
        QTest::newRow("wrong PIN") << QStringList{"pin 1234"} << "9999"
                                   << initialisationWithPin("AT+CPIN=9999") << "AT+CREG?";
        QTest::newRow("roaming") << QStringList{"register roaming"} << ""
                                 << initialisationWithPin({}) << "AT+CREG?";
        QTest::newRow("echo off before AT&F")
            << QStringList{"echo off"} << "" << initialisationWithPin({}) << "";
        QTest::newRow("answers in pieces, CR LF cut")
            << QStringList{"pin 1", "chunk 3 1", "splitcrlf on"} << "1"
            << initialisationWithPin("AT+CPIN=1") << "";
    }
    void initialisation()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, pin);
        QFETCH(QStringList, sent);
        QFETCH(QString, stuckAt);
        runScript(setup);
        GsmLineDriver line(pin);
        QVERIFY(line.open(modem->portName()));
        line.queue(GsmCommands::initialisation());
        QTRY_COMPARE(modem->receivedCommands(), sent);
        if (stuckAt.isEmpty()) {
            QTRY_VERIFY(line.isIdle());
            QVERIFY(!modem->isSimLocked());
            QVERIFY(!modem->echo());
            return;
        }
        // The answer arrived but is not the awaited one: the line stays on that command.
        QTRY_VERIFY(line.feed.dialogue.rxText().endsWith(u"OK\r"));
        QCOMPARE(line.currentCommand(), stuckAt);
        QCOMPARE(line.feed.alive, !modem->isSimLocked());
    }

    void listing_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("plain") << QStringList();
        QTest::newRow("byte by byte") << QStringList{"chunk 1 1"};
        QTest::newRow("pieces of seven") << QStringList{"chunk 7 0"};
        QTest::newRow("CR LF cut") << QStringList{"splitcrlf on", "chunk 0 2"};
        QTest::newRow("RING slipped in") << QStringList{"interrupt 1 RING", "chunk 5 1"};
        QTest::newRow("registration slipped in") << QStringList{"interrupt 2 \"+CREG: 1\""};
        QTest::newRow("garbage before") << QStringList{"garbage 64"};
    }
    // Every stored message is handed out once, the bad one too, and all leave the SIM.
    void listing()
    {
        QFETCH(QStringList, faults);
        GsmLineDriver line;
        initialise(line);
        runScript(
            {"sms +420123456789 26/03/01,08:30:00+04 \"Door fault, floor 3\"",
             "sms \"Lift, Inc\" 26/03/02,09:00:00+04 OK",
             "sms 602111222 26/13/45,99:00:00+04 \"bad stamp\"",
             "sms 111 26/03/03,10:00:00+04 \"line1\\nline2\"",
             QString::fromUtf8("sms 222 26/03/04,11:00:00+04 \"V\xc3\xbdtah stoj\xc3\xad\"")});
        runScript(faults);
        line.periodicQuery();
        QTRY_VERIFY(line.isIdle() && modem->storedSms().isEmpty());
        QCOMPARE(
            DescribeAll(line.feed.messages),
            (QStringList{QString::fromUtf8("5|222|V\xc3\x9dTAH STOJ\xc3\x8d|2026-03-04 11:00:00"),
                         "4|111|LINE1|2026-03-03 10:00:00",
                         "bad|+CMGL: 3,\"REC UNREAD\",\"602111222\",,\"26/13/45,99:00:00+04\"",
                         "2|LIFT, INC|OK|2026-03-02 09:00:00",
                         "1|00420123456789|DOOR FAULT, FLOOR 3|2026-03-01 08:30:00"}));
        QCOMPARE(modem->receivedCommands().mid(2),
                 (QStringList{"AT+CMGD=5", "AT+CMGD=4", "AT+CMGD=3", "AT+CMGD=2", "AT+CMGD=1"}));

        // The next listing is empty: nothing is handed out twice.
        line.periodicQuery();
        QTRY_VERIFY(line.isIdle());
        QCOMPARE(line.feed.messages.size(), 5);
        // Nine preparation answers ("AT+CPIN=" skipped), two queries with five deletions, two.
        QCOMPARE(line.feed.answers, 9 + 2 + 5 + 2);
    }

    void ringingCall_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("international") << "+420123456789";
        QTest::newRow("withheld") << "";
    }
    // The caller is reported exactly as sent; "ATH" goes out at once, ahead of the queue.
    void ringingCall()
    {
        QFETCH(QString, number);
        GsmLineDriver line;
        initialise(line);
        modem->ring(number);
        QTRY_COMPARE(line.feed.callers, QStringList{number});
        QVERIFY(line.feed.rings >= 1);
        QVERIFY(line.feed.alive);
        QTRY_VERIFY(line.isIdle());
        QCOMPARE(modem->receivedCommands(), QStringList{"ATH"});
        QVERIFY(!modem->isRinging());
        modem->clearReceivedCommands();

        line.periodicQuery();
        QTRY_VERIFY(line.isIdle());
        QCOMPARE(modem->receivedCommands(), (QStringList{"AT+CREG?", "AT+CMGL=\"ALL\""}));
    }

    // Unsolicited registration reports: the next matched answer switches them off.
    void unsolicitedRegistrationSwitchedOff()
    {
        GsmLineDriver line;
        initialise(line);
        runScript({"cregmode 1", "register none", "register home"});
        line.queue({{QStringLiteral("AT"), QStringLiteral("OK\r")}});
        QTRY_COMPARE(modem->receivedCommands(), (QStringList{"AT", "AT+CREG=0"}));
        QTRY_VERIFY(line.isIdle());
        QCOMPARE(modem->registrationReportMode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGsmEndToEnd)
#include "tst_gsmendtoend.moc"
