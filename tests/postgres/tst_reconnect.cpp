// A dispatcher on a PostgreSQL server that goes away while calls come, and one started while
// its server is still down: the calls wait in the journal and reach the database once each, in
// order, with their times of receipt, as soon as the server is back; so do the events of that
// time. The dispatcher is the real program, offscreen, on simulated receiver boards.

#include "DispatcherProcess.h"
#include "PostgresServer.h"

#include "BoardSimulator.h"
#include "DayNumber.h"
#include "DispatcherMessages.h"
#include "JournalFile.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "RegistrationJournal.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The one simulated board; init stores the same text as the DeviceName of the Modemy row whose
// IdModem every written call must carry.
const QString Board1 = QStringLiteral("HLV0001");
// Sets how many calls each test places, how many lifts init creates (one per call) and how many
// rows verifyCallsWritten expects.
constexpr int Calls = 20;

// Pads k to two digits, so all callers have the same length; for k = 7 the suffix is "07", and
// right(9) in init and verifyCallsWritten then drops the "+420" prefix and keeps the nine digits
// stored as TelefonniCislo.
QString callerOf(int k)
{
    return QStringLiteral("+4206000000%1").arg(k, 2, 10, QLatin1Char('0'));
}

// Matched against VyrobniCislo of the lift made for the same k, and expected after "SNo:" in the
// written text.
QString serialOf(int k)
{
    return QStringLiteral("SN-%1").arg(k);
}

// Runs the dispatcher program with its home, database URL, simulated bus and computer name in the
// environment; "PC1" must match the journal file name and Modemy.ComputerName used in the test.
class Movexa : public DispatcherProcess
{
public:
    Movexa(const QString& home, const QString& database, const QString& usbSim)
        : DispatcherProcess(QStringLiteral(MOVEXA_PROGRAM),
                            {{QStringLiteral("MOVEXA_HOME"), home},
                             {QStringLiteral("MOVEXA_DATABASE"), database},
                             {QStringLiteral("MOVEXA_USB_SIM"), usbSim},
                             {QStringLiteral("MOVEXA_COMPUTERNAME"), QStringLiteral("PC1")}})
    {
    }
};

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresServer> server;
    // Made only by failOverToPromotedStandby; cleanup resets it before the primary.
    std::unique_ptr<PostgresServer> standby;
    // Starts as the primary in init; switched to the standby once it is promoted, so later rows()
    // calls and verifyCallsWritten query the server that took the writes.
    PostgresServer* current = nullptr; // the server rows() reads
    // The dispatcher's home: the registration journal, its ".events" file, LocalCopy.json and
    // Events.txt are looked for here.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<SimBus> bus;
    QString url;
    // IdModem of the row init inserts; each Volani row must name it.
    int board = 0;
    // IdMobil of each lift, at index k - 1 for caller k.
    QList<int> lifts;

    // The rows of a query on the server rows() reads now, columns joined by '|'.
    QStringList rows(const QString& sql) const
    {
        return current->rows(QStringLiteral("movexa"), sql);
    }

    // Reads the journal file for "PC1" under home; the entries are the calls not yet stored, so
    // the list is empty once all are in the database.
    QList<JournalEntry> journal() const
    {
        return JournalFile(home->filePath(RegistrationJournal::fileName(QStringLiteral("PC1"))))
            .read()
            .entries;
    }

    // Called while the database is unreachable, so the calls can only go to the journal.
    void placeCalls()
    {
        // Each call must be in the journal (size k, up to 15 s) before the next is placed, which
        // fixes the journal order to the order of k that verifyCallsWritten checks.
        for (int k = 1; k <= Calls; ++k) {
            QVERIFY(bus->simulator().placeCall(Board1, callerOf(k), serialOf(k)));
            QTRY_COMPARE_WITH_TIMEOUT(journal().size(), k, 15000);
        }
    }

    // Every call once, in the order they came, with the time it was received.
    void verifyCallsWritten(const QList<JournalEntry>& kept)
    {
        // The journal snapshot taken during the outage must hold every call; its casPrijmu values
        // are the expected receipt times.
        QCOMPARE(kept.size(), Calls);
        // Waits up to 30 s after the server is back for all rows to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("SELECT count(*) FROM Volani")).value(0),
                                  QString::number(Calls), 30000);
        // IdVolani order is the order of insertion, compared with the order of k.
        const QStringList written = rows(QStringLiteral(
            "SELECT IdMobil, CasPrijmu, PrijatyKod, IdModem FROM Volani ORDER BY IdVolani"));
        QStringList expected;
        // Each expected row: lift id, receipt time from the journal entry at 15 significant
        // digits, the text with the nine-digit caller and serial, and the board id.
        for (int k = 1; k <= Calls; ++k)
            expected << QStringLiteral("%1|%2|CLIP: %3, SNo: %4|%5")
                            .arg(lifts[k - 1])
                            .arg(QString::number(kept[k - 1].casPrijmu, 'g', 15))
                            .arg(callerOf(k).right(9), serialOf(k))
                            .arg(board);
        // CasPrijmu comes back from the server as text; it is parsed and reprinted with 15
        // significant digits like the journal value, so equal day numbers in different text forms
        // compare equal.
        QStringList writtenRounded;
        for (const QString& row : written) {
            QStringList cells = row.split(QLatin1Char('|'));
            // The second cell is CasPrijmu, as in the SELECT above.
            cells[1] = QString::number(cells[1].toDouble(), 'g', 15);
            writtenRounded << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(writtenRounded, expected);
        // The entries must leave the journal after they are stored; otherwise the next run would
        // find them again.
        QTRY_VERIFY_WITH_TIMEOUT(journal().isEmpty(), 10000);
    }

