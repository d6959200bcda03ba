// Three dispatcher workstations as real Movexa processes on one machine (PC1, PC2, PC3 on
// 127.0.0.2-4, one database file, one UDP port), PC1 with two simulated receiver boards. Each
// runs with MOVEXA_TRACE=1 and the test reads what its window did from the trace. The test
// itself stands in for a foreign workstation PC9 on 127.0.0.5. The slots build on each other
// and run in order.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"

#include "BoardSimulator.h"
#include "CallRescue.h"
#include "JournalEntry.h"
#include "LiftGlobal.h"
#include "RegistrationJournal.h"
#include "SimBus.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

const QString EmergencyBoard = QStringLiteral("HLV0001");
const QString ServiceBoard = QStringLiteral("HLV0002");
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4;PC9=127.0.0.5");
const QStringList Computers = {QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")};
const QString LiftPhone = QStringLiteral("602123456");
const QString LiftSerial = QStringLiteral("SN-3456");

// The others receive a request 5 to 6 seconds after the writer; the margins are for four
// processes scheduled on a busy machine.
constexpr qint64 MinDelayMs = 4500;
constexpr qint64 MaxDelayMs = 7500;
constexpr qint64 AtOnceMs = 3000;
constexpr int WaitMs = 15000;
// RefreshPeers runs this often here instead of every 10 minutes; the clock is moved by hand.
constexpr int PeerRefreshMs = 1500;
constexpr qint64 TenMinutesMs = 10 * 60 * 1000;
constexpr qint64 TwentyMinutesMs = 20 * 60 * 1000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A request line about one record.
std::function<bool(const TraceLine&)> requestFor(const QString& table, qint64 key, bool newRecord)
{
    return [=](const TraceLine& line) {
        return line.value("table") == table && line.number("key") == key &&
               line.value("new") == (newRecord ? "1" : "0");
    };
}

// The first request line about a new record of table, whatever its key.
std::function<bool(const TraceLine&)> newRecordOf(const QString& table)
{
    return [=](const TraceLine& line) {
        return line.value("table") == table && line.value("new") == "1";
    };
}

} // namespace

