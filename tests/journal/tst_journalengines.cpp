/*
 * Runs registration against SQLite and, when server binaries are found, against a PostgreSQL
 * server started once for the test case. A Station puts a data module, an event log, a
 * CallRegistration and its RegistrationJournal on one database, and collects string packets as
 * events, new-record refreshes as "table/key" announcements, and the journal's alerts and errors
 * for the tests to compare. Each test gets a fresh temporary home, and the server's public schema
 * is dropped and recreated so tables, triggers and functions start empty. The data-driven tests
 * get one row per engine; the lost-commit test needs the server and a CommitCutter relay in front
 * of it.
 */
#include "fixture_commitcutter.h"

#include "PostgresServer.h"

#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "JournalFile.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "RegistrationJournal.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QtTest>

#include <memory>

namespace {

using Outcome = RegisteredRecord::Outcome;

// The data module, the registration and its journal on one database, and what they tell.
struct Station
{
    // Declared first so it is built before, and destroyed after, the event log and registration
    // that are given it by reference; members are destroyed in reverse order: journal, calls,
    // eventLog, dm.
    TDmMain dm;
    std::unique_ptr<EventLog> eventLog;
    std::unique_ptr<CallRegistration> calls;
    std::unique_ptr<RegistrationJournal> journal;
    QObject receiver;
    QStringList events, errors, announced;
    QList<JournalEntry> alerts;

    // The paths are set from the --home and --database options before the database is opened, and
    // the journal file lives in that same home.
    Station(const QString& home, const QString& database)
    {
        ProgramPaths::init(
            {QStringLiteral("--home"), home, QStringLiteral("--database"), database});
        dm.OpenDatabase();
        eventLog = std::make_unique<EventLog>(dm);
        eventLog->setEventFilePath(home + QStringLiteral("/Events.txt"));
        calls = std::make_unique<CallRegistration>(dm);
        journal = std::make_unique<RegistrationJournal>(
            home + QLatin1Char('/') + RegistrationJournal::fileName(QStringLiteral("PC1")),
            *eventLog);
        // Records that cannot be written go to this journal. The destructor detaches it before the
        // members are destroyed, because the journal is destroyed before calls.
        calls->setJournal(journal.get());
        // The packet receiver is global and the lambda captures this, so the destructor resets it
        // to null before any later packet can reach a destroyed Station.
        SetStringPacketReceiver(
            &receiver, [this](std::unique_ptr<TStringPacket> packet) { events << packet->text; });
        // receiver is the context object, so these connections end when the Station goes. Only
        // refreshes of new records count, e.g. table "Volani" with key 1 gives "Volani/1".
        QObject::connect(
            &dm, &TDmMain::refreshRequested, &receiver,
            [this](const QString&, const QString& table, bool isNew, const QVariant& key) {
                if (isNew)
                    announced << table + QLatin1Char('/') + key.toString();
            });
        QObject::connect(journal.get(), &RegistrationJournal::alertRequested, &receiver,
                         [this](const JournalEntry& entry) { alerts << entry; });
        QObject::connect(journal.get(), &RegistrationJournal::errorReported, &receiver,
                         [this](const QString& text) { errors << text; });
    }
    ~Station()
    {
        // Runs in the destructor body, so it happens before any member is destroyed.
        SetStringPacketReceiver(nullptr, {});
        calls->setJournal(nullptr);
    }

    QVariant value(const QString& sql) { return dm.SelectValue(sql); }
    // Packets may still be posted and not yet delivered, so they are sent before the list is read.
    QStringList eventsNow()
    {
        QCoreApplication::sendPostedEvents();
        return events;
    }
};

} // namespace

// Registration on both engines: texts cut to their columns, a record the database refuses for
// good set aside while the calls behind it go on, and a commit whose answer was lost written once.
class TestJournalEngines : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresServer> server;
    QString postgresMissing; // why the PostgreSQL rows skip; empty when the server runs
    std::unique_ptr<QTemporaryDir> home;

    // SQLite gets a file in the temporary home. PostgreSQL gets the server's url for the database
    // created in initTestCase. When the server could not be prepared, the row is reported as
    // skipped with postgresMissing as the reason.
    QString database(const QString& engine)
    {
        if (engine == QLatin1String("sqlite"))
            return home->filePath(QStringLiteral("Movexa.db"));
        if (!postgresMissing.isEmpty())
            QTest::qSkip(qPrintable(postgresMissing), __FILE__, __LINE__);
        return server->url(QStringLiteral("movexa"));
    }

    // A shared _data body gives every engine test the two rows.
    void engines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "postgresql";
    }

