#include "fixture_faults.h"
#include "fixture_registration.h"
#include "fixture_workstation.h"

#include "Clock.h"
#include "DayNumber.h"
#include "JournalFile.h"
#include "TDmMain.h"

#include <QFile>
#include <QtTest>

// Registrations stay kept on the workstation for a while after their commit. A database that
// lacks some of them afterwards (a restored backup, a server that took over before it received
// the last commits) gets exactly those written again, in the order they came, with their times
// of receipt, and announced; nothing is written twice.
class TestCommittedKept : public QObject
{
    Q_OBJECT

    QDateTime now;
    void advance(int seconds) { now = now.addSecs(seconds); }
    static QDateTime start() { return QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30)); }
    static QString at(int seconds)
    {
        return Workstation::time(DayNumber::fromDateTime(start().addSecs(seconds)));
    }

    static QString call(Registration& r, const QString& caller, int callType = 0)
    {
        const RegisteredRecord record =
            r.calls.RegisterCall(caller, {}, 7, callType, {}, 0, QStringLiteral("Deska1"));
        return record.outcome == RegisteredRecord::Outcome::Written ? record.entryId : QString();
    }

    static QStringList callRows(const Workstation& station)
    {
        return station.rows("SELECT CasPrijmu, PrijatyKod FROM Volani ORDER BY IdVolani");
    }

    static QStringList ids(const QList<JournalEntry>& entries)
    {
        QStringList list;
        for (const JournalEntry& entry : entries)
            list << entry.id;
        return list;
    }

    // The database loses the records of these registrations, as a server without them has none.
    static void forget(Workstation& station, const QStringList& entryIds)
    {
        for (const QString& id : entryIds) {
            station.dm().ExecuteSql(
                "DELETE FROM Volani WHERE IdVolani IN (SELECT RecordKey FROM JournalReplays "
                "WHERE EntryId = ? AND TableName = 'Volani')",
                {id});
            station.dm().ExecuteSql("DELETE FROM JournalReplays WHERE EntryId = ?", {id});
        }
    }

