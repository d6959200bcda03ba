// A burst of call reports from four simulated boards through the dispatcher's receiving lines,
// on the 50 ms input timer and a real database file: every report must give exactly one row.
// In one run it prints:
// - the cost of one durable write on this disk: a bare SQLite INSERT + commit with full sync
//   in the folder of the database;
// - the burst with full sync: calls per second and the delay from the board's report (its CLIP
//   and ID lines) to the committed row;
// - a single call on the idle dispatcher: from the ID line read to the committed row, and from
//   the board's report (which also waits for the next 50 ms input tick);
// - the same burst with the disk syncs switched off (the cost of the work itself).
// Exits 1 when a call is missing or doubled.
// Run: build/bench/intake/bench_intake [calls] [--slow-sync MS]
//   --slow-sync MS makes every disk sync of SQLite take MS longer (a slow disk on a fast one).
#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "FT232.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "ReceivingLines.h"
#include "SimBus.h"
#include "SlowSyncVfs.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Boards = 4;
constexpr int BareWrites = 50;
constexpr int IdleCalls = 20;

QString boardSerial(int board)
{
    return QStringLiteral("HLV%1").arg(board + 1, 4, 10, QLatin1Char('0'));
}

QString callSerial(int call)
{
    return QStringLiteral("SN%1").arg(call);
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

// When each report left the simulated board, by its serial number.
struct Placements
{
    std::mutex lock;
    QHash<QString, Clock::time_point> sent;
    bool failed = false;
};

void placeBurst(BoardSimulator& simulator, int first, int calls, Placements& placements)
{
    for (int call = first; call < first + calls; ++call) {
        const Clock::time_point now = Clock::now();
        {
            const std::lock_guard<std::mutex> guard(placements.lock);
            placements.sent.insert(callSerial(call), now);
        }
        if (!simulator.placeCall(boardSerial(call % Boards),
                                 QStringLiteral("+420%1").arg(600000000 + call),
                                 callSerial(call))) {
            const std::lock_guard<std::mutex> guard(placements.lock);
            placements.failed = true;
        }
    }
}

// One bare durable write, as the dispatcher's database does it: write-ahead log, full sync.
double bareInsertMs(const QString& folder)
{
    std::vector<double> times;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(folder + QStringLiteral("/bare.db"));
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        query.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        for (int i = 0; i < BareWrites; ++i) {
            const Clock::time_point start = Clock::now();
            query.exec(QStringLiteral("BEGIN IMMEDIATE"));
            query.prepare(QStringLiteral("INSERT INTO t (v) VALUES (?)"));
            query.addBindValue(QStringLiteral("CLIP: 600000000, SNo: SN0"));
            query.exec();
            query.exec(QStringLiteral("COMMIT"));
            times.push_back(msBetween(start, Clock::now()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return percentile(times, 0.5);
}

struct BurstFigures
{
    double seconds = 0;
    std::vector<double> delays;
    bool complete = false;
    long syncs = 0;
};

struct IdleFigures
{
    std::vector<double> fromIdLine; // the ID line read (the input tick) to the committed row
    std::vector<double> fromReport; // the board's report to the committed row
};

// One dispatcher on a fresh database in its own folder with four boards.
class Intake
{
public:
    Intake(int lifts, bool syncsOff)
    {
        ProgramPaths::init({QStringLiteral("--home"), dir_.path()});
        dm_.emplace();
        dm_->OpenDatabase();
        QSqlDatabase db = dm_->ADOConnMain();
        if (syncsOff) {
            // Benchmark only: the cost of the work without the disk's.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        }
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec) VALUES (?, ?, 'Brno')"));
        for (int call = 0; call < lifts; ++call) {
            insert.addBindValue(QStringLiteral("420%1").arg(600000000 + call));
            insert.addBindValue(callSerial(call));
            insert.exec();
        }
        db.commit();
        for (int board = 0; board < Boards; ++board) {
            bus_.simulator().addBoard(boardSerial(board));
            dm_->ExecuteSql(
                QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, "
                               "DeviceName, LengthRinging, Baud, DataBits, StopBits, Parity) "
                               "VALUES (?, ?, 0, 0, ?, 6, 9600, 8, 1, 0)"),
                {QStringLiteral("Deska%1").arg(board + 1), LiftGlobal::LocalComputerName,
                 boardSerial(board)});
        }
        eventLog_.emplace(*dm_);
        registration_.emplace(*dm_);
        registration_->setEventLog(&*eventLog_);
        lines_.emplace(*dm_, *registration_, *eventLog_);
        QObject::connect(&*dm_, &TDmMain::refreshRequested,
                         [this](const QString&, const QString& table, bool, const QVariant& key) {
                             if (table == QLatin1String("Volani"))
                                 committed_.insert(key.toLongLong(), Clock::now());
                         });
        tmrInput_.setInterval(ReceivingLines::inputInterval);
        QObject::connect(&tmrInput_, &QTimer::timeout, &*lines_, &ReceivingLines::InputTick);
        lines_->OpenComLines();
        lines_->OpenBoards();
        tmrInput_.start();
    }

    ~Intake()
    {
        tmrInput_.stop();
        lines_.reset();
        registration_.reset();
        eventLog_.reset();
        dm_.reset();
    }

    QString folder() const { return dir_.path(); }

    bool waitUntilPrepared()
    {
        QDeadlineTimer ready(10000);
        while (!allIdle() && !ready.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return allIdle();
    }

    BurstFigures burst(int calls)
    {
        BurstFigures figures;
        Placements placements;
        const long syncsBefore = SlowSyncVfs::syncCount();
        const Clock::time_point start = Clock::now();
        QThread* placer =
            QThread::create([&] { placeBurst(bus_.simulator(), 0, calls, placements); });
        placer->start();
        QDeadlineTimer deadline(300000);
        while (committed_.size() < calls && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        placer->wait();
        delete placer;
        figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        figures.syncs = SlowSyncVfs::syncCount() - syncsBefore;
        // Anything late or doubled would come now.
        for (int tick = 0; tick < 10; ++tick) {
            lines_->InputTick();
            QCoreApplication::processEvents();
        }
        QSqlQuery rows(dm_->ADOConnMain());
        rows.exec(QStringLiteral("SELECT IdVolani, PrijatyKod FROM Volani"));
        int unmatched = 0;
        while (rows.next()) {
            const QString serial = rows.value(1).toString().section(QStringLiteral("SNo: "), 1);
            const auto sent = placements.sent.constFind(serial);
            const auto done = committed_.constFind(rows.value(0).toLongLong());
            if (sent == placements.sent.constEnd() || done == committed_.constEnd()) {
                ++unmatched;
                continue;
            }
            figures.delays.push_back(msBetween(*sent, *done));
        }
        const int written = scalar(QStringLiteral("SELECT count(*) FROM Volani"));
        const int distinct =
            scalar(QStringLiteral("SELECT count(DISTINCT PrijatyKod) FROM Volani"));
        const int identified =
            scalar(QStringLiteral("SELECT count(*) FROM Volani WHERE IdMobil > 0"));
        figures.complete = !placements.failed && written == calls && distinct == calls &&
                           identified == calls && unmatched == 0;
        if (!figures.complete)
            std::fprintf(stderr, "MISMATCH: %d calls placed, %d rows, %d distinct, %d unmatched\n",
                         calls, written, distinct, unmatched);
        return figures;
    }

    // Single calls with nothing else going on, one after the other.
    IdleFigures idleCalls(int first, int count)
    {
        IdleFigures figures;
        for (int call = first; call < first + count; ++call) {
            // From the report: the call waits for the next input tick, as on a real board.
            const int before = int(committed_.size());
            const Clock::time_point placed = Clock::now();
            bus_.simulator().placeCall(boardSerial(call % Boards),
                                       QStringLiteral("+420%1").arg(600000000 + call),
                                       callSerial(call));
            waitForCommits(before + 1);
            figures.fromReport.push_back(msBetween(placed, lastCommit()));
        }
        // From the ID line read: the report lies in the board's queue, the tick reads it.
        tmrInput_.stop();
        for (int call = first + count; call < first + 2 * count; ++call) {
            const int before = int(committed_.size());
            const QString board = boardSerial(call % Boards);
            const QByteArray report = QStringLiteral("CLIP +420%1\r\nID %2\r\n")
                                          .arg(600000000 + call)
                                          .arg(callSerial(call))
                                          .toLatin1();
            bus_.simulator().placeCall(board, QStringLiteral("+420%1").arg(600000000 + call),
                                       callSerial(call));
            TModemInfo* line = lines_->lines().FindLineByDevice(board);
            QDeadlineTimer arrived(5000);
            while (line->Usb->queueStatus() < report.size() && !arrived.hasExpired())
                QThread::usleep(200);
            const Clock::time_point read = Clock::now();
            lines_->InputTick();
            waitForCommits(before + 1);
            figures.fromIdLine.push_back(msBetween(read, lastCommit()));
        }
        tmrInput_.start();
        return figures;
    }

    int rows() { return scalar(QStringLiteral("SELECT count(*) FROM Volani")); }

private:
    bool allIdle()
    {
        for (const auto& line : lines_->lines()) {
            if (!line->Usb || !line->queueIdle())
                return false;
        }
        return lines_->lines().count() == Boards;
    }

    void waitForCommits(int count)
    {
        QDeadlineTimer deadline(10000);
        while (committed_.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    Clock::time_point lastCommit() const
    {
        Clock::time_point last{};
        for (const Clock::time_point& time : committed_)
            last = std::max(last, time);
        return last;
    }

    int scalar(const QString& statement)
    {
        QSqlQuery query(dm_->ADOConnMain());
        query.exec(statement);
        return query.next() ? query.value(0).toInt() : -1;
    }

    QTemporaryDir dir_;
    SimBus bus_;
    std::optional<TDmMain> dm_;
    std::optional<EventLog> eventLog_;
    std::optional<CallRegistration> registration_;
    std::optional<ReceivingLines> lines_;
    QHash<qint64, Clock::time_point> committed_;
    QTimer tmrInput_;
};

void printBurst(const char* title, int calls, const BurstFigures& figures)
{
    std::printf("%s\n", title);
    std::printf("  registered            %d calls on %d boards in %.2f s = %.0f calls/s%s\n", calls,
                Boards, figures.seconds, calls / figures.seconds,
                figures.complete ? ", each exactly once" : ", INCOMPLETE");
    std::printf("  report to committed   p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(figures.delays, 0.5), percentile(figures.delays, 0.99),
                percentile(figures.delays, 1.0));
    std::printf("  disk syncs            %ld\n", figures.syncs);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int calls = 1000;
    int slowSyncMs = 0;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--slow-sync") && i + 1 < arguments.size())
            slowSyncMs = std::max(0, arguments[++i].toInt());
        else
            calls = std::max(1, arguments[i].toInt());
    }
    // Installed always, so that the syncs are counted; the delay only when asked for.
    SlowSyncVfs::install(slowSyncMs);
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);

    std::printf("added to every disk sync   %d ms\n", slowSyncMs);
    bool complete = true;
    BurstFigures durable;
    BurstFigures unsynced;
    {
        Intake intake(calls + 2 * IdleCalls, false);
        if (!intake.waitUntilPrepared()) {
            std::fprintf(stderr, "the boards were not prepared\n");
            return 1;
        }
        std::printf("bare INSERT + commit       %.2f ms (median of %d, WAL, full sync, same "
                    "folder)\n",
                    bareInsertMs(intake.folder()), BareWrites);
        durable = intake.burst(calls);
        printBurst("burst, full sync", calls, durable);
        const IdleFigures idle = intake.idleCalls(calls, IdleCalls);
        std::printf("single call, idle dispatcher (%d calls each)\n", IdleCalls);
        std::printf("  ID line to committed  p50 %.2f ms, max %.2f ms\n",
                    percentile(idle.fromIdLine, 0.5), percentile(idle.fromIdLine, 1.0));
        std::printf("  report to committed   p50 %.2f ms, max %.2f ms (waits for the 50 ms input "
                    "tick)\n",
                    percentile(idle.fromReport, 0.5), percentile(idle.fromReport, 1.0));
        complete = durable.complete && intake.rows() == calls + 2 * IdleCalls;
    }
    {
        Intake intake(calls, true);
        if (!intake.waitUntilPrepared()) {
            std::fprintf(stderr, "the boards were not prepared\n");
            return 1;
        }
        unsynced = intake.burst(calls);
        printBurst("burst, disk syncs off (benchmark only)", calls, unsynced);
        complete = complete && unsynced.complete;
    }
    std::printf("full sync / syncs off      %.2fx\n", durable.seconds / unsynced.seconds);
    return complete ? 0 : 1;
}
