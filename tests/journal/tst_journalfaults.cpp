/*
 * Feeds calls and SMS through the real main window, the receiving lines, a simulated receiver bus
 * and a simulated GSM modem, while the shared database refuses writes or the journal's own disk
 * takes nothing. The Clock source is replaced in init, so receipt times are the test's now and
 * advance only when the test says. Dispatcher builds the workstation with its lines, lifts and
 * sound files, and start() stops the polling timers so the test triggers SMS listings and journal
 * replays itself. After each fault ends, the checks read the database rows, the journal file, the
 * SIM, the modem's commands, the panel, the alarm and the events: each record must be written
 * exactly once, with its time of receipt.
 */
#include "fixture_faults.h"
#include "fixture_workstation.h"

#include "AlarmConsole.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "CallsPage.h"
#include "Clock.h"
#include "DayNumber.h"
#include "EventLog.h"
#include "GsmModemSimulator.h"
#include "ReceivingLines.h"
#include "RegistrationJournal.h"
#include "SimBus.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_CallsPage.h"
#include "ui_TFrmMain.h"

#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Registered both with the simulated bus and as lines. Board1's calls end up in Volani and
// Board2's in Services, as the expected rows below show.
const QString Board1 = QStringLiteral("HLV0001"); // emergency calls
const QString Board2 = QStringLiteral("HLV0002"); // service calls
constexpr int GsmPort = 5;
constexpr int LiftCount = 5;

// Nine digits for k from 1 to 9, e.g. k = 3 gives "600000003"; callers are "+420" followed by it.
QString liftPhone(int k)
{
    return QStringLiteral("60000000%1").arg(k);
}

QString liftSerial(int k)
{
    return QStringLiteral("SN-%1").arg(k);
}