private slots:
    void init()
    {
        now = start();
        Clock::setSource([this] { return now; });
    }
    void cleanup() { Clock::resetSource(); }

    // The dispatcher stopped, the database file replaced by its backup, the dispatcher started:
    // the calls committed after the backup are written again at start, the one before is not.
    void backupRestoredBeforeAStart()
    {
        Workstation station;
        const QString backup = station.path("backup.db");
        QStringList entryIds;
        {
            Registration r(station);
            r.journal->Start();
            entryIds << call(r, "+420111111111");
            station.dm().ExecuteSql("VACUUM INTO ?", {backup});
            advance(10);
            entryIds << call(r, "+420222222222", 1);
            advance(10);
            entryIds << call(r, "+420333333333");
            QVERIFY(!entryIds.contains(QString()));
            QCOMPARE(ids(r.journal->committedEntries()), entryIds);
            QCOMPARE(ids(JournalFile(r.journal->committedPath()).read().entries), entryIds);
        }
        station.closeDatabase();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(station.databasePath() + suffix);
        QVERIFY(QFile::copy(backup, station.databasePath()));
        QCOMPARE(station.rows("SELECT count(*) FROM Volani"), QStringList{"1"});

        advance(60);
        Registration r(station);
        r.journal->Start();
        QCOMPARE(callRows(station),
                 QStringList({at(0) + "|CLIP: 111111111", at(20) + "|CLIP: 333333333"}));
        QCOMPARE(station.rows("SELECT CasPrijmu, Poznamka FROM Services"),
                 QStringList{at(10) + "|CLIP: 222222222"});
        QCOMPARE(station.rows("SELECT EntryId FROM JournalReplays ORDER BY rowid"), entryIds);
        QCOMPARE(r.announced, QStringList({"Services/1", "Volani/2"}));
        QCOMPARE(r.eventsNow().filter("v ní chybí").size(), 2);
        QVERIFY(r.journal->isEmpty());
        QVERIFY(r.alerts.isEmpty());
        QCOMPARE(r.journal->committedEntries().size(), 3);

        // The next start finds everything written.
        r.restartJournal();
        r.journal->Start();
        QCOMPARE(station.rows("SELECT count(*) FROM Volani"), QStringList{"2"});
        QCOMPARE(station.rows("SELECT count(*) FROM JournalReplays"), QStringList{"3"});
        QCOMPARE(r.announced.size(), 2);
    }

    // The database reached again lacks the last two committed calls; a call received while it
    // refused waits in the journal. The missing ones go first, then the waiting one, each once;
    // reaching it again changes nothing.
    void reachedAgainWithoutTheLastCommits()
    {
        Workstation station;
        Registration r(station);
        r.journal->Start();
        QStringList entryIds;
        for (int k = 1; k <= 3; ++k) {
            entryIds << call(r, QStringLiteral("+42060000000%1").arg(k));
            advance(10);
        }
        forget(station, entryIds.mid(1));
        {
            DatabaseRefusal refusing(station, "lock");
            QCOMPARE(r.calls.RegisterCall("+420600000004", {}, 7, 0, {}, 0, "Deska1").outcome,
                     RegisteredRecord::Outcome::Journaled);
        }
        const qsizetype announcedBefore = r.announced.size();
        emit station.dm().connectionRestored();
        QCOMPARE(callRows(station),
                 QStringList({at(0) + "|CLIP: 600000001", at(10) + "|CLIP: 600000002",
                              at(20) + "|CLIP: 600000003", at(30) + "|CLIP: 600000004"}));
        QCOMPARE(r.announced.mid(announcedBefore),
                 QStringList({"Volani/2", "Volani/3", "Volani/4"}));
        QVERIFY(r.journal->isEmpty());
        QVERIFY(!QFile::exists(station.journalPath()));
        QCOMPARE(r.journal->committedEntries().size(), 4);

        emit station.dm().connectionRestored();
        QCOMPARE(station.rows("SELECT count(*), count(DISTINCT EntryId) FROM JournalReplays"),
                 QStringList{"4|4"});
        QCOMPARE(r.announced.size(), announcedBefore + 3);
    }

    // Kept for the kept time after the commit, then no more; the file is cut back a minute
    // after its oldest entry's time, and a kept time of 0 keeps nothing.
    void keptForTheKeptTimeOnly()
    {
        Workstation station;
        Registration r(station);
        r.journal->Start();
        QCOMPARE(r.journal->keepCommittedMinutes(), 10);
        const QString first = call(r, "+420111111111");
        advance(9 * 60);
        const QString second = call(r, "+420222222222");
        QCOMPARE(ids(r.journal->committedEntries()), QStringList({first, second}));
        advance(60 + 1);
        QCOMPARE(ids(r.journal->committedEntries()), QStringList{second});
        advance(60);
        const QString third = call(r, "+420333333333");
        QCOMPARE(ids(JournalFile(r.journal->committedPath()).read().entries),
                 QStringList({second, third}));

        // A call of the past is not written again once it is no longer kept.
        forget(station, {first, second, third});
        emit station.dm().connectionRestored();
        QCOMPARE(callRows(station), QStringList({at(9 * 60) + "|CLIP: 222222222",
                                                 at(11 * 60 + 1) + "|CLIP: 333333333"}));

        r.journal->setKeepCommittedMinutes(0);
        QVERIFY(!call(r, "+420444444444").isEmpty());
        QCOMPARE(r.journal->committedEntries().size(), 0);
        QVERIFY(!QFile::exists(r.journal->committedPath()));
    }

    // The server's identity is compared with the one of the last connection (kept beside the
    // journal, so also across a restart): a change is an event; the first one and the same
    // one are not.
    void anotherServerIsNoticed()
    {
        Workstation station;
        Registration r(station);
        QString identity = QStringLiteral("systém 7001, časová osa 1");
        const auto useServer = [&] {
            r.journal->setServer(
                [](const QStringList& all) { return QSet<QString>(all.cbegin(), all.cend()); },
                [&identity] { return identity; });
        };
        const auto changes = [&] { return r.eventsNow().filter("na jiném serveru"); };
        useServer();
        r.journal->Start();
        r.journal->ServerConnected();
        QVERIFY(changes().isEmpty());

        identity = QStringLiteral("systém 7001, časová osa 2");
        r.journal->ServerConnected();
        QCOMPARE(changes(), QStringList{"Databáze je na jiném serveru než při minulém spojení "
                                        "(systém 7001, časová osa 2; dříve systém 7001, časová "
                                        "osa 1). Registrace zapsané v posledních 10 min se "
                                        "ověřují."});
        r.restartJournal();
        useServer();
        r.journal->Start();
        QCOMPARE(changes().size(), 1);
        identity = QStringLiteral("systém 9002, časová osa 1");
        r.restartJournal();
        useServer();
        r.journal->Start();
        QCOMPARE(changes().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCommittedKept)
#include "tst_committedkept.moc"
