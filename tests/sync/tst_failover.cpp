// Three dispatcher workstations (PC1-PC3 on 127.0.0.2-4, real Movexa processes, each with a
// simulated receiver board of its own) on a PostgreSQL primary with an asynchronous standby
// made by pg_basebackup -R, both named in their URL. Calls come; the standby falls behind (the
// primary's WAL sender is held) while a burst of calls is committed on the primary; the primary
// then dies (immediate stop) and the standby is promoted. Every call ends up on the new primary
// once, in the order it came, with its time of receipt, announced on all three; a call placed
// after the promotion alarms on all three. Read through the workstations' traces.

#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"

#include "BoardSimulator.h"
#include "DispatcherMessages.h"
#include "JournalFile.h"
#include "LiftGlobal.h"
#include "PostgresServer.h"
#include "ProgramPaths.h"
#include "RegistrationJournal.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <set>

#include <csignal>
#include <sys/types.h>

namespace {

const QStringList Computers = {QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")};
const QStringList Addresses = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                               QStringLiteral("127.0.0.4")};
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4");
constexpr int CallsBefore = 2; // per board, on the standby too
constexpr int Burst = 4;       // per board, committed on the primary alone
constexpr int CallsPerBoard = CallsBefore + Burst;
constexpr int WaitMs = 15000;
constexpr int FailOverMs = 30000;

QString boardOf(int station)
{
    return BoardSimulator::boardSerial(station + 1);
}

QString callerOf(int station, int k)
{
    return QStringLiteral("+42060%1%2").arg(station + 1).arg(k, 4, 10, QLatin1Char('0'));
}

QString serialOf(int station)
{
    return QStringLiteral("SN-%1").arg(station + 1);
}

std::function<bool(const TraceLine&)> newCall(qint64 key)
{
    return [key](const TraceLine& line) {
        return line.value("table") == "Volani" && line.value("new") == "1" &&
               line.number("key") == key;
    };
}

} // namespace

