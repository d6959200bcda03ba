#include "fixture_intake.h"

#include "DayNumber.h"
#include "GsmCommand.h"
#include "GsmModemSimulator.h"
#include "GsmSimulatorScript.h"
#include "LiftGlobal.h"
#include "ReceivingLines.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "ui_TFrmMain.h"

#include <QMessageBox>
#include <QtTest>

namespace {
constexpr int Port = 5;
const QString DoorFault =
    QStringLiteral("sms +420123456789 26/03/01,08:30:00+04 \"Door fault, floor 3\"");
const QString PowerLost = QStringLiteral("sms 602111222 26/03/02,09:15:30+04 \"Power lost\"");
const QString DoorFaultRow = QStringLiteral("lift|DOOR FAULT, FLOOR 3|01.03.2026 08:30:00");
const QString PowerLostRow = QStringLiteral("-1|POWER LOST|02.03.2026 09:15:30");

QStringList deletions(const QStringList& commands)
{
    return commands.filter(QRegularExpression("^AT\\+CMGD="));
}
} // namespace

// GSM modems through the dispatcher's main window: the simulated modem on a pseudo-terminal,
// mapped to the line's COM port, and the rows of the database file.
class TestGsmIntake : public QObject
{
    Q_OBJECT

    std::unique_ptr<IntakeFixture> fixture;
    std::unique_ptr<GsmModemSimulator> modem;
    int lift = 0;
    int idModem = 0;

    TModemInfo& line() { return fixture->modemLine(Port); }

    // Opens the window on a modem line and waits until the modem is prepared.
    bool start(const QString& simPin = {}, const QString& rowPin = {})
    {
        modem->setPin(simPin);
        idModem = fixture->addModemLine("GSM1", Port, modem->portName(), rowPin);
        return fixture->startWindow() && fixture->pumpUntil([&] { return line().queueIdle(); });
    }

    // The periodic query, as often as the line's countdown needs, until it has run out.
    bool query()
    {
        const int before = int(modem->receivedCommands().count("AT+CMGL=\"ALL\""));
        for (int tick = 0;
             tick < 10 && modem->receivedCommands().count("AT+CMGL=\"ALL\"") == before; ++tick) {
            fixture->supervisionPeriod();
            if (!fixture->pumpUntil([&] { return line().queueIdle(); }))
                return false;
        }
        return modem->receivedCommands().count("AT+CMGL=\"ALL\"") == before + 1;
    }

    QString now() const { return DayNumber::formatDateTime(fixture->dayNumberNow()); }

private slots:
    void init()
    {
        fixture = std::make_unique<IntakeFixture>();
        modem = std::make_unique<GsmModemSimulator>();
        QVERIFY2(modem->open(), qPrintable(modem->errorString()));
        lift = fixture->addLift("123456789", "4711");
    }
    void cleanup()
    {
        fixture.reset();
        modem.reset();
    }

    void initialisationAndPin_data()
    {
        QTest::addColumn<QString>("simPin");
        QTest::addColumn<QString>("rowPin");
        QTest::addColumn<QString>("pinCommand"); // empty: skipped
        QTest::newRow("+CPIN: READY") << ""
                                      << "1234"
                                      << "";
        QTest::newRow("+CPIN: SIM PIN") << "4321"
                                        << "4321"
                                        << "AT+CPIN=4321";
    }
    void initialisationAndPin()
    {
        QFETCH(QString, simPin);
        QFETCH(QString, rowPin);
        QFETCH(QString, pinCommand);
        fixture->dm().SetSetting(QStringLiteral("LOGGINGTOFILE"), QStringLiteral("TRUE"));
        QVERIFY(start(simPin, rowPin));
        // The PIN is in no event: not in the list (and the console), the table or the file.
        const QString sent = QStringLiteral("CPIN=") + rowPin;
        const QStringList events = fixture->eventLines();
        QVERIFY(events.filter(sent).isEmpty());
        QCOMPARE(events.filter(QStringLiteral("AT+CPIN=****")).isEmpty(), pinCommand.isEmpty());
        QCOMPARE(fixture
                     ->scalar("SELECT COUNT(*) FROM Udalosti WHERE Udalost LIKE ?",
                              {QStringLiteral("%") + sent + u'%'})
                     .toInt(),
                 0);
        QFile eventFile(fixture->window().EventFilePath);
        QVERIFY(eventFile.open(QIODevice::ReadOnly));
        const QByteArray logged = eventFile.readAll();
        QVERIFY(logged.contains("Send to"));
        QVERIFY(!logged.contains(sent.toUtf8()));
        QStringList expected;
        for (const GsmCommand& command : GsmCommands::initialisation())
            expected << command.Command;
        if (pinCommand.isEmpty())
            expected.removeAll("AT+CPIN=");
        else
            expected.replace(expected.indexOf("AT+CPIN="), pinCommand);
        QCOMPARE(modem->receivedCommands(), expected);
        QVERIFY(!modem->isSimLocked());
        QVERIFY(line().Active);
        QCOMPARE(line().LineState, 0);
    }

