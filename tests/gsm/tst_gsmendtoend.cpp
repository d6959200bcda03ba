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
        QTest::addColumn<bool>("registered");

        QTest::newRow("SIM without PIN")
            << QStringList() << "1234" << initialisationWithPin({}) << true;
        QTest::newRow("SIM with PIN")
            << QStringList{"pin 1234"} << "1234" << initialisationWithPin("AT+CPIN=1234") << true;
        // The refused PIN is not tried again; the SIM stays locked, so no network anywhere.
        QTest::newRow("wrong PIN")
            << QStringList{"pin 1234"} << "9999"
            << initialisationWithPin("AT+CPIN=9999") + QStringList{"AT+CEREG?", "AT+CGREG?"}
            << false;
        QTest::newRow("roaming") << QStringList{"register roaming"} << ""
                                 << initialisationWithPin({}) << true;
        QTest::newRow("echo off before AT&F")
            << QStringList{"echo off"} << "" << initialisationWithPin({}) << true;
        QTest::newRow("answers in pieces, CR LF cut")
            << QStringList{"pin 1", "chunk 3 1", "splitcrlf on"} << "1"
            << initialisationWithPin("AT+CPIN=1") << true;
    }
    void initialisation()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, pin);
        QFETCH(QStringList, sent);
        QFETCH(bool, registered);
        runScript(setup);
        GsmLineDriver line(pin);
        QVERIFY(line.open(modem->portName()));
        line.queue(GsmCommands::initialisation());
        QTRY_COMPARE(modem->receivedCommands(), sent);
        // Whatever the registration, the queue runs out.
        QTRY_VERIFY(line.isIdle());
        QVERIFY(!modem->echo());
        QCOMPARE(modem->isSimLocked(), !registered);
        QCOMPARE(line.feed.registered, registered);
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
        // Byte by byte, a millisecond apart, the PDUs take a while.
        QTRY_VERIFY_WITH_TIMEOUT(line.isIdle() && modem->storedSms().isEmpty(), 30000);
        QCOMPARE(
            DescribeAll(line.feed.messages),
            (QStringList{QString::fromUtf8("5|222|V\xc3\x9dTAH STOJ\xc3\x8d|2026-03-04 11:00:00"),
                         "4|111|LINE1\nLINE2|2026-03-03 10:00:00", "bad|+CMGL: 3,0,,26",
                         "2|LIFT, INC|OK|2026-03-02 09:00:00",
                         "1|00420123456789|DOOR FAULT, FLOOR 3|2026-03-01 08:30:00"}));
        QCOMPARE(modem->receivedCommands().mid(3),
                 (QStringList{"AT+CMGD=5", "AT+CMGD=4", "AT+CMGD=3", "AT+CMGD=2", "AT+CMGD=1"}));

        // The next listing is empty: nothing is handed out twice.
        line.periodicQuery();
        QTRY_VERIFY(line.isIdle());
        QCOMPARE(line.feed.messages.size(), 5);
        // Nine preparation answers ("AT+CPIN=" skipped), three queries with five deletions, three.
        QCOMPARE(line.feed.answers, 9 + 3 + 5 + 3);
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
        QCOMPARE(modem->receivedCommands(), (QStringList{"AT+CREG?", "AT+CMGF=0", "AT+CMGL=4"}));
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