class TestFailOver : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    std::unique_ptr<PostgresServer> primary;
    std::unique_ptr<PostgresServer> standby;
    std::vector<std::unique_ptr<BoardSimulator>> boards;
    std::map<QString, std::unique_ptr<DispatcherProcess>> workstations;
    QList<int> lines; // IdModem of each workstation's board

    DispatcherProcess& pc(int station) { return *workstations.at(Computers[station]); }

    static QStringList rows(const PostgresServer& server, const QString& sql)
    {
        return server.rows(QStringLiteral("movexa"), sql);
    }

    // Each board's calls as the server holds them, in the order of their keys: its line, the
    // time of receipt and the identification text.
    static std::map<int, QStringList> callsByLine(const PostgresServer& server)
    {
        std::map<int, QStringList> calls;
        for (const QString& row :
             rows(server, "SELECT IdModem, CasPrijmu, PrijatyKod FROM Volani ORDER BY IdVolani"))
            calls[row.section(u'|', 0, 0).toInt()] << row;
        return calls;
    }

    static QList<qint64> keys(const PostgresServer& server)
    {
        QList<qint64> list;
        for (const QString& key : rows(server, "SELECT IdVolani FROM Volani ORDER BY IdVolani"))
            list << key.toLongLong();
        return list;
    }

    int committedKept(int station) const
    {
        return int(JournalFile(root.filePath(Computers[station] + "/data/" +
                                             RegistrationJournal::fileName(Computers[station]) +
                                             ".committed"))
                       .read()
                       .entries.size());
    }

    void prepareDatabase()
    {
        qputenv("MOVEXA_COMPUTERNAME", "SETUP");
        LiftGlobal::InitProgramState();
        LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
        ProgramPaths::init({QStringLiteral("--home"), root.filePath("setup"),
                            QStringLiteral("--database"), primary->url("movexa")});
        TDmMain dm;
        dm.OpenDatabase();
        for (int i = 0; i < Computers.size(); ++i) {
            dm.ExecuteSql("INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, "
                          "DeviceName, LengthRinging, Baud, DataBits, StopBits, Parity, "
                          "DstComputer) VALUES (?, ?, 0, 0, ?, 6, 9600, 8, 1, 0, '')",
                          {QStringLiteral("Halvox ") + boardOf(i), Computers[i], boardOf(i)});
            lines << dm.SelectValue("SELECT max(IdModem) FROM Modemy").toInt();
        }
    }

    void startWorkstations()
    {
        const QString url = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3,127.0.0.1:%4/movexa")
                                .arg(primary->user(), primary->password())
                                .arg(primary->port())
                                .arg(standby->port());
        const quint16 port = FreeUdpPort();
        for (int i = 0; i < Computers.size(); ++i) {
            QProcessEnvironment env =
                WorkstationEnvironment(root.path(), Computers[i], Addresses[i], url, Hosts, port);
            env.insert("MOVEXA_USB", "sim");
            env.insert("MOVEXA_USB_SIM", boards[i]->serverName());
            auto process = std::make_unique<DispatcherProcess>(Computers[i], env);
            process->start(QStringLiteral(MOVEXA_EXE));
            QVERIFY2(process->waitFor(
                         "started",
                         [](const TraceLine& line) { return line.value("listening") == "1"; },
                         WaitMs),
                     qPrintable(Computers[i]));
            workstations.emplace(Computers[i], std::move(process));
        }
        for (int i = 0; i < Computers.size(); ++i)
            QTRY_VERIFY_WITH_TIMEOUT(
                boards[i]->isOpen(boardOf(i)) &&
                    boards[i]->commandLog(boardOf(i)).contains(QStringLiteral("AT@MOD?")),
                WaitMs);
        // The boards' answers to the last set-up commands.
        QTest::qWait(300);
    }

    // Calls first to last of every board, one after the other on each board, the boards
    // interleaved; each one waits until its workstation committed and kept the one before.
    void placeCalls(int first, int last, bool burst)
    {
        for (int k = first; k <= last; ++k) {
            for (int i = 0; i < Computers.size(); ++i)
                QVERIFY(boards[i]->placeCall(boardOf(i), callerOf(i, k), serialOf(i)));
            if (!burst) {
                for (int i = 0; i < Computers.size(); ++i)
                    QTRY_COMPARE_WITH_TIMEOUT(committedKept(i), k, WaitMs);
            }
        }
        for (int i = 0; i < Computers.size(); ++i)
            QTRY_COMPARE_WITH_TIMEOUT(committedKept(i), last, WaitMs);
    }

    // The primary's WAL sender stops: what the primary commits from now on does not reach the
    // standby, as with a standby that lags behind.
    void holdReplication()
    {
        const QStringList senders = rows(*primary, "SELECT pid FROM pg_stat_replication");
        QCOMPARE(senders.size(), 1);
        QCOMPARE(::kill(pid_t(senders.first().toInt()), SIGSTOP), 0);
    }