// A tenth of a second of silence as a PCM wave file (8 kHz, 8 bits, mono).
void writeSilence(const QString& path)
{
    // 800 samples at 8000 per second is a tenth of a second.
    const quint32 samples = 800;
    QByteArray wave;
    // Little-endian: shift is applied before the mask, so byte i is (value >> 8i) & 0xFF; e.g.
    // 8000 becomes 0x40, 0x1F, 0, 0.
    const auto put = [&wave](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wave.append(char(value >> (8 * i) & 0xFF));
    };
    wave.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data header make 36, plus the samples.
    put(36 + samples, 4);
    wave.append("WAVEfmt ");
    put(16, 4);   // format chunk size
    put(1, 2);    // PCM
    put(1, 2);    // mono
    put(8000, 4); // samples per second
    put(8000, 4); // bytes per second
    put(1, 2);    // bytes per sample
    put(8, 2);    // bits per sample
    wave.append("data");
    put(samples, 4);
    // 0x80 is the midpoint of unsigned 8-bit samples, i.e. silence.
    wave.append(QByteArray(int(samples), char(0x80)));
    QFile file(path);
    // A missing or short file stops the whole run at once instead of failing later at playback.
    if (!file.open(QIODevice::WriteOnly) || file.write(wave) != wave.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The dispatcher's main window on a workstation with two receiver boards and a GSM modem, all
// simulated, five lifts, and sound files for the three kinds of record.
struct Dispatcher
{
    // Declared first, so it is destroyed last, after the window that uses its data module.
    Workstation station;
    SimBus bus;
    GsmModemSimulator modem;
    // The ids of the lines as stored in the database; the expected rows use them as IdModem.
    int board1 = 0, board2 = 0, gsm = 0;
    QList<int> lifts;
    std::unique_ptr<TFrmMain> window;

    Dispatcher()
    {
        // Opened before the GSM line is added, since that line is given the modem's port name.
        if (!modem.open())
            qFatal("modem simulator: %s", qPrintable(modem.errorString()));
        bus.simulator().addBoard(Board1);
        bus.simulator().addBoard(Board2);
        board1 = station.addBoardLine("Deska1", Board1, 0);
        board2 = station.addBoardLine("Deska2", Board2, 1);
        gsm = station.addGsmLine("GSM1", GsmPort, modem.portName());
        for (int k = 1; k <= LiftCount; ++k)
            lifts << station.addLift(liftPhone(k), liftSerial(k));
        // Each setting points at the file that sound() rebuilds, so playedSound() can be compared
        // with it.
        for (const char* sound : {"EdtCallSound", "EdtServisSound", "EdtErrorSound"}) {
            const QString path = station.path(QStringLiteral("%1.wav").arg(sound));
            writeSilence(path);
            station.dm().SetSetting(sound, path);
        }
    }

    // Shown, lines open and prepared; the periodic timers are driven by the test.
    bool start()
    {
        window = std::make_unique<TFrmMain>(station.dm(), TFrmMain::Options{});
        window->show();
        // qWaitFor's default timeout applies here; start() fails if the window never completes its
        // first activation.
        if (!QTest::qWaitFor([this] { return window->firstActivationDone(); }))
            return false;
        // With both polling timers stopped, SMS are listed only through listSms() and nothing
        // queries the lines between checks.
        window->TmrQuActPorts->stop();
        window->TmrAnswActPorts->stop();
        // Waits up to 15 s until all three lines have empty queues and the modem has received
        // AT&W, taken here as the end of the lines' preparation.
        return QTest::qWaitFor(
            [this] {
                return line(GsmPort).queueIdle() && board(Board1).queueIdle() &&
                       board(Board2).queueIdle() &&
                       modem.receivedCommands().contains(QStringLiteral("AT&W"));
            },
            15000);
    }

    // The line must exist; the result is dereferenced without a check. Both boards and the GSM
    // port are set up in the constructor.
    TModemInfo& board(const QString& serial)
    {
        return *window->receivingLines().lines().FindLineByDevice(serial);
    }
    TModemInfo& line(int port) { return *window->receivingLines().lines().FindLineByPort(port); }
    RegistrationJournal& journal() { return window->registrationJournal(); }
    AlarmConsole& console() { return window->alarmConsole(); }
    Ui::CallsPage* callsPage() { return console().callsPage().ui(); }
    QStringList events() { return window->eventLog().lines()->stringList(); }
    // The local file of the player's current source, i.e. the sound played last.
    QString playedSound() { return console().player().MediaPlayer()->source().toLocalFile(); }
    QString sound(const char* name) { return station.path(QStringLiteral("%1.wav").arg(name)); }

    // The modem is asked for its SMS as the query timer does it when IntervalSms has passed.
    void listSms()
    {
        // A zero countdown makes the next tick list the SMS.
        line(GsmPort).SmsCountdown = 0;
        window->receivingLines().QueryTick();
    }
};

// Every journal error box is a child of the window with this object name, so the count grows with
// each report.
QList<QMessageBox*> journalBoxes(QWidget* window)
{
    return window->findChildren<QMessageBox*>(QStringLiteral("JournalErrorBox"));
}

} // namespace

// Faults of the shared database and of the journal's own disk while calls arrive, through the
// real main window, the receiving lines and the device simulators.
class TestJournalFaults : public QObject
{
    Q_OBJECT

    QDateTime now;
    void advance(int seconds) { now = now.addSecs(seconds); }
    double dayNumber() const { return DayNumber::fromDateTime(now); }

private slots:
    void init()
    {
        now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
        // The lambda reads now each time, so advance() moves every timestamp the program takes;
        // cleanup restores the real source.
        Clock::setSource([this] { return now; });
    }
    void cleanup() { Clock::resetSource(); }

    void callsAndSmsWhileDatabaseRefuses_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("exclusive lock of another process") << "lock";
        QTest::newRow("database folder moved away") << "away";
        QTest::newRow("database folder without write permission") << "readonly";
    }
    // Twenty board calls and five SMS arrive while the database refuses writes for "30
    // seconds": all 25 records are written afterwards, once each, with their times of receipt,
    // and every SMS left the SIM only after it was in the journal.
    void callsAndSmsWhileDatabaseRefuses()
    {
        QFETCH(QString, fault);
        Dispatcher d;
        QMap<int, QString> smsTextOfIndex;
        // storeSms returns the SIM index used later by AT+CMGD. The map gives the uppercased text
        // expected in SmsText, and the modem timestamp "...,09:0k:00" becomes CasSMS 09:0k:00 on
        // the same day.
        for (int k = 1; k <= LiftCount; ++k)
            smsTextOfIndex[d.modem.storeSms(
                "+420" + liftPhone(k), QStringLiteral("26/12/12,09:0%1:00+04").arg(k),
                QStringLiteral("Porucha %1").arg(k))] = QStringLiteral("PORUCHA %1").arg(k);
        QVERIFY(d.start());

        QStringList deletedTooEarly, deleted;
        // "AT+CMGD=" is 8 characters, so mid(8) is the index. The journal file is read at the
        // moment of deletion; a text missing from it goes into deletedTooEarly.
        connect(&d.modem, &GsmModemSimulator::commandReceived, this, [&](const QString& command) {
            if (!command.startsWith("AT+CMGD="))
                return;
            const QString text = smsTextOfIndex.value(command.mid(8).toInt());
            deleted << text;
            bool kept = false;
            for (const JournalEntry& entry : d.station.journal())
                kept = kept || (entry.kind == JournalEntry::Kind::Sms && entry.smsText == text);
            if (!kept)
                deletedTooEarly << text;
        });

        // Begins only after start(), so the window was prepared on a working database.
        DatabaseRefusal refusing(d.station, fault);
        const double start = dayNumber();

        QStringList volani, services; // expected rows, in the order of the calls
        // Even i are emergency calls on Board1 (Volani) and odd i service calls on Board2
        // (Services). k = i / 2 % 5 + 1, so i = 0, 1 give lift 1 and i = 10, 11 give lift 1 again.
        // i % 7 == 6 makes i = 6 and i = 13 unknown callers, expected with IdMobil -1 and no SNo.
        for (int i = 0; i < 20; ++i) {
            const bool emergency = i % 2 == 0;
            const int k = i / 2 % LiftCount + 1;
            const bool unknown = i % 7 == 6;
            const QString clip = unknown ? "+420777000111" : "+420" + liftPhone(k);
            QVERIFY(d.bus.simulator().placeCall(emergency ? Board1 : Board2, clip,
                                                unknown ? "=NA" : liftSerial(k)));
            // Each call must be journaled before the clock moves on. The 20 calls therefore get
            // receipt times 1 s apart, from start to start + 19 s.
            QTRY_COMPARE_WITH_TIMEOUT(d.journal().count(), i + 1, 10000);
            const QString row =
                QStringLiteral("%1|%2|%3|%4")
                    .arg(emergency ? d.board1 : d.board2)
                    .arg(unknown ? -1 : d.lifts[k - 1])
                    .arg(Workstation::time(dayNumber()),
                         unknown ? "CLIP: 777000111"
                                 : "CLIP: " + liftPhone(k) + ", SNo: " + liftSerial(k));
            (emergency ? volani : services) << row;
            advance(1);
        }
        // All five SMS are listed at once, 20 s after start, and share this receipt time.
        const double smsReceived = dayNumber();
        d.listSms();
        QTRY_VERIFY_WITH_TIMEOUT(d.modem.storedSms().isEmpty() && d.line(GsmPort).queueIdle(),
                                 20000);
        // Everything waits in the journal; the operator was alerted and sees the warning.
        QCOMPARE(d.journal().count(), 25);
        QCOMPARE(d.station.journal(), d.journal().entries());
        QCOMPARE(deleted.size(), 5);
        QCOMPARE(deletedTooEarly, QStringList());
        QVERIFY(d.callsPage()->PnlJournal->isVisibleTo(d.window.get()));
        QVERIFY(d.callsPage()->PnlJournal->text().startsWith(
            "Databáze nepřijímá zápisy. Na zápis čeká: 25 (nejstarší přijato " +
            DayNumber::formatDateTime(start) + ")."));
        QCOMPARE(d.window->ui()->PgCtrlMain->currentWidget(), d.window->ui()->TaShtCall);
        QVERIFY(d.console().alarm().AlarmActive());
        QCOMPARE(d.playedSound(), d.sound("EdtErrorSound"));
        // A single event for the refusal, however many records wait.
        QCOMPARE(d.events().filter("Databáze nepřijímá zápisy").size(), 1);
        QCOMPARE(d.events().filter("Uloženo do místního deníku").size(), 25);

        // 20 s passed during the calls; 10 more make the 30 s of refusal.
        advance(30 - 20);
        refusing.end();
        QVERIFY(d.journal().TmrReplay()->isActive());
        // The replay timer's handler is called directly instead of waiting for it to fire.
        d.journal().TmrReplayTimer();

        QCOMPARE(d.station.rows("SELECT IdModem, IdMobil, CasPrijmu, PrijatyKod FROM Volani "
                                "ORDER BY IdVolani"),
                 volani);
        QCOMPARE(d.station.rows("SELECT IdModem, IdMobil, CasPrijmu, Poznamka FROM Services "
                                "ORDER BY Id"),
                 services);
        QStringList errors;
        // Ordering by SmsText puts PORUCHA 1 to 5 in lift order. Poznamka is null ("-"), CasPrijmu
        // is the listing time and CasSMS the modem's timestamp.
        for (int k = 1; k <= LiftCount; ++k)
            errors << QStringLiteral("%1|%2|%3|-|PORUCHA %4|%5")
                          .arg(d.gsm)
                          .arg(d.lifts[k - 1])
                          .arg(Workstation::time(smsReceived))
                          .arg(k)
                          .arg(Workstation::time(DayNumber::fromDateTime(
                              QDateTime(QDate(2026, 12, 12), QTime(9, k, 0)))));
        QCOMPARE(d.station.rows("SELECT IdModem, IdMobil, CasPrijmu, Poznamka, SmsText, CasSMS "
                                "FROM Errors ORDER BY SmsText"),
                 errors);
        // 25 rows and 25 distinct entry ids: no entry was written twice.
        QCOMPARE(d.station.rows("SELECT count(*), count(DISTINCT EntryId) FROM JournalReplays"),
                 QStringList{"25|25"});
        QVERIFY(!QFile::exists(d.station.journalPath()));
        QVERIFY(!d.callsPage()->PnlJournal->isVisibleTo(d.window.get()));
        // The success events are posted, so the count is retried until they arrive.
        QTRY_COMPARE(d.events().filter("Záznam z místního deníku zapsán do databáze").size(), 25);
        QCOMPARE(d.events().filter("Místní deník je prázdný").size(), 1);
    }

    void journalCannotBeWritten_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("eventFileWritable");
        const QString full = QStringLiteral("No space left on device");
        // /dev/full fails every write with ENOSPC. The tmpfs fault fills the whole home, so
        // Events.txt takes nothing either.
        QTest::newRow("journal on a device without space (/dev/full)") << "devfull" << full << true;
        QTest::newRow("data folder on a full disk (small tmpfs)") << "tmpfs" << full << false;
        // Events.txt is there already; the folder takes no new file.
        QTest::newRow("data folder without write permission")
            << "readonly" << QStringLiteral("Permission denied") << true;
    }
    // The database is held and the journal takes nothing: the board call waits in memory, the
    // operator is told it would be lost if the program ended, and it is written once when the
    // database is back; an SMS stays on the SIM and is written with the next listing.
    void journalCannotBeWritten()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(bool, eventFileWritable);
        Dispatcher d;
        // Stored before start; it is read only at the first listSms().
        d.modem.storeSms("+420600000002", "26/12/12,09:05:00+04", "Dvere");
        QVERIFY(d.start());
        QCoreApplication::processEvents();
        // Taken after start's events are processed, as the baseline for a home on which nothing
        // could be written.
        const QString eventsBefore = d.station.eventFileText();

        // The database is locked first, so every record must fall back to the journal, which is
        // then broken below.
        auto lock = std::make_unique<DatabaseLock>(d.station.databasePath());
        std::unique_ptr<FullDisk> disk;
        std::unique_ptr<FilePermissionsApply> permissions;
        const QByteArray home = QFile::encodeName(d.station.home());
        if (fault == u"tmpfs") {
            disk = std::make_unique<FullDisk>(d.station.home());
            if (!disk->mounted())
                QSKIP(qPrintable("cannot mount a tmpfs: " + disk->error()));
        } else if (fault == u"devfull") {
            // The journal path becomes a link to /dev/full, so opening it succeeds and writing
            // fails.
            QVERIFY(QFile::link("/dev/full", d.station.journalPath()));
        } else {
            // Appending creates Events.txt if needed, while the folder still accepts new files;
            // 0555 then blocks any new file in it.
            QVERIFY(QFile(d.station.eventFilePath()).open(QIODevice::Append));
            QVERIFY(::chmod(home.constData(), 0555) == 0);
            permissions = std::make_unique<FilePermissionsApply>();
        }

        // The SMS first: the journal heals once the held call is on the disk.
        d.listSms();
        QTRY_COMPARE_WITH_TIMEOUT(journalBoxes(d.window.get()).size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(d.line(GsmPort).queueIdle(), 10000);
        const QString kept = journalBoxes(d.window.get()).first()->text();
        QVERIFY2(kept.startsWith("SMS nelze zapsat do databáze ani do místního deníku, zůstává "
                                 "na SIM a načte se znovu: 12.12.2026 10:15:30, Chybové hlášení, "
                                 "CLIP: 00420600000002, SMS: DVERE, linka GSM1."),
                 qPrintable(kept));
        // The SMS stays on the SIM, and no delete command was ever sent.
        QCOMPARE(d.modem.storedSms().size(), 1);
        QVERIFY(d.modem.receivedCommands().filter("AT+CMGD=").isEmpty());

        QVERIFY(d.bus.simulator().placeCall(Board1, "+420600000001", "SN-1"));
        QTRY_COMPARE_WITH_TIMEOUT(journalBoxes(d.window.get()).size(), 2, 10000);
        const QString held = journalBoxes(d.window.get()).last()->text();
        QVERIFY2(held.startsWith("Záznam nelze zapsat do databáze ani do místního deníku, je jen "
                                 "v paměti programu a zapíše se sám, jakmile to databáze nebo "
                                 "disk dovolí; program neukončujte: 12.12.2026 10:15:30, Tísňové "
                                 "volání, CLIP: +420600000001, SNo: SN-1, linka Deska1. "
                                 "Databáze: "),
                 qPrintable(held));
        // The call is neither in the database nor on disk, only in memory, yet it still counts
        // among the waiting records.
        QCOMPARE(d.journal().heldInMemory(), 1);
        QVERIFY(d.journal().warningText().contains("1 z nich je jen v paměti programu"));
        QVERIFY(held.contains(reason));
        QVERIFY(d.console().alarm().AlarmActive());
        QCOMPARE(d.playedSound(), d.sound("EdtCallSound"));
        QCOMPARE(d.window->ui()->PgCtrlMain->currentWidget(), d.window->ui()->TaShtCall);
        QTRY_VERIFY(d.events().filter(held).size() == 1);
        // The held call is the only waiting record; the SMS stayed on the SIM instead.
        QCOMPARE(d.journal().count(), 1);

        // Every fault is undone before the lock is released: the tmpfs goes, permissions come
        // back, and the link to /dev/full is removed, so the first write attempt after the lock
        // can reach both the journal and the database.
        disk.reset();
        permissions.reset();
        ::chmod(home.constData(), 0755);
        QFile::remove(d.station.journalPath());
        lock.reset();
        // With the tmpfs unmounted, the events written during the fault are gone, and the file
        // reads as it did before.
        if (eventFileWritable) {
            QVERIFY(d.station.eventFileText().contains(held));
            QVERIFY(d.station.eventFileText().contains(kept));
        } else {
            QCOMPARE(d.station.eventFileText(), eventsBefore);
        }

        // Back again: the call held in memory is written once, with the time it came.
        QTRY_VERIFY_WITH_TIMEOUT(d.journal().isEmpty(), 10000);
        QCOMPARE(d.journal().heldInMemory(), 0);
        // The clock has not moved since the call, so CasPrijmu is the time it came; SN-1 belongs
        // to the first lift.
        QCOMPARE(d.station.rows("SELECT IdMobil, CasPrijmu FROM Volani"),
                 QStringList({QString::number(d.lifts[0]) + "|" + Workstation::time(dayNumber())}));
        // The SMS of the next listing is written, then deleted.
        advance(60);
        d.listSms();
        QTRY_VERIFY_WITH_TIMEOUT(d.modem.storedSms().isEmpty() && d.line(GsmPort).queueIdle(),
                                 10000);
        // The SMS came from the second lift's number; SmsText is stored uppercased.
        QCOMPARE(d.station.rows("SELECT IdMobil, CasPrijmu, SmsText FROM Errors"),
                 QStringList({QString::number(d.lifts[1]) + "|" + Workstation::time(dayNumber()) +
                              "|DVERE"}));
        // The call held in memory was written once, not again by a later attempt.
        QCOMPARE(d.station.rows("SELECT count(*) FROM Volani"), QStringList{"1"});
    }
};

// QTEST_MAIN gives a widget application, which the shown main window and message boxes need.
QTEST_MAIN(TestJournalFaults)
#include "tst_journalfaults.moc"
