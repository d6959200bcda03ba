#include "fixture_faults.h"
#include "fixture_registration.h"
#include "fixture_workstation.h"

#include "CallRegistration.h"
#include "Clock.h"
#include "DayNumber.h"
#include "EventLog.h"
#include "JournalFile.h"
#include "RegistrationJournal.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

namespace {

using Outcome = RegisteredRecord::Outcome;

} // namespace

// Registrations the database refuses: kept in the journal with their time of receipt, written
// in order once it is back, each exactly once, also when the journal is replayed again.
class TestJournalReplay : public QObject
{
    Q_OBJECT

    QDateTime now;
    void advance(int seconds) { now = now.addSecs(seconds); }
    QString at(int seconds) const
    {
        return Workstation::time(DayNumber::fromDateTime(
            QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30)).addSecs(seconds)));
    }

private slots:
    void init()
    {
        now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
        Clock::setSource([this] { return now; });
    }
    void cleanup() { Clock::resetSource(); }

    void refusedRegistrationsWaitAndAreWrittenInOrder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("exclusive lock of another process") << "lock";
        QTest::newRow("database folder moved away") << "away";
        QTest::newRow("database folder without write permission") << "readonly";
    }
    void refusedRegistrationsWaitAndAreWrittenInOrder()
    {
        QFETCH(QString, fault);
        Workstation station;
        const int lift1 = station.addLift("123456789", "4711");
        const int lift2 = station.addLift("987654321", "4712");
        Registration r(station);
        const double smsTime = DayNumber::now() - 0.25;

        DatabaseRefusal refusing(station, fault);
        QList<Outcome> outcomes;
        outcomes << r.calls.RegisterCall("+420123456789", "4711", 7, 0, {}, 0, "Deska1").outcome;
        advance(10);
        outcomes << r.calls.RegisterSms("00420987654321", 8, 2, "PORUCHA DVERI", smsTime, "GSM1")
                        .outcome;
        advance(10);
        outcomes << r.calls.RegisterRingingCall("987654321", 8, "GSM1").outcome;
        outcomes << r.calls.RegisterCall("", "4712", 7, 1, {}, 0, "Deska2").outcome;
        QCOMPARE(outcomes, QList<Outcome>(4, Outcome::Journaled));

        // Kept on the disk, in order, each with its time of receipt; the operator heard each.
        const QList<JournalEntry> kept = station.journal();
        QCOMPARE(kept, r.journal->entries());
        QCOMPARE(kept.size(), 4);
        QCOMPARE(r.alerts, kept);
        QCOMPARE(Workstation::time(kept[1].casPrijmu), at(10));
        QCOMPARE(kept[2].kind, JournalEntry::Kind::RingingCall);
        QVERIFY(r.journal->TmrReplay()->isActive());
        QVERIFY(r.journal->warningText().startsWith(
            "Databáze nepřijímá zápisy. Na zápis čeká: 4 (nejstarší přijato 12.12.2026 "
            "10:15:30)."));
        QVERIFY(r.journal->warningText().contains(
            "12.12.2026 10:15:40, Chybové hlášení, CLIP: 00420987654321, SMS: PORUCHA DVERI, "
            "linka GSM1"));
        const QStringList events = r.eventsNow();
        QCOMPARE(events.filter("Databáze nepřijímá zápisy").size(), 1);
        QCOMPARE(events.filter("Uloženo do místního deníku: ").size(), 4);
        QVERIFY(r.announced.isEmpty());

        // Still refused: nothing leaves the journal.
        QVERIFY(!r.journal->Replay());
        QCOMPARE(station.journal(), kept);

        advance(30);
        refusing.end();
        QVERIFY(r.journal->Replay());
        const QString l1 = QString::number(lift1), l2 = QString::number(lift2);
        QCOMPARE(station.rows("SELECT IdModem, IdMobil, CasPrijmu, PrijatyKod FROM Volani ORDER "
                              "BY IdVolani"),
                 QStringList({"7|" + l1 + "|" + at(0) + "|CLIP: 123456789, SNo: 4711",
                              "8|" + l2 + "|" + at(20) + "|-"}));
        QCOMPARE(station.rows("SELECT IdModem, IdMobil, CasPrijmu, Poznamka FROM Services"),
                 // Found by its serial alone, the text keeps only the (empty) CLIP part.
                 QStringList({"7|" + l2 + "|" + at(20) + "|-"}));
        QCOMPARE(station.rows("SELECT IdModem, IdMobil, CasPrijmu, Poznamka, SmsText, CasSMS "
                              "FROM Errors"),
                 // Found by the caller alone, the text keeps only the (empty) serial part.
                 QStringList({"8|" + l2 + "|" + at(10) + "|-|PORUCHA DVERI|" +
                              Workstation::time(smsTime)}));
        QStringList replayed;
        for (const JournalEntry& entry : kept)
            replayed << entry.id + "|" + entry.table();
        QCOMPARE(station.rows("SELECT EntryId, TableName FROM JournalReplays ORDER BY rowid"),
                 replayed);
        QCOMPARE(r.announced, QStringList({"Volani/1", "Errors/1", "Volani/2", "Services/1"}));
        QVERIFY(!QFile::exists(station.journalPath()));
        QVERIFY(r.journal->warningText().isEmpty());
        QVERIFY(!r.journal->TmrReplay()->isActive());
        QCOMPARE(r.eventsNow().filter("Záznam z místního deníku zapsán do databáze").size(), 4);
        QCOMPARE(station.rows("SELECT count(*) FROM Udalosti WHERE Udalost = 'Místní deník je "
                              "prázdný, všechny záznamy jsou v databázi.'"),
                 QStringList{"1"});
    }

    // Registrations queued together (a burst read in one input tick, an SMS listing) are one
    // transaction: committed in the order they came, each with its own time of receipt, text
    // and journal id; refused by a locked database, they go to the journal whole, in that
    // order, and are replayed so, together with the event rows of the replay.
    void batchIsCommittedOrJournaledWholeInOrder()
    {
        Workstation station;
        const int lift1 = station.addLift("123456789", "4711");
        const int lift2 = station.addLift("987654321", "4712");
        Registration r(station);
        r.calls.setEventLog(&r.eventLog);
        const QString l1 = QString::number(lift1), l2 = QString::number(lift2);
        const auto queueBurst = [&] {
            QStringList ids;
            ids << r.calls.QueueCall("+420123456789", "4711", 7, 0, "Deska1");
            advance(1);
            ids << r.calls.QueueCall("", "4712", 9, 1, "Deska2");
            advance(1);
            ids << r.calls.QueueSms("00420987654321", 8, 2, "PORUCHA", 0, "GSM1");
            advance(1);
            ids << r.calls.QueueCall("+420555555555", "", 9, 0, "Deska2");
            return ids;
        };
        const auto outcomesOf = [](const QList<RegisteredRecord>& records) {
            QList<Outcome> outcomes;
            QStringList ids;
            for (const RegisteredRecord& record : records) {
                outcomes << record.outcome;
                ids << record.entryId;
            }
            return std::make_pair(outcomes, ids);
        };
        const QStringList rowsQuery{
            "SELECT 'V' || IdVolani, IdModem, IdMobil, CasPrijmu, PrijatyKod FROM Volani",
            "SELECT 'S' || Id, IdModem, IdMobil, CasPrijmu, Poznamka FROM Services",
            "SELECT 'E' || Id, IdModem, IdMobil, CasPrijmu, SmsText FROM Errors"};
        const QString allRows = rowsQuery.join(" UNION ALL ") + " ORDER BY 4";
        // A burst received from the second at(from) on: a call, a service call (found by its
        // serial alone, so without text), an error message and a call of no known lift.
        const auto expectedRows = [&](int from, int call, int other) {
            return QStringList{
                QStringLiteral("V%1|7|%2|%3|CLIP: 123456789, SNo: 4711")
                    .arg(call)
                    .arg(l1, at(from)),
                QStringLiteral("S%1|9|%2|%3|-").arg(other).arg(l2, at(from + 1)),
                QStringLiteral("E%1|8|%2|%3|PORUCHA").arg(other).arg(l2, at(from + 2)),
                QStringLiteral("V%1|9|-1|%2|CLIP: 555555555").arg(call + 1).arg(at(from + 3))};
        };

        // The database free: all four at once, announced in order.
        const QStringList written = queueBurst();
        QVERIFY(r.calls.hasWaiting());
        const auto [writtenOutcomes, writtenIds] = outcomesOf(r.calls.CommitWaiting());
        QCOMPARE(writtenOutcomes, QList<Outcome>(4, Outcome::Written));
        QCOMPARE(writtenIds, written);
        QVERIFY(!r.calls.hasWaiting());
        QCOMPARE(station.rows(allRows), expectedRows(0, 1, 1));
        QCOMPARE(station.rows("SELECT EntryId FROM JournalReplays ORDER BY rowid"), written);
        QCOMPARE(r.announced, QStringList({"Volani/1", "Services/1", "Errors/1", "Volani/2"}));
        r.announced.clear();

        // Held by another workstation: the whole batch goes to the journal, in order.
        advance(100);
        DatabaseRefusal refusing(station, "lock");
        const QStringList kept = queueBurst();
        const auto [keptOutcomes, keptIds] = outcomesOf(r.calls.CommitWaiting());
        QCOMPARE(keptOutcomes, QList<Outcome>(4, Outcome::Journaled));
        QCOMPARE(keptIds, kept);
        QStringList journaled;
        for (const JournalEntry& entry : station.journal())
            journaled << entry.id + "|" + Workstation::time(entry.casPrijmu);
        QCOMPARE(journaled, QStringList({kept[0] + "|" + at(103), kept[1] + "|" + at(104),
                                         kept[2] + "|" + at(105), kept[3] + "|" + at(106)}));
        QCOMPARE(r.alerts.size(), 4);
        QVERIFY(r.announced.isEmpty());
        QCOMPARE(station.rows("SELECT count(*) FROM JournalReplays"), QStringList{"4"});

        refusing.end();
        QVERIFY(r.journal->Replay());
        QCOMPARE(station.rows(allRows), expectedRows(0, 1, 1) + expectedRows(103, 3, 2));
        QCOMPARE(station.rows("SELECT EntryId FROM JournalReplays ORDER BY rowid"), written + kept);
        QCOMPARE(r.announced, QStringList({"Volani/3", "Services/2", "Errors/2", "Volani/4"}));
        QVERIFY(!QFile::exists(station.journalPath()));
        // The replay's event rows went to the database with it, none lost or doubled.
        QCOMPARE(station.rows("SELECT count(*) FROM Udalosti WHERE Udalost LIKE 'Záznam z "
                              "místního deníku zapsán do databáze%'"),
                 QStringList{"4"});
        QCOMPARE(r.eventLog.waitingRows(), 0);
    }

    // While older calls wait, a new one goes behind them even when the database is back.
    void newCallFollowsTheWaitingOnes()
    {
        Workstation station;
        Registration r(station);
        auto lock = std::make_unique<DatabaseLock>(station.databasePath());
        QCOMPARE(r.calls.RegisterCall("111111111", "", 7, 0, {}, 0).outcome, Outcome::Journaled);
        lock.reset();
        advance(5);
        const RegisteredRecord live = r.calls.RegisterCall("222222222", "", 7, 0, {}, 0);
        QCOMPARE(live.outcome, Outcome::Written);
        QCOMPARE(live.key, qint64(2));
        QCOMPARE(
            station.rows("SELECT IdVolani, CasPrijmu, PrijatyKod FROM Volani ORDER BY "
                         "IdVolani"),
            QStringList({"1|" + at(0) + "|CLIP: 111111111", "2|" + at(5) + "|CLIP: 222222222"}));
        QVERIFY(r.journal->isEmpty());
    }

    // The program died after the records were committed but before the journal was trimmed:
    // the next start finds the entries again and writes nothing twice.
    void replayAfterCrashWritesNothingTwice()
    {
        Workstation station;
        Registration r(station);
        auto lock = std::make_unique<DatabaseLock>(station.databasePath());
        r.calls.RegisterCall("111111111", "4711", 7, 0, {}, 0);
        r.calls.RegisterCall("222222222", "4712", 7, 1, {}, 0);
        QFile journalFile(station.journalPath());
        QVERIFY(journalFile.open(QIODevice::ReadOnly));
        const QByteArray untrimmed = journalFile.readAll();
        journalFile.close();
        lock.reset();
        QVERIFY(r.journal->Replay());
        QVERIFY(!journalFile.exists());
        QVERIFY(journalFile.open(QIODevice::WriteOnly));
        journalFile.write(untrimmed);
        journalFile.close();
        r.announced.clear();

        r.restartJournal();
        r.journal->Start();
        QVERIFY(r.journal->isEmpty());
        QVERIFY(!journalFile.exists());
        QCOMPARE(station.rows("SELECT (SELECT count(*) FROM Volani) || '+' || (SELECT count(*) "
                              "FROM Services) || '+' || (SELECT count(*) FROM JournalReplays)"),
                 QStringList{"1+1+2"});
        // The run that committed them may have died before the others heard of them.
        QCOMPARE(r.announced, QStringList({"Volani/1", "Services/1"}));
        QCOMPARE(r.alerts.size(), 2); // when they were kept, not again at the start
        QCOMPARE(r.eventsNow().filter("Záznam z místního deníku už je v databázi").size(), 2);
    }

    // A trigger refuses one of the waiting records for good: it is set aside into the file of
    // refused records when the database is back, and the calls behind it are written.
    void refusedWaitingRecordDoesNotHoldUpTheOthers()
    {
        Workstation station;
        station.dm().ExecuteSql(QStringLiteral(
            "CREATE TRIGGER RefuseLift BEFORE INSERT ON Volani WHEN NEW.PrijatyKod LIKE "
            "'%666666666%' BEGIN SELECT RAISE(ABORT, 'lift 666 is blocked'); END"));
        Registration r(station);
        auto lock = std::make_unique<DatabaseLock>(station.databasePath());
        QCOMPARE(r.calls.RegisterCall("+420666666666", "", 7, 0, {}, 0).outcome,
                 Outcome::Journaled);
        advance(5);
        QCOMPARE(r.calls.RegisterCall("+420111111111", "", 7, 0, {}, 0).outcome,
                 Outcome::Journaled);
        const QList<JournalEntry> kept = station.journal();
        lock.reset();

        QVERIFY(r.journal->Replay());
        QCOMPARE(station.rows("SELECT CasPrijmu, PrijatyKod FROM Volani"),
                 QStringList{at(5) + "|CLIP: 111111111"});
        QVERIFY(!QFile::exists(station.journalPath()));
        const QList<JournalEntry> refused =
            JournalFile(station.journalPath() + ".refused").read().entries;
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0].id, kept[0].id);
        QVERIFY(refused[0].reason.contains("lift 666 is blocked"));
        QCOMPARE(r.alerts.size(), 3); // both when kept, the refused one again when set aside
        QVERIFY(r.journal->warningText().contains(kept[0].describe()));
        // A new start still shows it, until the operator removes the file.
        r.restartJournal();
        r.journal->Start();
        QVERIFY(r.journal->warningText().contains(kept[0].describe()));
    }

    // A journal that an earlier version kept under the one shared name is taken over at start.
    void sharedJournalOfAnEarlierVersionIsTakenOver()
    {
        Workstation station;
        Registration r(station);
        JournalEntry entry = JournalEntry::create(JournalEntry::Kind::BoardCall, DayNumber::now());
        entry.caller = QStringLiteral("+420111111111");
        entry.idModem = 7;
        const QString shared = QDir(station.home()).filePath("Journal.jsonl");
        JournalFile(shared).append(entry);
        r.journal->Start();
        QVERIFY(r.journal->isEmpty());
        QCOMPARE(station.rows("SELECT IdModem, PrijatyKod FROM Volani"),
                 QStringList{"7|CLIP: 111111111"});
        QVERIFY(!QFile::exists(shared));
        QVERIFY(!QFile::exists(station.journalPath()));
    }

    // A number that names no lift is still a call while the look-up cannot run; at the replay
    // it writes nothing, as a live ringing call would.
    void ringingCallOfUnknownNumber()
    {
        Workstation station;
        Registration r(station);
        auto lock = std::make_unique<DatabaseLock>(station.databasePath());
        QCOMPARE(r.calls.RegisterRingingCall("+420999999999", 8).outcome, Outcome::Journaled);
        QCOMPARE(r.alerts.size(), 1);
        lock.reset();
        QVERIFY(r.journal->Replay());
        QCOMPARE(station.rows("SELECT count(*) FROM Volani"), QStringList{"0"});
        QCOMPARE(r.eventsNow().filter("nepatří žádnému výtahu").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJournalReplay)
#include "tst_journalreplay.moc"