private slots:
    void initTestCase()
    {
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        QVERIFY(root.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(MOVEXA_EXE)), MOVEXA_EXE);
        primary = std::make_unique<PostgresServer>();
        QVERIFY2(primary->init(), qPrintable(primary->error()));
        QVERIFY2(primary->createDatabase(QStringLiteral("movexa")), qPrintable(primary->error()));
        prepareDatabase();
        standby = std::make_unique<PostgresServer>();
        QVERIFY2(standby->initStandby(*primary), qPrintable(standby->error()));
        for (int i = 0; i < Computers.size(); ++i) {
            boards.push_back(std::make_unique<BoardSimulator>());
            QVERIFY(boards.back()->listen(uniqueSocketName(QStringLiteral("boardsim"))));
            QVERIFY(boards.back()->addBoard(boardOf(i)));
        }
        startWorkstations();
    }

    void cleanupTestCase()
    {
        for (auto& [name, process] : workstations)
            QVERIFY2(process->stop(), qPrintable(name));
        workstations.clear();
        boards.clear();
        standby.reset();
        primary.reset();
    }

    void noCallLostOnFailOver()
    {
        placeCalls(1, CallsBefore, false);
        const int before = CallsBefore * int(Computers.size());
        QTRY_COMPARE_WITH_TIMEOUT(rows(*standby, "SELECT count(*) FROM Volani").value(0),
                                  QString::number(before), WaitMs);
        holdReplication();
        placeCalls(CallsBefore + 1, CallsPerBoard, true);
        const std::map<int, QStringList> committed = callsByLine(*primary);
        for (int i = 0; i < Computers.size(); ++i) {
            QCOMPARE(committed.at(lines[i]).size(), CallsPerBoard);
            for (int k = 1; k <= CallsPerBoard; ++k)
                QVERIFY(committed.at(lines[i])[k - 1].contains("CLIP: " + callerOf(i, k).right(9)));
        }

        QVERIFY2(primary->stop(QStringLiteral("immediate")), qPrintable(primary->error()));
        // What the standby has: the calls before the burst, none of it.
        const QList<qint64> survivors = keys(*standby);
        QCOMPARE(survivors.size(), before);
        std::map<QString, qsizetype> from;
        for (const QString& name : Computers)
            from[name] = workstations.at(name)->traceCount();
        QVERIFY2(standby->promote(), qPrintable(standby->error()));
        QElapsedTimer sincePromotion;
        sincePromotion.start();
        const qint64 promoted = QDateTime::currentMSecsSinceEpoch();

        // Every call once, in the order it came on its board, with its time of receipt.
        QTRY_COMPARE_WITH_TIMEOUT(rows(*standby, "SELECT count(*) FROM Volani").value(0),
                                  QString::number(CallsPerBoard * Computers.size()), FailOverMs);
        qInfo("all calls on the new primary %lld ms after the promotion", sincePromotion.elapsed());
        const std::map<int, QStringList> afterwards = callsByLine(*standby);
        for (int i = 0; i < Computers.size(); ++i)
            QCOMPARE(afterwards.at(lines[i]), committed.at(lines[i]));
        QCOMPARE(rows(*standby, "SELECT count(*), count(DISTINCT EntryId) FROM JournalReplays"),
                 QStringList{QStringLiteral("%1|%1").arg(CallsPerBoard * Computers.size())});

        // Announced on all three: the calls the standby had before, and those written again
        // after the promotion (under new keys).
        const QList<qint64> written = keys(*standby);
        for (int i = 0; i < Computers.size(); ++i) {
            for (const qint64 key : written) {
                const bool again = !survivors.contains(key);
                const std::optional<TraceLine> line =
                    pc(i).waitFor("request", newCall(key),
                                  std::max<int>(0, FailOverMs - int(sincePromotion.elapsed())),
                                  again ? from[Computers[i]] : 0);
                QVERIFY2(
                    line,
                    qPrintable(
                        QStringLiteral("%1: call %2 not announced").arg(Computers[i]).arg(key)));
                if (again)
                    QVERIFY(line->t - promoted <= FailOverMs);
            }
            // The workstation noticed the other server.
            QCOMPARE(pc(i).linesWith("Databáze je na jiném serveru"), qsizetype(1));
            QVERIFY(!QFile::exists(root.filePath(Computers[i] + "/data/" +
                                                 RegistrationJournal::fileName(Computers[i]))));
        }

        // A call after the promotion alarms on all three.
        const qint64 last = written.last();
        QVERIFY(boards[0]->placeCall(boardOf(0), callerOf(0, CallsPerBoard + 1), serialOf(0)));
        const std::optional<TraceLine> writer = pc(0).waitFor(
            "request",
            [last](const TraceLine& line) {
                return line.value("table") == "Volani" && line.value("new") == "1" &&
                       line.number("key") > last;
            },
            WaitMs);
        QVERIFY(writer);
        const qint64 key = writer->number("key");
        for (int i = 0; i < Computers.size(); ++i) {
            const std::optional<TraceLine> line = pc(i).waitFor("request", newCall(key), WaitMs);
            QVERIFY2(line, qPrintable(Computers[i]));
            QCOMPARE(line->value("page"), QStringLiteral("TaShtCall"));
            QCOMPARE(line->value("alarm"), QStringLiteral("1"));
            QCOMPARE(line->number("call"), key);
        }
        QCOMPARE(rows(*standby, "SELECT count(*) FROM Volani").value(0),
                 QString::number(CallsPerBoard * Computers.size() + 1));
    }
};

QTEST_GUILESS_MAIN(TestFailOver)
#include "tst_failover.moc"