class TestWorkstationSync : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    quint16 port = 0;
    QString offsetFile;
    QString elapsedOffsetFile;
    QString callSound;
    QString servisSound;
    std::unique_ptr<DispatcherFixture> database;
    std::unique_ptr<SimBus> bus;
    std::map<QString, std::unique_ptr<DispatcherProcess>> workstations;
    std::unique_ptr<Workstation> pc9;
    qint64 callForPC2 = 0;
    qint64 callForAll = 0;

    DispatcherProcess& pc(const QString& name) { return *workstations.at(name); }

    void addBoardLine(const QString& serial, int typeCall)
    {
        database->dm().ExecuteSql(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "LengthRinging, Baud, DataBits, StopBits, Parity, DstComputer) VALUES (?, 'PC1', 0, "
            "?, ?, 6, 9600, 8, 1, 0, '')",
            {QStringLiteral("Halvox ") + serial, typeCall, serial});
    }

    void setDstComputer(const QString& serial, const QString& computer)
    {
        database->dm().ExecuteSql("UPDATE Modemy SET DstComputer = ? WHERE DeviceName = ?",
                                  {computer, serial});
    }

    // Replaced whole, so that a workstation never reads it half written.
    static void writeOffset(const QString& path, qint64 ms)
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(ms));
        QVERIFY(file.commit());
    }
    // The time of day set ahead (or back, when negative) on every workstation.
    void setClockOffset(qint64 ms) { writeOffset(offsetFile, ms); }
    // Time passes: the time of day and the elapsed clock of delays move ahead together.
    void letTimePass(qint64 ms)
    {
        writeOffset(offsetFile, ms);
        writeOffset(elapsedOffsetFile, ms);
    }

    QProcessEnvironment environmentOf(const QString& name, const QString& address)
    {
        QProcessEnvironment env = WorkstationEnvironment(root.path(), name, address,
                                                         database->databasePath(), Hosts, port);
        env.insert("MOVEXA_CLOCK_OFFSET_FILE", offsetFile);
        env.insert("MOVEXA_ELAPSED_OFFSET_FILE", elapsedOffsetFile);
        env.insert("MOVEXA_PEER_REFRESH_MS", QString::number(PeerRefreshMs));
        // Only PC1 has the boards.
        SetBoardBus(env, name == QLatin1String("PC1") ? bus->name() : QString());
        return env;
    }

    // The test's own workstation PC9 on 127.0.0.5, once.
    void startPC9()
    {
        if (pc9)
            return;
        pc9 = std::make_unique<Workstation>(QStringLiteral("PC9"), port, Computers.join(u','));
        pc9->cast.setBindAddress(QHostAddress(QStringLiteral("127.0.0.5")));
        pc9->cast.setHostMap(HostResolver::ParseHostMap(Hosts));
        QVERIFY(pc9->cast.Start());
        pc9->requests.start();
    }

    std::map<QString, qsizetype> traceCounts()
    {
        std::map<QString, qsizetype> counts;
        for (const auto& [name, process] : workstations)
            counts.emplace(name, process->traceCount());
        return counts;
    }

    bool boardReady(const QString& serial)
    {
        return bus->simulator().isOpen(serial) &&
               bus->simulator().commandLog(serial).contains(QStringLiteral("AT@MOD?"));
    }

    // The request lines of the record on every workstation in names, in that order; the first
    // is the writer. Fails the test when one does not come.
    // Only lines printed after the counts in from (by workstation) count.
    std::map<QString, TraceLine> requestLines(const QStringList& names,
                                              const std::function<bool(const TraceLine&)>& which,
                                              const std::map<QString, qsizetype>& from = {})
    {
        std::map<QString, TraceLine> lines;
        for (const QString& name : names) {
            const auto start = from.find(name);
            const std::optional<TraceLine> line =
                pc(name).waitFor("request", which, WaitMs, start == from.end() ? 0 : start->second);
            if (!line)
                qWarning("%s: no request line", qPrintable(name));
            else
                lines.emplace(name, *line);
        }
        return lines;
    }

    static void verifyLaterBy(const TraceLine& line, qint64 since, const QString& name)
    {
        const qint64 delay = line.t - since;
        QVERIFY2(delay >= MinDelayMs && delay <= MaxDelayMs,
                 qPrintable(QStringLiteral("%1 received after %2 ms").arg(name).arg(delay)));
    }

    // A new record reaches the others through the request the writer sends at once: each
    // handled it before the writer sent the copy it keeps for earlier versions.
    void verifyBeforeLaterCopy(const std::map<QString, TraceLine>& lines, const QString& table,
                               qint64 key)
    {
        const std::optional<TraceLine> later = pc("PC1").waitFor(
            "later",
            [&](const TraceLine& line) {
                return line.value("table") == table && line.number("key") == key;
            },
            0);
        // Not sent yet: every line here came before it.
        if (!later)
            return;
        for (const auto& [name, line] : lines) {
            QVERIFY2(name == QLatin1String("PC1") || line.t < later->t,
                     qPrintable(name + QStringLiteral(" had the record only from the late copy")));
        }
    }

    // What a workstation shows when the record did not alert it: the settings page it started
    // on, no alarm, and the call list as before.
    static void verifyNotAlerted(const TraceLine& line, int calls, qint64 call,
                                 const QString& sound)
    {
        QCOMPARE(line.value("page"), QStringLiteral("TaShtSettings"));
        QCOMPARE(line.value("alarm"), QStringLiteral("0"));
        QCOMPARE(line.number("calls"), qint64(calls));
        QCOMPARE(line.number("call"), call);
        QCOMPARE(line.value("sound"), sound);
    }

    static void verifyCallAlerted(const TraceLine& line, qint64 key, int calls)
    {
        QCOMPARE(line.value("page"), QStringLiteral("TaShtCall"));
        QCOMPARE(line.value("alarm"), QStringLiteral("1"));
        QCOMPARE(line.number("call"), key);
        QCOMPARE(line.number("calls"), qint64(calls));
        QCOMPARE(line.number("open"), qint64(calls));
        QCOMPARE(line.value("sound"), QStringLiteral("call.wav"));
    }

    // A peers line of the workstation, from index from on, that satisfies the condition.
    std::optional<TraceLine> peersLine(const QString& name, qsizetype from,
                                       const std::function<bool(const TraceLine&)>& condition)
    {
        return pc(name).waitFor("peers", condition, WaitMs, from);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(MOVEXA_EXE)), MOVEXA_EXE);
        port = FreeUdpPort();
        offsetFile = root.filePath(QStringLiteral("clock-offset"));
        elapsedOffsetFile = root.filePath(QStringLiteral("elapsed-offset"));
        letTimePass(0);
        callSound = AlarmRows::writeWav(root.filePath(QStringLiteral("call.wav")), 200);
        servisSound = AlarmRows::writeWav(root.filePath(QStringLiteral("servis.wav")), 200);

        database = std::make_unique<DispatcherFixture>();
        AlarmRows::addLiftWithClient(*database, LiftPhone, QStringLiteral("Brno"),
                                     QStringLiteral("Výtahy Morava"));
        addBoardLine(EmergencyBoard, 0);
        addBoardLine(ServiceBoard, 1);
        for (const QString& name : Computers) {
            for (const auto& [setting, path] :
                 {std::pair{"EdtCallSound", callSound}, std::pair{"EdtServisSound", servisSound}})
                database->dm().ExecuteSql("INSERT INTO Settings (ComputerName, VariableName, "
                                          "VariableValue) VALUES (?, ?, ?)",
                                          {name, QString::fromLatin1(setting), path});
        }

        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(EmergencyBoard));
        QVERIFY(bus->simulator().addBoard(ServiceBoard));

        // One after the other, so that no two open the shared database for the first time at
        // once.
        const QStringList addresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
        for (int i = 0; i < Computers.size(); ++i) {
            const QString& name = Computers[i];
            auto process =
                std::make_unique<DispatcherProcess>(name, environmentOf(name, addresses[i]));
            process->start(QStringLiteral(MOVEXA_EXE));
            const std::optional<TraceLine> started = process->waitFor(
                "started", [](const TraceLine&) { return true; }, WaitMs);
            QVERIFY2(started, qPrintable(name));
            QCOMPARE(started->value("computer"), name);
            QCOMPARE(started->value("listening"), QStringLiteral("1"));
            workstations.emplace(name, std::move(process));
        }
        QTRY_VERIFY_WITH_TIMEOUT(boardReady(EmergencyBoard) && boardReady(ServiceBoard), WaitMs);
        // The board's answer to the last set-up command.
        QTest::qWait(300);
    }

    void cleanupTestCase()
    {
        pc9.reset();
        for (auto& [name, process] : workstations)
            QVERIFY2(process->stop(), qPrintable(name));
        workstations.clear();
        bus.reset();
        database.reset();
    }

    // Runs first, while every window still shows the settings page it started on.
    void serviceCallPlaysTheServiceSoundOnly()
    {
        const qint64 placed = nowMs();
        QVERIFY(bus->simulator().placeCall(ServiceBoard, LiftPhone, LiftSerial));
        const std::optional<TraceLine> writer =
            pc("PC1").waitFor("request", newRecordOf("Services"), WaitMs);
        QVERIFY(writer);
        const qint64 key = writer->number("key");
        QCOMPARE(database->scalar("SELECT max(Id) FROM Services").toLongLong(), key);
        QVERIFY2(writer->t - placed < AtOnceMs, "the writer is told at once");

        const auto lines = requestLines(Computers, requestFor("Services", key, true));
        QCOMPARE(lines.size(), size_t(3));
        for (const auto& [name, line] : lines) {
            QCOMPARE(line.value("sound"), QStringLiteral("servis.wav"));
            QCOMPARE(line.number("service"), key);
            QCOMPARE(line.number("services"), qint64(1));
            QCOMPARE(line.value("page"), QStringLiteral("TaShtSettings"));
            QCOMPARE(line.value("alarm"), QStringLiteral("0"));
            QCOMPARE(line.number("calls"), qint64(0));
        }
        verifyBeforeLaterCopy(lines, "Services", key);
    }

    void emergencyCallForPC2AlertsOnlyPC2()
    {
        setDstComputer(EmergencyBoard, QStringLiteral("PC2"));
        QVERIFY(bus->simulator().placeCall(EmergencyBoard, LiftPhone, LiftSerial));
        const std::optional<TraceLine> writer =
            pc("PC1").waitFor("request", newRecordOf("Volani"), WaitMs);
        QVERIFY(writer);
        callForPC2 = writer->number("key");
        QCOMPARE(database->scalar("SELECT max(IdVolani) FROM Volani").toLongLong(), callForPC2);

        const auto lines = requestLines(Computers, requestFor("Volani", callForPC2, true));
        QCOMPARE(lines.size(), size_t(3));
        // PC1 and PC3 leave their (empty) lists as they were.
        verifyNotAlerted(lines.at("PC1"), 0, 0, QStringLiteral("servis.wav"));
        verifyNotAlerted(lines.at("PC3"), 0, 0, QStringLiteral("servis.wav"));
        verifyCallAlerted(lines.at("PC2"), callForPC2, 1);
        verifyBeforeLaterCopy(lines, "Volani", callForPC2);
    }

    void emergencyCallWithoutTargetAlertsEveryone()
    {
        setDstComputer(EmergencyBoard, QString());
        const qint64 placed = nowMs();
        QVERIFY(bus->simulator().placeCall(EmergencyBoard, LiftPhone, LiftSerial));
        const std::optional<TraceLine> writer = pc("PC1").waitFor(
            "request",
            [this](const TraceLine& line) {
                return newRecordOf("Volani")(line) && line.number("key") != callForPC2;
            },
            WaitMs);
        QVERIFY(writer);
        callForAll = writer->number("key");
        QVERIFY2(writer->t - placed < AtOnceMs, "the writer is alerted at once");

        const auto lines = requestLines(Computers, requestFor("Volani", callForAll, true));
        QCOMPARE(lines.size(), size_t(3));
        // Each list now holds both calls, moved to the new one.
        for (const auto& [name, line] : lines) {
            verifyCallAlerted(line, callForAll, 2);
        }
        verifyBeforeLaterCopy(lines, "Volani", callForAll);
    }

    // An operator on PC9 takes the call the way "Převzít" does: every workstation shows it
    // taken by him within its refresh, and its alarm ends there.
    void takingEndsTheAlarmEverywhere()
    {
        startPC9();
        const int user = database->scalar("SELECT min(IdUser) FROM Users").toInt();
        const QString login =
            database->scalar("SELECT UserLogin FROM Users WHERE IdUser = ?", {user}).toString();
        LiftGlobal::CurrentUserId = user;
        LiftGlobal::LocalComputerName = QStringLiteral("PC9");
        QCOMPARE(CallRescue::Take(database->dm(), callForAll, 0), CallRescue::TakeResult::Taken);
        LiftGlobal::CurrentUserId = -1;
        const auto before = traceCounts();
        const qint64 sent = nowMs();
        pc9->requests.SendRefreshRequest({}, QStringLiteral("Volani"), false, callForAll);

        const auto lines = requestLines(Computers, requestFor("Volani", callForAll, false), before);
        QCOMPARE(lines.size(), size_t(3));
        for (const auto& [name, line] : lines) {
            QCOMPARE(line.value("taken"), login);
            QCOMPARE(line.value("alarm"), QStringLiteral("0"));
            QCOMPARE(line.value("playing"), QStringLiteral("0"));
            QCOMPARE(line.number("open"), qint64(2));
            verifyLaterBy(line, sent, name);
        }
    }

    // PC9 resolves the call the way "Vyřízeno" does: the update, then its refresh request.
    void resolvingRefreshesTheOthers()
    {
        startPC9();

        database->dm().ExecuteSql("UPDATE Volani SET CasVyrizeni = Now() WHERE IdVolani = ?",
                                  {callForAll});
        const auto before = traceCounts();
        const qint64 sent = nowMs();
        pc9->requests.SendRefreshRequest({}, QStringLiteral("Volani"), false, callForAll);

        const auto lines = requestLines(Computers, requestFor("Volani", callForAll, false), before);
        QCOMPARE(lines.size(), size_t(3));
        for (const auto& [name, line] : lines) {
            QCOMPARE(line.number("calls"), qint64(2));
            QCOMPARE(line.number("open"), qint64(1));
            verifyLaterBy(line, sent, name);
        }
        QCOMPARE(pc9->cast.droppedDatagrams(), quint64(0));
    }

    // The time of day set back 30 seconds on every workstation: the others still hear of the
    // new call at once, and the copy that follows (on the elapsed clock) is handled once.
    void clockSetBackDelaysNoAlarm()
    {
        setClockOffset(-30000);
        QTest::qWait(500); // each reads the offset every 250 ms
        QVERIFY(bus->simulator().placeCall(EmergencyBoard, LiftPhone, LiftSerial));
        const std::optional<TraceLine> writer = pc("PC1").waitFor(
            "request",
            [this](const TraceLine& line) {
                return newRecordOf("Volani")(line) && line.number("key") > callForAll;
            },
            WaitMs);
        QVERIFY(writer);
        const qint64 key = writer->number("key");
        const auto lines = requestLines(Computers, requestFor("Volani", key, true));
        QCOMPARE(lines.size(), size_t(3));
        for (const auto& [name, line] : lines) {
            QCOMPARE(line.value("page"), QStringLiteral("TaShtCall"));
            QCOMPARE(line.value("alarm"), QStringLiteral("1"));
            QCOMPARE(line.number("call"), key);
        }
        verifyBeforeLaterCopy(lines, "Volani", key);
        setClockOffset(0);
        QTest::qWait(500);
    }

    // The emergency board drops off USB for 8 seconds and comes back: PC1 opens and prepares it
    // again by itself, and the next call reaches every workstation, PC1 within 10 seconds of
    // the board's return.
    void boardBackAfterEightSeconds()
    {
        QTRY_VERIFY_WITH_TIMEOUT(boardReady(EmergencyBoard), WaitMs);
        QTest::qWait(300);
        QVERIFY(bus->simulator().unplug(EmergencyBoard));
        QTest::qWait(8000);
        QVERIFY(!bus->simulator().isOpen(EmergencyBoard));
        QVERIFY(bus->simulator().clearCommandLog(EmergencyBoard));
        const qsizetype pc1From = pc("PC1").traceCount();
        QVERIFY(bus->simulator().plug(EmergencyBoard));
        const qint64 back = nowMs();
        QTRY_VERIFY_WITH_TIMEOUT(boardReady(EmergencyBoard), 8000);
        QTest::qWait(300);
        QVERIFY(bus->simulator().placeCall(EmergencyBoard, LiftPhone, LiftSerial));
        const std::optional<TraceLine> writer =
            pc("PC1").waitFor("request", newRecordOf("Volani"), WaitMs, pc1From);
        QVERIFY(writer);
        QVERIFY2(
            writer->t - back < 10000,
            qPrintable(QStringLiteral("registered %1 ms after the return").arg(writer->t - back)));
        const auto lines =
            requestLines(Computers, requestFor("Volani", writer->number("key"), true));
        QCOMPARE(lines.size(), size_t(3));
    }

    // PC9 and PC3 stop; the others keep them, then forget them after 20 minutes of silence.
    // PC3 comes back at once as never heard from, because the database names it; PC9 does not.
    void stoppedWorkstationIsPurged()
    {
        QVERIFY(pc9);
        pc9->cast.Stop();
        QVERIFY(pc("PC3").stop());
        const auto isHeard = [](const TraceLine& line, const QString& name) {
            bool number = false;
            line.value(name).toLongLong(&number);
            return number;
        };
        const QStringList survivors = {QStringLiteral("PC1"), QStringLiteral("PC2")};
        std::map<QString, qsizetype> from;
        for (const QString& name : survivors) {
            from[name] = pc(name).traceCount();
            const auto line = peersLine(name, from[name], [](const TraceLine&) { return true; });
            QVERIFY(line);
            QVERIFY2(isHeard(*line, "PC3") && isHeard(*line, "PC9"), qPrintable(name));
        }

        letTimePass(TenMinutesMs);
        for (const QString& name : survivors) {
            const auto line = peersLine(name, from[name], [](const TraceLine& line) {
                return line.number("PC3") >= TenMinutesMs;
            });
            QVERIFY2(line, qPrintable(name));
            QVERIFY(isHeard(*line, "PC9"));
            QVERIFY(isHeard(*line, "PC1") && isHeard(*line, "PC2"));
            from[name] = pc(name).traceCount();
        }

        letTimePass(TwentyMinutesMs + 5000);
        for (const QString& name : survivors) {
            const auto line = peersLine(name, from[name], [](const TraceLine& line) {
                return !line.fields.contains("PC9");
            });
            QVERIFY2(line, qPrintable(name));
            QCOMPARE(line->value("PC3"), QStringLiteral("never"));
            for (const QString& alive : survivors) {
                QVERIFY(isHeard(*line, alive));
                QVERIFY(line->number(alive) <= TwentyMinutesMs);
            }
        }
    }

    // PC1 dies (SIGKILL) just after committing a call, before its journal entry was removed
    // and before the others heard of it. At its next start the entry is found already written:
    // it writes nothing again but announces the call, and PC2 alarms.
    void callCommittedBeforeACrashIsAnnouncedAtRestart()
    {
        pc("PC1").kill();
        const qint64 before = database->scalar("SELECT count(*) FROM Volani").toLongLong();
        JournalEntry entry = JournalEntry::create(JournalEntry::Kind::BoardCall,
                                                  database->scalar("SELECT Now()").toDouble());
        entry.caller = LiftPhone;
        entry.serial = LiftSerial;
        entry.idModem =
            database->scalar("SELECT IdModem FROM Modemy WHERE DeviceName = ?", {EmergencyBoard})
                .toInt();
        entry.lineName = QStringLiteral("Halvox ") + EmergencyBoard;
        database->dm().ExecuteSql(
            "INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, PrijatyKod) SELECT ?, IdMobil, ?, "
            "'CLIP: 602123456' FROM Mobily",
            {entry.idModem, entry.casPrijmu});
        const qint64 key = database->scalar("SELECT max(IdVolani) FROM Volani").toLongLong();
        database->dm().ExecuteSql("INSERT INTO JournalReplays (EntryId, TableName, RecordKey, "
                                  "Replayed, ComputerName) VALUES (?, 'Volani', ?, Now(), 'PC1')",
                                  {entry.id, key});
        {
            QFile journal(root.filePath("PC1/data/") + RegistrationJournal::fileName("PC1"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write(entry.toJsonLine() + '\n');
        }

        const qsizetype pc2From = pc("PC2").traceCount();
        auto again = std::make_unique<DispatcherProcess>("PC1", environmentOf("PC1", "127.0.0.2"));
        again->start(QStringLiteral(MOVEXA_EXE));
        workstations["PC1"] = std::move(again);
        const std::optional<TraceLine> line =
            pc("PC2").waitFor("request", requestFor("Volani", key, true), WaitMs, pc2From);
        QVERIFY(line);
        QCOMPARE(line->value("page"), QStringLiteral("TaShtCall"));
        QCOMPARE(line->value("alarm"), QStringLiteral("1"));
        QCOMPARE(line->number("call"), key);
        QCOMPARE(database->scalar("SELECT count(*) FROM Volani").toLongLong(), before + 1);
        QTRY_VERIFY(
            !QFile::exists(root.filePath("PC1/data/") + RegistrationJournal::fileName("PC1")));
    }
};

QTEST_MAIN(TestWorkstationSync)
#include "tst_workstationsync.moc"
