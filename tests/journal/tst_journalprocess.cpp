#include "fixture_workstation.h"

#include "DispatcherProcess.h"

#include "DayNumber.h"
#include "JournalFile.h"
#include "RegistrationJournal.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>

#include <optional>

namespace {

const QString Board1 = QStringLiteral("HLV0001");

// The dispatcher program itself, offscreen, on the workstation's folders and the simulated
// boards, printing its event list.
class Movexa : public DispatcherProcess
{
public:
    Movexa(const Workstation& station, const QString& usbSim,
           const QString& computer = QStringLiteral("PC1"))
        : DispatcherProcess(QStringLiteral(MOVEXA_PROGRAM),
                            {{QStringLiteral("MOVEXA_HOME"), station.home()},
                             {QStringLiteral("MOVEXA_DATABASE"), station.databasePath()},
                             {QStringLiteral("MOVEXA_USB_SIM"), usbSim},
                             {QStringLiteral("MOVEXA_COMPUTERNAME"), computer},
                             {QStringLiteral("MOVEXA_BUSY_TIMEOUT_MS"), QStringLiteral("200")}})
    {
    }
};

JournalEntry boardCall(int board, int k, double casPrijmu)
{
    JournalEntry entry = JournalEntry::create(JournalEntry::Kind::BoardCall, casPrijmu);
    entry.caller = QStringLiteral("+42060000000%1").arg(k);
    entry.serial = QStringLiteral("SN-%1").arg(k);
    entry.idModem = board;
    entry.lineName = QStringLiteral("Deska1");
    entry.reason = QStringLiteral("database is locked");
    return entry;
}

} // namespace

// The dispatcher program killed or crashed while calls waited in its journal, and started again.
class TestJournalProcess : public QObject
{
    Q_OBJECT

    std::unique_ptr<Workstation> station;
    std::unique_ptr<SimBus> bus;
    int board = 0;
    QList<int> lifts;

