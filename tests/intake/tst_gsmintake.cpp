#include "fixture_intake.h"

#include "AlarmConsole.h"
#include "AlarmState.h"
#include "Clock.h"
#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "GsmCommand.h"
#include "GsmModemSimulator.h"
#include "GsmSimulatorScript.h"
#include "GsmSmsParts.h"
#include "LiftGlobal.h"
#include "ReceivingLines.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "ui_TFrmMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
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
        const int before = int(modem->receivedCommands().count("AT+CMGL=4"));
        for (int tick = 0; tick < 10 && modem->receivedCommands().count("AT+CMGL=4") == before;
             ++tick) {
            fixture->supervisionPeriod();
            if (!fixture->pumpUntil([&] { return line().queueIdle(); }))
                return false;
        }
        return modem->receivedCommands().count("AT+CMGL=4") == before + 1;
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

        // Once the line has been quiet for the ringing gap, the next ring is a new call.
        fixture->advance(16);
        QVERIFY(!simulatorScript.execute("ring +420123456789").startsWith("error"));
        QVERIFY(fixture->pumpUntil([&] { return !modem->isRinging() && line().queueIdle(); }));
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 2);
    }

    // A modem whose "ATH" answers "OK" without rejecting the call: the rings that follow at the
    // ringing cadence are the same call, rejected once with "AT+CHUP" (refused or not); only a
    // ring after a quiet gap is a new call.
    void ringingGoesOnAfterHangUp_data()
    {
        QTest::addColumn<bool>("rejectRefused");
        QTest::newRow("AT+CHUP rejects the call") << false;
        QTest::newRow("AT+CHUP refused") << true;
    }
    void ringingGoesOnAfterHangUp()
    {
        QFETCH(bool, rejectRefused);
        fixture->addLift("+420123456789", "R1");
        QVERIFY(start());
        modem->setHangUpIgnored(true);
        if (rejectRefused)
            modem->refuse("AT+CHUP", "+CME ERROR: 3");
        modem->clearReceivedCommands();
        const auto ringOnce = [&] {
            modem->ring("+420123456789");
            return fixture->pumpUntil([&] {
                return line().LastRingTime == Clock::elapsedMs() && line().queueIdle() &&
                       !modem->hasPendingOutput();
            });
        };
        for (int ring = 0; ring < 3; ++ring) {
            QVERIFY(ringOnce());
            fixture->advance(2);
        }
        QCOMPARE(modem->receivedCommands(), (QStringList{"ATH", "AT+CHUP"}));
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 1);

        fixture->advance(16);
        QVERIFY(ringOnce());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Volani").toInt(), 2);
        QCOMPARE(modem->receivedCommands(), (QStringList{"ATH", "AT+CHUP", "ATH"}));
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
        // A text with a later line "OK", the read ending right after that line: stored whole.
        QTest::newRow("text with a later line OK")
            << QStringList{"sms 777 26/03/03,10:00:00+04 \"Status:\\nOK\"", PowerLost,
                           "cutafter \"Status:\\nOK\\r\\n\" 300"}
            << -1 << "" << QStringList{PowerLostRow, "-1|STATUS:\nOK|03.03.2026 10:00:00"}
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

    // An SMS that cannot be read is kept: an Errors row with the line the modem listed (its PDU)
    // and a note that it could not be read, alarmed like any error message; only then is it
    // deleted from the SIM, once.
    void unreadableSmsIsKept_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("time stamp that is no date")
            << "sms 602111333 26/13/45,99:00:00+04 \"bad stamp\"";
        // 71 UCS2 characters in one message: 142 octets of user data, 140 fit.
        GsmModemSimulator::StoredSms tooLong;
        tooLong.status = "REC UNREAD";
        tooLong.sender = "+420123456789";
        tooLong.timeStamp = "26/03/01,08:30:00+04";
        tooLong.text = QString(71, u'ž');
        tooLong.coding = GsmModemSimulator::Coding::Ucs2;
        int length = 0;
        const QByteArray pdu = GsmModemSimulator::pduOf(tooLong, &length);
        QTest::newRow("user data over 140 octets")
            << QStringLiteral("smspdu %1 %2").arg(QString::fromLatin1(pdu)).arg(length);
    }
    void unreadableSmsIsKept()
    {
        QFETCH(QString, script);
        QVERIFY(start());
        GsmSimulatorScript simulatorScript(*modem);
        QVERIFY2(!simulatorScript.execute(script).startsWith("error"), qPrintable(script));
        const QString pdu =
            QString::fromLatin1(GsmModemSimulator::pduOf(modem->storedSms()[0], nullptr));
        const auto state = [&] {
            const bool alarm =
                fixture->window().alarmConsole().alarm().phase() == AlarmState::Phase::Alarm;
            return fixture->rows("SELECT IdModem, IdMobil, Poznamka, SmsText, CasSMS FROM Errors")
                       .join(" ; ") +
                   (alarm ? " alarm" : " quiet");
        };
        // What was written and shown when the deletion reached the modem.
        QStringList atDeletion;
        connect(modem.get(), &GsmModemSimulator::commandReceived, this,
                [&](const QString& command) {
                    if (command.startsWith("AT+CMGD="))
                        atDeletion << command + ": " + state();
                });
        QVERIFY(query());
        // A PDU longer than the column is cut there, as any text; the event list has it whole.
        const QString kept = DatabaseSchema::fitColumn("Errors", "SmsText", pdu);
        const QString row =
            QStringList{QString::number(idModem), "-1", GetMsg(1300), kept, "null"}.join('|');
        QCOMPARE(kept.size() < pdu.size(),
                 !fixture->eventLines().filter("Errors.SmsText").filter(pdu).isEmpty());
        QCOMPARE(atDeletion, QStringList{"AT+CMGD=1: " + row + " alarm"});
        QVERIFY(modem->storedSms().isEmpty());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Udalosti WHERE Udalost LIKE 'Bad SMS: %'")
                     .toInt(),
                 1);
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 1);
    }

    // The SIM storage goes as the string it is, "AT+CPMS="SM"": a strict modem refuses the bare
    // name and stays on its own empty memory, where no SMS would ever be listed. A modem that
    // refuses the quoted name is asked with the bare one.
    void simStorageAsAString_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("storageCommands");
        QTest::newRow("lenient modem") << "storage lenient" << QStringList{"AT+CPMS=\"SM\""};
        QTest::newRow("strict modem") << "storage strict" << QStringList{"AT+CPMS=\"SM\""};
        QTest::newRow("modem refusing the quoted name")
            << "refuse \"AT+CPMS=\\\"SM\\\"\" \"+CMS ERROR: 302\""
            << QStringList{"AT+CPMS=\"SM\"", "AT+CPMS=SM"};
    }
    void simStorageAsAString()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, storageCommands);
        GsmSimulatorScript simulatorScript(*modem);
        for (const QString& command : {script, DoorFault})
            QVERIFY2(!simulatorScript.execute(command).startsWith("error"), qPrintable(command));
        QVERIFY(start());
        QCOMPARE(modem->receivedCommands().filter("AT+CPMS"), storageCommands);
        QVERIFY(query());
        QCOMPARE(fixture->rows("SELECT SmsText FROM Errors"), QStringList{"DOOR FAULT, FLOOR 3"});
        QVERIFY(modem->storedSms().isEmpty());
    }

    // One event is one line of Events.txt: a line name with a line break cannot start a line of
    // its own (a forged event), nor can a modem's answer of several lines. The event list and
    // the table keep the text as it is.
    void eventFileHasOneLineAnEvent()
    {
        const QString forged = QStringLiteral("01.01.2026 00:00:00 Program uzavřen");
        fixture->dm().SetSetting(QStringLiteral("LOGGINGTOFILE"), QStringLiteral("TRUE"));
        idModem = fixture->addModemLine("GSM1\n" + forged, Port, modem->portName());
        QVERIFY(fixture->startWindow() && fixture->pumpUntil([&] { return line().queueIdle(); }));
        QFile eventFile(fixture->window().EventFilePath);
        QVERIFY(eventFile.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(eventFile.readAll());
        QVERIFY(logged.endsWith('\n'));
        const QStringList lines = logged.chopped(1).split('\n');
        static const QRegularExpression stamped(
            QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
        for (const QString& fileLine : lines) {
            QVERIFY2(stamped.match(fileLine).hasMatch(), qPrintable(fileLine));
            QVERIFY2(!fileLine.contains('\r') && !fileLine.contains(QChar(0x2028)),
                     qPrintable(fileLine));
        }
        QVERIFY(!lines.contains(forged));
        // The answer "OK" to each preparation command, its line breaks written out.
        QVERIFY(!lines
                     .filter(QRegularExpression("Receive \\[GSM1\\\\n01\\.01\\.2026 00:00:00 "
                                                "Program uzavřen\\] .*\\\\r\\\\nOK\\\\r\\\\n"))
                     .isEmpty());
        QVERIFY(!fixture->eventLines().filter(GetMsg(1028) + " GSM1\n" + forged + ':').isEmpty());
    }

    // Roaming, LTE-only and SMS-only modems, in every form of the answers: each delivers a
    // waiting SMS once and stays connected; a modem registered nowhere is shown without network.
    void registration_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("state");
        QTest::newRow("roaming") << QStringList{"register roaming"} << 0;
        QTest::newRow("roaming, with cell and technology")
            << QStringList{"register roaming", "regform technology"} << 0;
        QTest::newRow("LTE only") << QStringList{"register 0", "cereg 1"} << 0;
        QTest::newRow("LTE only roaming with cell, packet query refused")
            << QStringList{"register 2", "regform location", "cereg 5"} << 0;
        QTest::newRow("packet registration only, LTE query refused")
            << QStringList{"register 3", "cgreg 1"} << 0;
        QTest::newRow("SMS only") << QStringList{"register 6"} << 0;
        QTest::newRow("SMS only, roaming") << QStringList{"register 7", "regform location"} << 0;
        QTest::newRow("registered nowhere") << QStringList{"register 0", "cereg 2", "cgreg 4"} << 2;
    }
    void registration()
    {
        QFETCH(QStringList, script);
        QFETCH(int, state);
        GsmSimulatorScript simulatorScript(*modem);
        for (const QString& command : script + QStringList{DoorFault})
            QVERIFY2(!simulatorScript.execute(command).startsWith("error"), qPrintable(command));
        QVERIFY(start());
        QVERIFY(query());
        QCOMPARE(fixture->rows("SELECT SmsText FROM Errors"), QStringList{"DOOR FAULT, FLOOR 3"});
        QVERIFY(modem->storedSms().isEmpty());
        for (int period = 0; period < 12; ++period) {
            fixture->supervisionPeriod();
            QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
            QCoreApplication::processEvents(); // the state report is posted
        }
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 1);
        QCOMPARE(line().LineState, state);
    }

    // Texts as they were written, in every coding; the parts of a concatenated SMS as one record.
    void textCodings_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("text");
        QTest::newRow("UCS2") << QStringList{"smscoding ucs2",
                                             "sms +420123456789 26/03/01,08:30:00+04 \"Porucha "
                                             "výtahu č. 3 – kabina\""}
                              << "PORUCHA VÝTAHU Č. 3 – KABINA";
        QTest::newRow("8-bit")
            << QStringList{"smscoding 8bit",
                           "sms +420123456789 26/03/01,08:30:00+04 \"Zpráva č. 1\""}
            << "ZPRÁVA Č. 1";
        QTest::newRow("7-bit with extension characters")
            << QStringList{"sms +420123456789 26/03/01,08:30:00+04 \"Cena 5€ [A]{b}\""}
            << "CENA 5€ [A]{B}";
        QTest::newRow("concatenated, 8-bit reference")
            << QStringList{"smsparts +420123456789 26/03/01,08:30:00+04 \"Porucha dveri, "
                           "patro 3, kabina stoji mezi patry\" 3 17"}
            << "PORUCHA DVERI, PATRO 3, KABINA STOJI MEZI PATRY";
        QTest::newRow("concatenated UCS2, 16-bit reference")
            << QStringList{"smscoding ucs2", "smsparts +420123456789 26/03/01,08:30:00+04 "
                                             "\"Výtah č. 3 stojí\" 2 4660 16"}
            << "VÝTAH Č. 3 STOJÍ";
    }
    void textCodings()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, text);
        QVERIFY(start());
        GsmSimulatorScript simulatorScript(*modem);
        for (const QString& command : script)
            QVERIFY2(!simulatorScript.execute(command).startsWith("error"), qPrintable(command));
        QVERIFY(query());
        QCOMPARE(fixture->rows("SELECT IdMobil, SmsText, CasSMS FROM Errors", {"CasSMS"}),
                 QStringList{QStringLiteral("%1|%2|01.03.2026 08:30:00").arg(lift).arg(text)});
        QVERIFY(modem->storedSms().isEmpty());
        // The window's list shows it whole.
        QAbstractItemModel* errors = fixture->window().ui()->DbGridErrors->model();
        QTRY_COMPARE(errors->rowCount(), 1);
        QStringList shown;
        for (int column = 0; column < errors->columnCount(); ++column)
            shown << errors->index(0, column).data().toString();
        QVERIFY2(shown.contains(text), qPrintable(shown.join(" | ")));
    }

    // A concatenated SMS whose last part is still missing waits on the SIM; ten minutes on, what
    // is there is registered as it is.
    void concatenatedPartMissing()
    {
        QVERIFY(start());
        GsmSimulatorScript simulatorScript(*modem);
        QVERIFY(!simulatorScript
                     .execute("smsparts +420123456789 26/03/01,08:30:00+04 \"Porucha dveri\" 2 9")
                     .startsWith("error"));
        modem->removeSms(modem->storedSms().last().index);
        modem->clearReceivedCommands();
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 0);
        QCOMPARE(deletions(modem->receivedCommands()), QStringList());
        fixture->advance(GsmSmsParts::WaitMs / 1000);
        QVERIFY(query());
        QCOMPARE(fixture->rows("SELECT SmsText FROM Errors"), QStringList{"PORUCHA"});
        QVERIFY(modem->storedSms().isEmpty());
    }

    // A text with a line shaped like a listing header is one message, stored whole with its
    // writer as sender; no SIM place that line names is deleted.
    void headerShapedLineInAText()
    {
        const int forged = fixture->addLift("420999888777", "F1");
        QVERIFY(start());
        QCOMPARE(modem->storeSms("602111222", "26/03/02,09:15:30+04",
                                 "Hlaseni\r\n+CMGL: 7,\"REC READ\",\"+420999888777\",,"
                                 "\"26/03/01,08:30:00+04\"\r\nPorucha"),
                 1);
        modem->clearReceivedCommands();
        QVERIFY(query());
        QCOMPARE(deletions(modem->receivedCommands()), QStringList{"AT+CMGD=1"});
        QCOMPARE(fixture->rows("SELECT IdMobil, SmsText FROM Errors"),
                 QStringList{"-1|HLASENI\r\n+CMGL: 7,\"REC READ\",\"+420999888777\",,"
                             "\"26/03/01,08:30:00+04\"\r\nPORUCHA"});
        QVERIFY(forged != lift);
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

    // A report that arrives while no command waits is no part of the next answer: the SIM's
    // "+CPIN: SIM PIN" after an earlier, stray "+CPIN: READY" still gets the PIN.
    void textBetweenCommandsJoinsNoAnswer()
    {
        modem->setPin("4321");
        idModem = fixture->addModemLine("GSM1", Port, modem->portName(), "4321");
        QVERIFY(fixture->startWindow());
        QVERIFY(fixture->pumpUntil([&] {
            return line().CommandIndex == 2 && line().commandPending() && !line().awaitingAnswer();
        }));
        modem->sendUnsolicited("+CPIN: READY");
        QTRY_VERIFY(line().Gsm.rxText().contains("+CPIN: READY") ||
                    modem->receivedCommands().contains("AT+CPIN?"));
        QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
        QVERIFY(modem->receivedCommands().contains("AT+CPIN=4321"));
        QVERIFY(!modem->isSimLocked());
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
        QTest::newRow("message service error") << "AT+CPMS=\"SM\""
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
        QCOMPARE(fixture
                     ->scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?",
                              {QString(event).replace('"', '_')})
                     .toInt(),
                 1);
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

    // A modem that stops answering is closed and opened again, which restarts it; the whole
    // initialisation runs again (the storage choice too), and what was stored meanwhile is read.
    void silentModemIsOpenedAgain()
    {
        QVERIFY(start());
        GsmSimulatorScript script(*modem);
        QVERIFY(!script.execute(PowerLost).startsWith("error"));
        QVERIFY(!script.execute("hang").startsWith("error"));
        modem->clearReceivedCommands();
        for (int period = 0; period < 8 && line().ReopenAtMs < 0; ++period) {
            fixture->supervisionPeriod();
            fixture->pumpUntil([&] { return line().awaitingAnswer(); }, 500);
        }
        QVERIFY(line().ReopenAtMs >= 0);
        QVERIFY(!line().Port->isOpen());
        QTRY_VERIFY(!modem->isHanging());
        QCOMPARE(modem->restarts(), 1);
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 0);
        modem->clearReceivedCommands();

        fixture->supervisionPeriod();
        QVERIFY(fixture->pumpUntil(
            [&] { return line().Port->isOpen() && line().queueIdle() && line().LineState == 0; }));
        QVERIFY(modem->receivedCommands().contains("AT+CPMS=\"SM\""));
        QVERIFY(query());
        QCOMPARE(fixture->rows("SELECT SmsText FROM Errors"), QStringList{"POWER LOST"});
        for (const QString& event :
             {QStringLiteral("No answer [GSM1]: port closed, opened again in 10 s"),
              QStringLiteral("Opening again [GSM1]"), QStringLiteral("GSM1: modem answers again")})
            QCOMPARE(
                fixture->scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?", {event}).toInt(),
                1);
    }

    // A modem that stays silent is opened again and again, the pause doubling up to 5 minutes.
    void silentModemPauseGrows()
    {
        QVERIFY(start());
        modem->setSilent(true);
        QStringList pauses;
        for (int period = 0; period < 100; ++period) {
            fixture->supervisionPeriod();
            fixture->pumpUntil([&] { return line().awaitingAnswer(); }, 20);
        }
        for (const QString& event : fixture->eventLines().filter("No answer [GSM1]"))
            pauses << event.section(' ', -2, -2);
        QCOMPARE(pauses.mid(0, 7), (QStringList{"10", "20", "40", "80", "160", "300", "300"}));
        QCOMPARE(fixture->eventLines().filter("modem answers again").size(), 0);
        QCOMPARE(line().LineState, 1);
    }

    // A message whose deletion the modem refused is remembered in the database: after a
    // restart it is deleted, not registered again; the memory goes with the confirmed deletion.
    void refusedDeletionOutlivesARestart()
    {
        QVERIFY(start());
        GsmSimulatorScript script(*modem);
        QVERIFY(!script.execute(DoorFault).startsWith("error"));
        modem->refuse("AT+CMGD=", "+CMS ERROR: 500");
        QVERIFY(query());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 1);
        QCOMPARE(modem->storedSms().size(), 1);
        QCOMPARE(fixture->scalar("SELECT count(*) FROM SmsRegistered").toInt(), 1);

        modem->clearCommandRules();
        QVERIFY(fixture->restartWindow());
        QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
        QVERIFY(query());
        QVERIFY(modem->storedSms().isEmpty());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(), 1);
        QCOMPARE(fixture->scalar("SELECT count(*) FROM SmsRegistered").toInt(), 0);
    }

    // A full SIM is an event and a warning on the hardware page; its messages are read and
    // deleted as usual, and the first deletion makes room again.
    void fullSim()
    {
        for (int i = 0; i < GsmModemSimulator::SmsCapacity; ++i)
            QVERIFY(modem->storeSms("602111222", "26/03/01,08:30:00+04",
                                    QStringLiteral("Zprava %1").arg(i)) > 0);
        QVERIFY(start());
        const auto stateCell = [&] {
            return fixture->window().ui()->DbGridModemy->model()->index(0, 3).data().toString();
        };
        QVERIFY(line().SimFull);
        QTRY_VERIFY(stateCell().endsWith(", SIM plná"));
        QVERIFY(query());
        QVERIFY(modem->storedSms().isEmpty());
        QCOMPARE(fixture->scalar("SELECT count(*) FROM Errors").toInt(),
                 GsmModemSimulator::SmsCapacity);
        QVERIFY(!line().SimFull);
        QTRY_VERIFY(!stateCell().contains("SIM"));
        for (const QString& event :
             {QStringLiteral("SIM full [GSM1]"), QStringLiteral("SIM has room [GSM1]")})
            QCOMPARE(
                fixture->scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?", {event}).toInt(),
                1);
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
        const auto down = [&] {
            return fixture->window().receivingLines().lineStates().rowCount();
        };
        for (int seconds = 0; seconds < 3 * interval + 30; seconds += 10) {
            fixture->supervisionPeriod();
            QVERIFY(fixture->pumpUntil([&] { return line().queueIdle(); }));
        }
        QCOMPARE(line().LineState, 0);
        QCOMPARE(down(), 0);
        QCOMPARE(fixture->eventLines().filter(GetMsg(1006)).size(), 0);

        modem->setRegistration(GsmModemSimulator::Registration::NotRegistered);
        for (int seconds = 0; seconds < interval + 70 && line().LineState != 2; seconds += 10) {
            fixture->supervisionPeriod();
            fixture->pumpUntil([&] { return line().queueIdle(); }, 300);
            QCoreApplication::processEvents(); // the state report is posted
        }
        QCOMPARE(line().LineState, 2);
        QCOMPARE(down(), 1);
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