    void ringingCall_data()
    {
        QTest::addColumn<QString>("liftNumber"); // a second lift's TelefonniCislo
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("written");
        QTest::newRow("exactly that number") << "+420123456789"
                                             << "+420123456789" << true;
        QTest::newRow("same tail, other form") << "00420987654321"
                                               << "+420987654321" << false;
        QTest::newRow("nine digits only") << "987654321"
                                          << "+420987654321" << false;
        QTest::newRow("withheld") << ""
                                  << "" << false;
    }
    void ringingCall()
    {
        QFETCH(QString, liftNumber);
        QFETCH(QString, caller);
        QFETCH(bool, written);
        const int ringingLift = fixture->addLift(liftNumber, "R1");
        QVERIFY(start());
        modem->clearReceivedCommands();

        modem->sendUnsolicited("RING");
        QVERIFY(
            fixture->pumpUntil([&] { return !fixture->eventLines().filter("RING").isEmpty(); }));
        modem->sendUnsolicited(QStringLiteral("+CLIP: \"%1\",%2,,,,0")
                                   .arg(caller)
                                   .arg(caller.startsWith('+') ? 145 : 128));
        // "ATH" goes out at once, without waiting for the periodic query.
        QVERIFY(fixture->pumpUntil(
            [&] { return modem->receivedCommands().contains("ATH") && line().queueIdle(); }));
        QCOMPARE(modem->receivedCommands(), QStringList{"ATH"});
        QCOMPARE(fixture->rows("SELECT IdModem, IdMobil, CasPrijmu, PrijatyKod FROM Volani",
                               {"CasPrijmu"}),
                 written ? QStringList{QStringLiteral("%1|%2|%3|null")
                                           .arg(idModem)
                                           .arg(ringingLift)
                                           .arg(now())}
                         : QStringList{});
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), written ? 1 : 0);
    }

    // Several rings of one call, each read apart: one call, hung up at once; when the modem
    // refuses the hang-up, the rings go on and each asks for it again, still one call.
    void ringingEpisode_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("hangUps");
        QTest::newRow("three rings") << QStringList{"ring +420123456789 3 300"} << 1;
        QTest::newRow("hang-up refused twice")
            << QStringList{"refuse ATH ERROR 2", "ring +420123456789 3 300"} << 3;
    }
    void ringingEpisode()
    {
        QFETCH(QStringList, script);
        QFETCH(int, hangUps);
        fixture->addLift("+420123456789", "R1");
        QVERIFY(start());
        modem->clearReceivedCommands();
        QSignalSpy beeps(&fixture->window().receivingLines(), &ReceivingLines::beepRequested);
        GsmSimulatorScript simulatorScript(*modem);
        for (const QString& command : script)
            QVERIFY2(!simulatorScript.execute(command).startsWith("error"), qPrintable(command));
        QVERIFY(fixture->pumpUntil([&] { return !modem->isRinging() && line().queueIdle(); }));
        QCOMPARE(modem->receivedCommands(), QStringList(hangUps, "ATH"));
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 1);
        QVERIFY(beeps.count() >= hangUps);

        // Once the hang-up is confirmed, the next ring is a new call.
        QVERIFY(!simulatorScript.execute("ring +420123456789").startsWith("error"));
        QVERIFY(fixture->pumpUntil([&] { return !modem->isRinging() && line().queueIdle(); }));
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 2);
    }

    // "RING" inside an SMS text is no ring: no beep.
    void ringOnlyAsALine()
    {
        QVERIFY(start());
        QSignalSpy beeps(&fixture->window().receivingLines(), &ReceivingLines::beepRequested);
        GsmSimulatorScript simulatorScript(*modem);
        QVERIFY(!simulatorScript.execute("sms 602111222 26/03/02,09:15:30+04 \"SPRING TEST\"")
                     .startsWith("error"));
        QVERIFY(query());
        QCOMPARE(fixture->rows("SELECT SmsText FROM Errors"), QStringList{"SPRING TEST"});
        QCOMPARE(beeps.count(), 0);
        modem->sendUnsolicited("RING");
        QVERIFY(fixture->pumpUntil([&] { return beeps.count() > 0; }));
    }

    void smsListing_data()
    {
        QTest::addColumn<QStringList>("script"); // stored messages, then faults
        QTest::addColumn<int>("interruptAfter"); // a modem line slipped into the listing
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<QStringList>("expected"); // IdMobil|SmsText|CasSMS, in row order
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<int>("badEvents");

        const QStringList both{DoorFault, PowerLost};
        const QStringList deletedBoth{"AT+CMGD=2", "AT+CMGD=1"};
        // The listing is handled from its last message upwards.
        const QStringList rowsBoth{PowerLostRow, DoorFaultRow};
        QTest::newRow("two messages") << both << -1 << "" << rowsBoth << deletedBoth << 0;
        QTest::newRow("bad header")
            << QStringList{DoorFault, "sms 602111333 26/13/45,99:00:00+04 \"bad stamp\"", PowerLost}
            << -1 << "" << rowsBoth << QStringList{"AT+CMGD=3", "AT+CMGD=2", "AT+CMGD=1"} << 1;
        QTest::newRow("text is the line OK")
            << QStringList{DoorFault, "sms 777 26/03/03,10:00:00+04 OK", PowerLost} << -1 << ""
            << QStringList{PowerLostRow, "-1|OK|03.03.2026 10:00:00", DoorFaultRow}
            << QStringList{"AT+CMGD=3", "AT+CMGD=2", "AT+CMGD=1"} << 0;
        QTest::newRow("commas and blanks inside quotes")
            << QStringList{"sms \"Lift, Inc 7\" \"26/03/04,11:00:00+04\" \"a, b ,  c\"", DoorFault}
            << -1 << "" << QStringList{DoorFaultRow, "-1|A, B ,  C|04.03.2026 11:00:00"}
            << deletedBoth << 0;
        QTest::newRow("RING inside the listing")
            << both << 1 << "RING" << rowsBoth << deletedBoth << 0;
        QTest::newRow("+CREG: 1 inside the listing")
            << both << 1 << "+CREG: 1" << rowsBoth << deletedBoth << 0;
        QTest::newRow("withheld call inside the listing")
            << both << 1 << "RING\r\n\r\n+CLIP: \"\",128,,,,0" << rowsBoth << deletedBoth << 0;
        QTest::newRow("many small chunks") << (both + QStringList{"chunk 3 1", "splitcrlf on"})
                                           << -1 << "" << rowsBoth << deletedBoth << 0;
        // A text with a later line "OK", the read ending right after that line.
        QTest::newRow("text with a later line OK")
            << QStringList{"sms 777 26/03/03,10:00:00+04 \"Status:\\nOK\"", PowerLost,
                           "cutafter \"Status:\\nOK\\r\\n\" 300"}
            << -1 << "" << QStringList{PowerLostRow, "-1|STATUS:|03.03.2026 10:00:00"}
            << deletedBoth << 0;
        QTest::newRow("new-message report between header and text")
            << (both + QStringList{"interrupt text 2 \"+CMTI: \\\"SM\\\",3\""}) << -1 << ""
            << rowsBoth << deletedBoth << 0;
        QTest::newRow("reports inside and after the listing")
            << (both + QStringList{"urc inside AT+CMGL ^SYSSTART",
                                   "urc after AT+CMGL \"+CMTI: \\\"SM\\\",3\"",
                                   "urc after AT+CREG? \"+CIEV: 2,3\" 5",
                                   "urc after AT+CMGD \"+CUSD: 0,\\\"Credit\\\",15\" 5"})
            << 1 << "+CDSI: \"SM\",4" << rowsBoth << deletedBoth << 0;
        QTest::newRow("roaming report at the end of the listing")
            << both << 2 << "+CREG: 5" << rowsBoth << deletedBoth << 0;
    }
    // Every stored message becomes exactly one Errors row, or one "Bad SMS" event, and leaves
    // the SIM; the next listing finds nothing more.
    void smsListing()
    {
        QFETCH(QStringList, script);
        QFETCH(int, interruptAfter);
        QFETCH(QString, interruption);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, deleted);
        QFETCH(int, badEvents);
        QVERIFY(start());
        GsmSimulatorScript simulatorScript(*modem);
        for (const QString& command : script)
            QVERIFY2(!simulatorScript.execute(command).startsWith("error"), qPrintable(command));
        modem->setListingInterruption(interruptAfter, interruption);
        modem->clearReceivedCommands();

        QVERIFY(query());
        QVERIFY(modem->storedSms().isEmpty());
        QCOMPARE(deletions(modem->receivedCommands()), deleted);

        QStringList rows;
        for (const QString& row : expected) {
            const QStringList parts = row.split('|');
            rows << QStringList{QString::number(idModem),
                                parts[0] == "lift" ? QString::number(lift) : parts[0], now(),
                                parts[1], parts[2]}
                        .join('|');
        }
        QCOMPARE(fixture->rows("SELECT IdModem, IdMobil, CasPrijmu, SmsText, CasSMS FROM Errors "
                               "ORDER BY Id",
                               {"CasPrijmu", "CasSMS"}),
                 rows);
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Udalosti WHERE Udalost LIKE 'Bad SMS: %'")
                     .toInt(),
                 badEvents);
        QCOMPARE(fixture->eventLines().filter(" Bad SMS: +CMGL: ").size(), badEvents);
        QCOMPARE(fixture->window().ui()->DbGridErrors->model()->rowCount(), expected.size());

        // Nothing comes twice.
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), expected.size());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 0);
    }

    // Unsolicited lines after and inside the answers of the initialisation do not stall it.
    void initialisationAmongUnsolicitedLines()
    {
        GsmSimulatorScript script(*modem);
        for (const char* command :
             {"urc after AT&F ^SYSSTART", "urc before AT+CPIN? \"+CPIN: READY\"",
              "urc after AT+CLIP \"+CMTI: \\\"SM\\\",1\"", "urc inside AT+CPMS \"+CIEV: 1,0\"",
              "urc after AT^SSMSS \"+CUSD: 0,\\\"x\\\",15\"", "urc after AT&W \"+CREG: 5\""})
            QVERIFY2(!script.execute(command).startsWith("error"), qPrintable(command));
        QVERIFY(start());
        QStringList expected;
        for (const GsmCommand& command : GsmCommands::initialisation())
            expected << command.Command;
        expected.removeAll("AT+CPIN=");
        QCOMPARE(modem->receivedCommands(), expected);
        QCOMPARE(line().LineState, 0);
    }

    // A command the modem refuses is logged with the command, and the line goes on.
    void refusedCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::newRow("vendor command") << "AT^SSMSS=1"
                                        << "ERROR";
        QTest::newRow("equipment error") << "AT+CLIP=1"
                                         << "+CME ERROR: 100";
        QTest::newRow("message service error") << "AT+CPMS=SM"
                                               << "+CMS ERROR: 302";
    }
    void refusedCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        modem->refuse(command, answer);
        QVERIFY(start());
        QVERIFY(modem->receivedCommands().contains("AT+CREG?"));
        const QString event = "Refused by [GSM1]: " + command + " -> " + answer;
        QCOMPARE(
            fixture->scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?", {event}).toInt(), 1);
        QCOMPARE(fixture->eventLines().filter(event).size(), 1);
        // The SMS are read all the same.
        GsmSimulatorScript script(*modem);
        QVERIFY(!script.execute(PowerLost).startsWith("error"));
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 1);
        QVERIFY(modem->storedSms().isEmpty());
    }

    // A message whose deletion was refused stays on the SIM and comes with the next listing: it
    // is deleted then, but not registered again.
    void refusedDeletion()
    {
        QVERIFY(start());
        GsmSimulatorScript script(*modem);
        for (const QString& command :
             {DoorFault, PowerLost, QStringLiteral("refuse AT+CMGD=2 \"+CMS ERROR: 500\" 1")})
            QVERIFY2(!script.execute(command).startsWith("error"), qPrintable(command));
        modem->clearReceivedCommands();
        QVERIFY(query());
        QCOMPARE(modem->storedSms().size(), 1);
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 2);
        QCOMPARE(fixture
                     ->scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?",
                              {"Refused by [GSM1]: AT+CMGD=2 -> +CMS ERROR: 500"})
                     .toInt(),
                 1);

        QVERIFY(query());
        QVERIFY(modem->storedSms().isEmpty());
        QCOMPARE(deletions(modem->receivedCommands()),
                 (QStringList{"AT+CMGD=2", "AT+CMGD=1", "AT+CMGD=2"}));
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 2);

        // Stored again later, the same text from the same sender at another time is new.
        QVERIFY(!script.execute("sms 602111222 26/03/05,09:15:30+04 \"Power lost\"")
                     .startsWith("error"));
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 3);
    }

    // A healthy modem queried every IntervalSms seconds is never reported without network, also
    // with intervals beyond 60 seconds; one that loses the network still is, one period later.
    void supervisionOutlastsTheQueryPeriod_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("30 s") << 30;
        QTest::newRow("45 s") << 45;
        QTest::newRow("120 s") << 120;
        QTest::newRow("240 s") << 240;
    }
    void supervisionOutlastsTheQueryPeriod()
    {
        QFETCH(int, interval);
        idModem = fixture->addModemLine("GSM1", Port, modem->portName());
        fixture->dm().ExecuteSql("UPDATE Modemy SET IntervalSms = ? WHERE IdModem = ?",
                                 {interval, idModem});
        QVERIFY(fixture->startWindow());
        QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
        const auto boxes = [&] {
            return fixture->window().findChildren<QMessageBox*>("LineStateBox").size();
        };
        for (int seconds = 0; seconds < 3 * interval + 30; seconds += 10) {
            fixture->supervisionPeriod();
            QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
        }
        QCOMPARE(line().LineState, 0);
        QCOMPARE(boxes(), 0);
        QCOMPARE(fixture->eventLines().filter(GetMsg(1006)).size(), 0);

        modem->setRegistration(GsmModemSimulator::Registration::NotRegistered);
        for (int seconds = 0; seconds < interval + 70 && line().LineState != 2; seconds += 10) {
            fixture->supervisionPeriod();
            fixture->pumpUntil([&] { return line().queueIdle(); }, 300);
        }
        QCOMPARE(line().LineState, 2);
        QCOMPARE(boxes(), 1);
    }

    // "Odpojit modem" between two commands of the initialisation: nothing more is sent or
    // announced, the line is shown as a closed port and never as a modem without network; it
    // comes back with "Připojit modem".
    void disconnectedBetweenTwoCommands()
    {
        idModem = fixture->addModemLine("GSM1", Port, modem->portName());
        QVERIFY(fixture->startWindow());
        QVERIFY(fixture->pumpUntil([&] {
            return line().CommandIndex >= 2 && line().commandPending() && !line().awaitingAnswer();
        }));
        fixture->window().receivingLines().DisconnectLine(line());
        const qsizetype received = modem->receivedCommands().size();
        const qsizetype sends = fixture->eventLines().filter("Send to [GSM1]").size();
        fixture->pumpUntil([] { return false; }, 500);
        for (int tick = 0; tick < 12; ++tick) {
            fixture->supervisionPeriod();
            fixture->pumpUntil([] { return false; }, 50);
        }
        QCOMPARE(fixture->eventLines().filter("Send to [GSM1]").size(), sends);
        QCOMPARE(modem->receivedCommands().size(), received);
        QCOMPARE(fixture->eventLines().filter(GetMsg(1025) + " GSM1").size(), 1);
        QCOMPARE(fixture->eventLines().filter(GetMsg(1006)).size(), 0);
        QVERIFY(line().LineState != 2);
        QCOMPARE(fixture->window().ui()->DbGridModemy->model()->index(0, 3).data().toString(),
                 GetMsg(1023));

        fixture->window().receivingLines().OpenLine(&line());
        QVERIFY(fixture->pumpUntil([&] { return line().queueIdle() && line().Active; }));
        QCOMPARE(line().LineState, 0);
        QVERIFY(modem->receivedCommands().mid(received).contains("AT+CREG?"));
    }
};

QTEST_MAIN(TestGsmIntake)
#include "tst_gsmintake.moc"