private slots:
    // Runs before each test: a fresh server, database, home and bus, so no test sees another's
    // rows or journal.
    void init()
    {
        // Without server binaries every test is skipped rather than failed.
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        server = std::make_unique<PostgresServer>();
        current = server.get();
        QVERIFY2(server->init(), qPrintable(server->error()));
        QVERIFY2(server->createDatabase(QStringLiteral("movexa")), qPrintable(server->error()));
        url = server->url(QStringLiteral("movexa"));
        home = std::make_unique<QTemporaryDir>();
        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(Board1));

        // The in-process data module uses the same computer name as the child dispatcher.
        qputenv("MOVEXA_COMPUTERNAME", "PC1");
        // The in-process program state, messages and paths are prepared before TDmMain so it opens
        // the test database; OpenDatabase gives it the dispatcher's schema before the inserts.
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        ProgramPaths::init(
            {QStringLiteral("--home"), home->path(), QStringLiteral("--database"), url});
        TDmMain dm;
        dm.OpenDatabase();
        // Links Board1 (bound as DeviceName) to computer PC1, so the dispatcher attributes the
        // board's calls to this row.
        dm.ExecuteSql(QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, "
                                     "TypeCall, DeviceName, LengthRinging, Baud, DataBits, "
                                     "StopBits, Parity) VALUES ('Deska1', 'PC1', 0, 0, ?, 6, "
                                     "9600, 8, 1, 0)"),
                      {Board1});
        // The database is fresh, so max(IdModem) is the row just inserted; the same holds for
        // max(IdMobil) below.
        board = dm.SelectValue(QStringLiteral("SELECT max(IdModem) FROM Modemy")).toInt();
        lifts.clear();
        // One lift per caller, with the number stored as nine digits so registration can match
        // each call to its lift.
        for (int k = 1; k <= Calls; ++k) {
            dm.ExecuteSql(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec) "
                                         "VALUES (?, ?, 'Brno')"),
                          {callerOf(k).right(9), serialOf(k)});
            lifts << dm.SelectValue(QStringLiteral("SELECT max(IdMobil) FROM Mobily")).toInt();
        }
    }

    // Each test's Movexa is a local of the test function and is destroyed before cleanup runs.
    void cleanup()
    {
        bus.reset();
        standby.reset();
        server.reset();
        home.reset();
    }

    void serverGoesAwayWhileCallsCome()
    {
        Movexa movexa(home->path(), url, bus->name());
        // The start event comes before any board traffic; the command below then shows the board
        // is being polled before the outage begins.
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
        // Taken before the stop so the outage event's time falls inside the checked window.
        const double outageStart = DayNumber::now();
        QVERIFY2(server->stop(), qPrintable(server->error()));
        placeCalls();
        // The dispatcher must have noticed the outage while the calls came.
        QVERIFY(movexa.output().contains(QStringLiteral("Spojení s databází přerušeno")));
        // Snapshot before the restart, while every call is still waiting.
        const QList<JournalEntry> kept = journal();
        // Taken before the start, closing the window for the outage event.
        const double outageEnd = DayNumber::now();
        QVERIFY2(server->start(), qPrintable(server->error()));
        verifyCallsWritten(kept);
        QVERIFY(movexa.waitForEvent(QStringLiteral("Spojení s databází obnoveno.")));
        // The event of the outage is stored with its own time.
        QTRY_COMPARE_WITH_TIMEOUT(
            rows(QStringLiteral("SELECT count(*) FROM Udalosti WHERE Udalost LIKE 'Spojení s "
                                "databází přerušeno%' AND Cas BETWEEN %1 AND %2")
                     .arg(outageStart, 0, 'f', 10)
                     .arg(outageEnd, 0, 'f', 10))
                .value(0),
            QStringLiteral("1"), 10000);
        // Reconnecting must not end the program.
        QVERIFY(movexa.isRunning());
    }

    // A URL naming a standby first and the primary second: the dispatcher works on the primary
    // (the one taking writes). The primary dies; the calls of the outage wait in the journal
    // while only the read-only standby answers, and reach it once it is promoted.
    void failOverToPromotedStandby()
    {
        // The standby replicates the primary and answers only reads until promoted.
        standby = std::make_unique<PostgresServer>();
        QVERIFY2(standby->initStandby(*server), qPrintable(standby->error()));
        // Lists the standby first and the primary second, with the server's user and password in
        // the URL; the password is later checked to stay out of the console output.
        const QString both = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3,127.0.0.1:%4/movexa")
                                 .arg(server->user(), server->password())
                                 .arg(standby->port())
                                 .arg(server->port());
        Movexa movexa(home->path(), both, bus->name());
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
        // The start event reaching the database shows the dispatcher chose the writable primary,
        // not the standby listed first.
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("SELECT count(*) FROM Udalosti WHERE "
                                                      "Udalost = 'Program spuštěn'"))
                                      .value(0),
                                  QStringLiteral("1"), 10000);
        // An immediate stop cuts the primary off without a clean shutdown.
        QVERIFY2(server->stop(QStringLiteral("immediate")), qPrintable(server->error()));
        placeCalls();
        QVERIFY(movexa.output().contains(QStringLiteral("Spojení s databází přerušeno")));
        const QList<JournalEntry> kept = journal();
        // After promotion the standby takes writes, and the waiting calls go there.
        QVERIFY2(standby->promote(), qPrintable(standby->error()));
        // From here rows() reads the promoted standby, where the calls are expected.
        current = standby.get();
        verifyCallsWritten(kept);
        QVERIFY(movexa.waitForEvent(QStringLiteral("Spojení s databází obnoveno.")));
        // The password from the URL must not appear in the dispatcher's console output.
        QVERIFY(!movexa.output().contains(server->password()));
    }

    void startedWhileServerIsDown()
    {
        // One run with the server up leaves the local copy of this computer's lines.
        {
            // The scope ends this run before the server stops; its AT@MOD? stays in the
            // simulator's command log.
            Movexa first(home->path(), url, bus->name());
            QVERIFY(first.waitForEvent(QStringLiteral("Program spuštěn")));
            QTRY_VERIFY_WITH_TIMEOUT(
                bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
        }
        // The second run starts with no database, only the files the first run left in home.
        QVERIFY2(server->stop(), qPrintable(server->error()));
        Movexa movexa(home->path(), url, bus->name());
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        // Starting without a database must not end the program.
        QVERIFY(movexa.isRunning());
        // Two AT@MOD? entries mean the second run polls the board too, from the local copy, before
        // any call is placed.
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->simulator().commandLog(Board1).count(QStringLiteral("AT@MOD?")) >= 2, 10000);
        placeCalls();
        const QList<JournalEntry> kept = journal();
        QVERIFY2(server->start(), qPrintable(server->error()));
        verifyCallsWritten(kept);
        QVERIFY(movexa.waitForEvent(QStringLiteral("Spojení s databází obnoveno.")));
        // Both start events are stored: the second run's waited until the server was back.
        QVERIFY(rows(QStringLiteral("SELECT count(*) FROM Udalosti WHERE Udalost = 'Program "
                                    "spuštěn'"))
                    .value(0)
                    .toInt() == 2);
    }

    // Killed during an outage: the events of that time waited on disk beside the journal and
    // are stored once each by the next run, with their own times.
    void eventsOfAnOutageSurviveAKill()
    {
        // The waiting events are kept in a file named after the journal plus ".events".
        const QString waitingFile = home->filePath(
            RegistrationJournal::fileName(QStringLiteral("PC1")) + QStringLiteral(".events"));
        double outageStart = 0;
        {
            Movexa movexa(home->path(), url, bus->name());
            QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
            QTRY_VERIFY_WITH_TIMEOUT(
                bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
            // A short pause before the outage window opens.
            QTest::qWait(500);
            outageStart = DayNumber::now();
            QVERIFY2(server->stop(), qPrintable(server->error()));
            // One call during the outage, so the kill happens with an entry in the journal.
            QVERIFY(bus->simulator().placeCall(Board1, callerOf(1), serialOf(1)));
            QVERIFY(movexa.waitForEvent(QStringLiteral("Spojení s databází přerušeno")));
            QTRY_COMPARE_WITH_TIMEOUT(journal().size(), 1, 15000);
            // Killed, not stopped, so only what is already on disk survives.
            movexa.kill();
        }
        QFile file(waitingFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line per waiting event; at least the outage event must be there.
        const int kept = file.readAll().count('\n');
        file.close();
        QVERIFY2(kept >= 1, qPrintable(QString::number(kept)));
        // Taken after the kill and before the restart, so all outage events fall before it.
        const double outageEnd = DayNumber::now();
        QVERIFY2(server->start(), qPrintable(server->error()));
        // The next run must find the waiting events and store them.
        Movexa movexa(home->path(), url, bus->name());
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        const QString during = QStringLiteral("Cas BETWEEN %1 AND %2")
                                   .arg(outageStart, 0, 'f', 10)
                                   .arg(outageEnd, 0, 'f', 10);
        // The file is removed once its events are stored.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(waitingFile), 10000);
        // Every event in the outage window comes from the file, once each: the count equals its
        // lines.
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM Udalosti WHERE ") + during + QString())
                     .value(0)
                     .toInt(),
                 kept);
        // Among them, the outage event appears exactly once.
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM Udalosti WHERE ") + during +
                      QStringLiteral(" AND Udalost LIKE 'Spojení s databází přerušeno%'"))
                     .value(0),
                 QStringLiteral("1"));
    }

    // A password in the URL appears nowhere: not on the console, in the event list or in
    // Events.txt, while the dispatcher tries a host that does not exist.
    void passwordIsNeverShown()
    {
        const QString password = QStringLiteral("Tajne-7731");
        // A local copy with no lines that sets LOGGINGTOFILE is written before start; with it, the
        // test expects Events.txt in home.
        QFile copy(home->filePath(QStringLiteral("LocalCopy.json")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(R"({"lines": [], "settings": {"LOGGINGTOFILE": "TRUE"}})");
        copy.close();
        // A host under ".invalid" never resolves, so the connection keeps failing while the
        // password sits in the URL.
        Movexa movexa(home->path(),
                      QStringLiteral("postgresql://movexa:%1@nosuchhost.invalid:5432/movexa?"
                                     "sslmode=prefer")
                          .arg(password),
                      bus->name());
        QVERIFY(movexa.waitForEvent(QStringLiteral("Program spuštěn")));
        QVERIFY(movexa.waitForEvent(QStringLiteral("Spojení s databází přerušeno")));
        QVERIFY(movexa.isRunning());
        QFile events(home->filePath(QStringLiteral("Events.txt")));
        QVERIFY(events.open(QIODevice::ReadOnly));
        const QString eventText = QString::fromUtf8(events.readAll());
        // The host name in Events.txt shows the failed connection was logged there, so the absence
        // of the password checked next is meaningful.
        QVERIFY(eventText.contains(QStringLiteral("nosuchhost.invalid")));
        QVERIFY(!eventText.contains(password));
        QVERIFY(!movexa.output().contains(password));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