private slots:
    // The server object is created even without binaries, so cleanupTestCase can always reset it.
    // postgresMissing stays empty only when the binaries exist and both init and database creation
    // succeed.
    void initTestCase()
    {
        qputenv("MOVEXA_COMPUTERNAME", "PC1");
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        server = std::make_unique<PostgresServer>();
        if (PostgresServer::binaries().isEmpty())
            postgresMissing = QStringLiteral("no PostgreSQL server binaries");
        else if (!server->init() || !server->createDatabase(QStringLiteral("movexa")))
            postgresMissing = server->error();
    }
    // reset deletes the previous home with its files. Dropping the schema with CASCADE also
    // removes the refuse_lift function and its trigger, so the next PostgreSQL row can create them
    // again.
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        if (postgresMissing.isEmpty())
            QVERIFY2(
                server->psql(QStringLiteral("movexa"),
                             QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public")),
                qPrintable(server->error()));
    }
    void cleanupTestCase() { server.reset(); }

    // A receiver board's line longer than its column: the record is written with the text cut
    // and the event list keeps it whole; the next call is not held up.
    void longLineIsWrittenCut_data() { engines(); }
    void longLineIsWrittenCut()
    {
        QFETCH(QString, engine);
        const QString location = database(engine);
        Station s(home->path(), location);
        s.dm.ExecuteSql(
            QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo) VALUES (?, ?)"),
            {QStringLiteral("123456789"), QStringLiteral("4711")});
        // "SNo: " plus 300 letters is 305 characters. The 255-character column keeps the first
        // 255, which is the value checked below.
        const QString serial = QStringLiteral("A").repeated(300);
        const RegisteredRecord record = s.calls->RegisterCall("+420123456789", serial, 3, 0, {}, 0);
        QCOMPARE(record.outcome, Outcome::Written);
        // Found by its caller alone, the text keeps the serial part.
        const QString whole = QStringLiteral("SNo: ") + serial;
        QCOMPARE(s.value(QStringLiteral("SELECT PrijatyKod FROM Volani")).toString(),
                 whole.left(255));
        QVERIFY(s.eventsNow().contains("Text delší než sloupec Volani.PrijatyKod (255 znaků) je "
                                       "zapsán zkrácený, celý zní: " +
                                       whole));
        // 400 copies of a two-byte UTF-8 letter are stored as 255 letters, so the cut counts
        // characters, not bytes.
        const RegisteredRecord sms =
            s.calls->RegisterSms("+420123456789", 3, 2, QStringLiteral("č").repeated(400), 0, {});
        QCOMPARE(sms.outcome, Outcome::Written);
        QCOMPARE(s.value(QStringLiteral("SELECT SmsText FROM Errors")).toString(),
                 QStringLiteral("č").repeated(255));
        // A text cut to fit still counts as written: nothing waits in the journal.
        QVERIFY(s.journal->isEmpty());
    }

    // A trigger refuses one lift's records: that call is set aside (alarmed, listed in the
    // warning with its data, kept in a file the operator is told about) and later calls go on.
    void refusedRecordIsSetAside_data() { engines(); }
    // Both triggers refuse only rows whose PrijatyKod contains 666666666, so only the first caller
    // below is refused; each engine raises its own error carrying the same message.
    void refusedRecordIsSetAside()
    {
        QFETCH(QString, engine);
        const QString location = database(engine);
        Station s(home->path(), location);
        if (engine == QLatin1String("sqlite"))
            s.dm.ExecuteSql(QStringLiteral(
                "CREATE TRIGGER RefuseLift BEFORE INSERT ON Volani WHEN NEW.PrijatyKod LIKE "
                "'%666666666%' BEGIN SELECT RAISE(ABORT, 'lift 666 is blocked'); END"));
        else
            QVERIFY(server->psql(
                QStringLiteral("movexa"),
                QStringLiteral(
                    "CREATE FUNCTION refuse_lift() RETURNS trigger AS $$ BEGIN IF NEW.PrijatyKod "
                    "LIKE '%666666666%' THEN RAISE EXCEPTION 'lift 666 is blocked'; END IF; "
                    "RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER RefuseLift BEFORE INSERT "
                    "ON Volani FOR EACH ROW EXECUTE FUNCTION refuse_lift()")));

        const RegisteredRecord refused =
            s.calls->RegisterCall("+420666666666", "SN-6", 3, 0, {}, 0, "Deska1");
        // SetAside, not Journaled: the refusal is taken as permanent, so the call is not kept for
        // a retry.
        QCOMPARE(refused.outcome, Outcome::SetAside);
        const RegisteredRecord next = s.calls->RegisterCall("+420111111111", "SN-1", 3, 0, {}, 0);
        QCOMPARE(next.outcome, Outcome::Written);
        // SelectValue takes the first row. Volani holds only the later call, so the refused one
        // was not written in any form.
        QCOMPARE(s.value(QStringLiteral("SELECT PrijatyKod FROM Volani")).toString(),
                 QStringLiteral("CLIP: 111111111, SNo: SN-1"));
        QVERIFY(s.journal->isEmpty());

        const QString refusedFile = home->filePath(QStringLiteral("Journal-PC1.jsonl.refused"));
        const QList<JournalEntry> kept = JournalFile(refusedFile).read().entries;
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].caller, QStringLiteral("+420666666666"));
        QVERIFY(kept[0].reason.contains("lift 666 is blocked"));
        // One alert and one error for the single refused call; the error names the refused file
        // and describes the call with its line.
        QCOMPARE(s.alerts.size(), 1);
        QCOMPARE(s.errors.size(), 1);
        QVERIFY(s.errors[0].contains(refusedFile));
        QVERIFY(s.errors[0].contains("CLIP: +420666666666, SNo: SN-6, linka Deska1"));
        const QString warning = s.journal->warningText();
        QVERIFY2(warning.contains("Databáze odmítla záznamy, které nepřijme nikdy: 1. Jsou uloženy "
                                  "v souboru " +
                                  refusedFile),
                 qPrintable(warning));
        QVERIFY(warning.contains(kept[0].describe() + " (" + kept[0].reason + ")"));
        // Only the written call is announced, by the key RegisterCall returned for it.
        QVERIFY(s.announced == QStringList{"Volani/" + QString::number(next.key)});
    }

    // The connection drops after the server committed a registration but before its answer
    // came: the registration waits in the journal, and once connected again its retry finds
    // the record and announces it instead of writing it a second time.
    void commitAnswerLostIsWrittenOnce()
    {
        if (!postgresMissing.isEmpty())
            QSKIP(qPrintable(postgresMissing));
        // The relay sits between the data module and the server's socket, so it can drop the
        // connection at a chosen commit.
        CommitCutter relay(server->socketFile(), server->user());
        Station s(home->path(), relay.url());
        relay.cutNextCommit();
        const RegisteredRecord record = s.calls->RegisterCall("+420123456789", "4711", 3, 0, {}, 0);
        QVERIFY(relay.hasCut());
        // The server kept the row, yet the registration only saw the lost answer, so it waits in
        // the journal with nothing announced.
        QCOMPARE(record.outcome, Outcome::Journaled);
        QCOMPARE(s.journal->count(), 1);
        QVERIFY(s.announced.isEmpty());

        s.dm.OpenDatabase(); // connected again
        // The retry finds that the entry's record already exists. The count stays 1, and the
        // JournalReplays row carries the id of the entry that was alerted when it was journaled.
        QVERIFY(s.journal->Replay());
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM Volani")).toInt(), 1);
        QCOMPARE(s.value(QStringLiteral("SELECT EntryId FROM JournalReplays")).toString(),
                 s.alerts.value(0).id);
        // The record is announced exactly once, by the retry, and the event below reports it as
        // already in the database.
        QCOMPARE(s.announced, QStringList{"Volani/1"});
        QVERIFY(
            s.eventsNow().filter("Záznam z místního deníku už je v databázi (Volani 1)").size() ==
            1);
    }
};

QTEST_GUILESS_MAIN(TestJournalEngines)
#include "tst_journalengines.moc"