    // The Volani rows the entries must give: line, lift, time of receipt, identification.
    QStringList rowsOf(const QList<JournalEntry>& entries, const QList<int>& liftNumbers) const
    {
        QStringList rows;
        for (qsizetype i = 0; i < entries.size(); ++i)
            rows << QStringLiteral("%1|%2|%3|CLIP: 60000000%4, SNo: SN-%4")
                        .arg(board)
                        .arg(lifts[liftNumbers[i] - 1])
                        .arg(Workstation::time(entries[i].casPrijmu))
                        .arg(liftNumbers[i]);
        return rows;
    }

private slots:
    void init()
    {
        station = std::make_unique<Workstation>();
        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(Board1));
        board = station->addBoardLine("Deska1", Board1, 0);
        lifts.clear();
        for (int k = 1; k <= 3; ++k)
            lifts << station->addLift(QStringLiteral("60000000%1").arg(k),
                                      QStringLiteral("SN-%1").arg(k));
        station->closeDatabase();
    }
    void cleanup()
    {
        bus.reset();
        station.reset();
    }

    // Killed with three calls in the journal while another process held the database: the next
    // start writes each of them once, with its time of receipt, before any line opens.
    void killedWhileCallsWait()
    {
        QList<JournalEntry> kept;
        {
            Movexa movexa(*station, bus->name());
            QVERIFY(movexa.waitForEvent("Program spuštěn"));
            QTRY_VERIFY_WITH_TIMEOUT(
                bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")), 10000);
            DatabaseLock lock(station->databasePath());
            for (int k = 1; k <= 3; ++k) {
                QVERIFY(bus->simulator().placeCall(Board1, QStringLiteral("+42060000000%1").arg(k),
                                                   QStringLiteral("SN-%1").arg(k)));
                QTRY_COMPARE_WITH_TIMEOUT(station->journal().size(), k, 10000);
            }
            QVERIFY(movexa.waitForEvent("Uloženo do místního deníku: ", 5000));
            kept = station->journal();
            movexa.kill();
            QCOMPARE(station->journal(), kept);
        }

        Movexa again(*station, bus->name());
        QVERIFY(again.waitForEvent("Místní deník je prázdný"));
        QVERIFY(again.output().contains("Místní deník obsahuje nezapsané záznamy (3)"));
        QVERIFY(again.waitForEvent("Inicializace modemu Deska1"));
        QVERIFY(again.output().lastIndexOf("Záznam z místního deníku zapsán do databáze") <
                again.output().indexOf("Inicializace modemu Deska1"));
        QCOMPARE(station->rows("SELECT IdModem, IdMobil, CasPrijmu, PrijatyKod FROM Volani ORDER "
                               "BY IdVolani"),
                 rowsOf(kept, {1, 2, 3}));
        QStringList ids;
        for (const JournalEntry& entry : kept)
            ids << entry.id;
        QCOMPARE(station->rows("SELECT EntryId FROM JournalReplays ORDER BY RecordKey"), ids);
        QVERIFY(!QFile::exists(station->journalPath()));
        QVERIFY(again.stop());
    }

    // Killed in the middle of a burst, twice: once while the calls are committed as they come
    // (group commit, one transaction per input tick), once while a burst that waited in the
    // journal is written. After the restarts every call the dispatcher took is in the database
    // exactly once; what was still on its way from a board when it died (the board gets no
    // acknowledgement) is at most the last calls of each board, never one before a written one.
    void killedInTheMiddleOfABurst()
    {
        const QString Board2 = QStringLiteral("HLV0002");
        QVERIFY(bus->simulator().addBoard(Board2));
        station->addBoardLine("Deska2", Board2, 0);
        station->closeDatabase();
        const QStringList boards{Board1, Board2};
        const auto serial = [](int call) { return QStringLiteral("B-%1").arg(call); };
        // Places calls alternately on the two boards until told to stop or a board is gone.
        std::atomic<bool> stop{false};
        const auto burst = [&](int first, int calls) {
            return QThread::create([&, first, calls] {
                for (int call = first; call < first + calls && !stop; ++call) {
                    if (!bus->simulator().placeCall(
                            boards[call % 2],
                            QStringLiteral("+42070%1").arg(call, 7, 10, QLatin1Char('0')),
                            serial(call)))
                        return;
                }
            });
        };
        const auto written = [&] {
            QList<int> calls;
            for (const QString& text : station->rows("SELECT PrijatyKod FROM Volani"))
                calls << text.section(QStringLiteral("SNo: B-"), 1).toInt();
            return calls;
        };
        const auto waitForBoards = [&] {
            return QTest::qWaitFor(
                [&] {
                    return bus->simulator().commandLog(Board1).count(QStringLiteral("AT@MOD?")) ==
                               bus->simulator().commandLog(Board2).count(
                                   QStringLiteral("AT@MOD?")) &&
                           bus->simulator().pendingReplies(Board1) == 0 &&
                           bus->simulator().pendingReplies(Board2) == 0;
                },
                10000);
        };

        const int liveCalls = 600;
        QList<int> afterFirstKill;
        {
            Movexa movexa(*station, bus->name());
            QVERIFY(movexa.waitForEvent("Program spuštěn"));
            QTRY_VERIFY_WITH_TIMEOUT(
                bus->simulator().commandLog(Board2).contains(QStringLiteral("AT@MOD?")), 10000);
            QVERIFY(waitForBoards());
            std::unique_ptr<QThread> placer(burst(0, liveCalls));
            placer->start();
            QTRY_VERIFY_WITH_TIMEOUT(written().size() >= 100, 20000);
            movexa.kill();
            stop = true;
            placer->wait();
            afterFirstKill = written();
        }
        // Each board's calls in the database are the first ones it reported, each once.
        QVERIFY(afterFirstKill.size() >= 100);
        for (int board = 0; board < 2; ++board) {
            QList<int> ofBoard;
            for (int call : std::as_const(afterFirstKill)) {
                if (call % 2 == board)
                    ofBoard << call;
            }
            std::sort(ofBoard.begin(), ofBoard.end());
            for (qsizetype i = 0; i < ofBoard.size(); ++i)
                QCOMPARE(ofBoard[i], board + 2 * int(i));
        }

        // The next burst comes while another workstation holds the database: into the journal.
        const int journaledCalls = 300;
        stop = false;
        {
            Movexa movexa(*station, bus->name());
            QVERIFY(movexa.waitForEvent("Program spuštěn"));
            QVERIFY(waitForBoards());
            auto lock = std::make_unique<DatabaseLock>(station->databasePath());
            std::unique_ptr<QThread> placer(burst(liveCalls, journaledCalls));
            placer->start();
            placer->wait();
            QTRY_COMPARE_WITH_TIMEOUT(station->journal().size(), journaledCalls, 30000);
            lock.reset();
            // Killed as soon as the replay has begun to write.
            QTRY_VERIFY_WITH_TIMEOUT(written().size() > afterFirstKill.size(), 20000);
            movexa.kill();
        }
        Movexa again(*station, bus->name());
        QVERIFY(again.waitForEvent("Program spuštěn"));
        QTRY_COMPARE_WITH_TIMEOUT(written().size(), afterFirstKill.size() + journaledCalls, 20000);
        QList<int> expected = afterFirstKill;
        for (int call = liveCalls; call < liveCalls + journaledCalls; ++call)
            expected << call;
        QList<int> all = written();
        std::sort(expected.begin(), expected.end());
        std::sort(all.begin(), all.end());
        QCOMPARE(all, expected);
        QCOMPARE(station->rows("SELECT count(*) FROM JournalReplays"),
                 QStringList{QString::number(all.size())});
        QVERIFY(again.stop());
    }

    // A second dispatcher with the same computer name on the same data folder would share the
    // journal: it is refused with a message saying why, and the first one runs on.
    void secondDispatcherOnTheSameJournalIsRefused()
    {
        Movexa first(*station, bus->name());
        QVERIFY(first.waitForEvent("Program spuštěn"));
        Movexa second(*station, bus->name());
        QCOMPARE(second.waitForExit(), std::optional<int>(1));
        const QString journal = station->journalPath();
        QVERIFY2(second.output().contains("Místní deník " + journal +
                                          " už používá jiný spuštěný dispečink (proces "),
                 qPrintable(second.output()));
        QVERIFY(second.output().contains("jiným MOVEXA_COMPUTERNAME"));
        QVERIFY(!second.output().contains("Program spuštěn"));
        QVERIFY(first.stop());
    }

    // Two workstations on one data folder, both keeping calls while another process holds the
    // database. The second is killed; the first writes its own call and empties its journal;
    // the second's call still waits in its own journal and is written at its next start.
    void twoComputersOnOneFolderKeepTheirOwnCalls()
    {
        const QString Board2 = QStringLiteral("HLV0002");
        QVERIFY(bus->simulator().addBoard(Board2));
        station->dm().ExecuteSql(
            QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, "
                           "DeviceName, LengthRinging, Baud, DataBits, StopBits, Parity) VALUES "
                           "('Deska2', 'PC2', 0, 0, ?, 6, 9600, 8, 1, 0)"),
            {Board2});
        station->closeDatabase();
        const QString journal2 =
            QDir(station->home()).filePath(RegistrationJournal::fileName(QStringLiteral("PC2")));

        Movexa pc1(*station, bus->name());
        QVERIFY(pc1.waitForEvent("Program spuštěn"));
        {
            Movexa pc2(*station, bus->name(), QStringLiteral("PC2"));
            QVERIFY(pc2.waitForEvent("Program spuštěn"));
            QTRY_VERIFY_WITH_TIMEOUT(
                bus->simulator().commandLog(Board1).contains(QStringLiteral("AT@MOD?")) &&
                    bus->simulator().commandLog(Board2).contains(QStringLiteral("AT@MOD?")),
                10000);
            DatabaseLock lock(station->databasePath());
            QVERIFY(bus->simulator().placeCall(Board2, QStringLiteral("+420600000002"),
                                               QStringLiteral("SN-2")));
            QVERIFY2(pc2.waitForEvent("Uloženo do místního deníku: ", 20000),
                     qPrintable(pc2.output()));
            QVERIFY(bus->simulator().placeCall(Board1, QStringLiteral("+420600000001"),
                                               QStringLiteral("SN-1")));
            QVERIFY(pc1.waitForEvent("Uloženo do místního deníku: ", 10000));
            pc2.kill();
        }
        QVERIFY(pc1.waitForEvent("Místní deník je prázdný"));
        QCOMPARE(station->rows("SELECT PrijatyKod FROM Volani"),
                 QStringList{"CLIP: 600000001, SNo: SN-1"});
        QCOMPARE(JournalFile(journal2).read().entries.size(), 1);

        Movexa again(*station, bus->name(), QStringLiteral("PC2"));
        QVERIFY(again.waitForEvent("Místní deník je prázdný"));
        QCOMPARE(station->rows("SELECT PrijatyKod FROM Volani ORDER BY IdVolani"),
                 QStringList({"CLIP: 600000001, SNo: SN-1", "CLIP: 600000002, SNo: SN-2"}));
        QVERIFY(again.stop());
        QVERIFY(pc1.stop());
    }

    // A crash in the middle of writing the journal left half a line: it is reported with what
    // can still be read of it and kept aside, and the complete entries before it are written.
    void cutOffLastLine()
    {
        const double t1 = DayNumber::fromDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0, 1)));
        const QList<JournalEntry> complete = {boardCall(board, 2, t1),
                                              boardCall(board, 1, t1 + 30.0 / 86400)};
        const QByteArray third = boardCall(board, 3, t1 + 60.0 / 86400).toJsonLine();
        const QByteArray cut = third.left(third.size() / 2);
        {
            QFile file(station->journalPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const JournalEntry& entry : complete)
                file.write(entry.toJsonLine() + '\n');
            file.write(cut);
        }

        Movexa movexa(*station, bus->name());
        QVERIFY(movexa.waitForEvent("Místní deník je prázdný"));
        const QString report =
            "Místní deník: poslední řádek je neúplný (zápis přerušen pádem programu), jeho "
            "záznam nelze zapsat. Ověřte volání: přijato 01.03.2026 08:01:01, CLIP: "
            "+420600000003. Řádek je uložen v " +
            station->journalPath() + ".damaged.";
        QVERIFY2(movexa.output().contains(report), qPrintable(movexa.output()));
        QVERIFY(station->eventFileText().contains(report));
        QCOMPARE(station->rows("SELECT count(*) FROM Udalosti WHERE Udalost LIKE 'Místní deník: "
                               "poslední řádek je neúplný%'"),
                 QStringList{"1"});
        QCOMPARE(station->rows("SELECT IdModem, IdMobil, CasPrijmu, PrijatyKod FROM Volani ORDER "
                               "BY IdVolani"),
                 rowsOf(complete, {2, 1}));
        QVERIFY(!QFile::exists(station->journalPath()));
        QFile damaged(station->journalPath() + ".damaged");
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        QCOMPARE(damaged.readAll(), cut + '\n');
        QVERIFY(movexa.stop());
    }
};

QTEST_GUILESS_MAIN(TestJournalProcess)
#include "tst_journalprocess.moc"
