// A burst of call reports from four simulated boards through the dispatcher's receiving lines,
// on the 50 ms input timer and a real database file: every report must give exactly one row.
// Prints calls per second and the delay from the report (the board simulator's placeCall) to the
// committed row. Exits 1 when a call is missing or doubled.
// Run: build/bench/intake/bench_intake [calls]
#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "ReceivingLines.h"
#include "SimBus.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Boards = 4;

QString boardSerial(int board)
{
    return QStringLiteral("HLV%1").arg(board + 1, 4, 10, QLatin1Char('0'));
}

QString callSerial(int call)
{
    return QStringLiteral("SN%1").arg(call);
}

// When each report left the simulated board, by its serial number.
struct Placements
{
    std::mutex lock;
    QHash<QString, Clock::time_point> sent;
    bool failed = false;
};

void placeBurst(BoardSimulator& simulator, int calls, Placements& placements)
{
    for (int call = 0; call < calls; ++call) {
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

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

int scalar(TDmMain& dm, const QString& statement)
{
    QSqlQuery query(dm.ADOConnMain());
    query.exec(statement);
    return query.next() ? query.value(0).toInt() : -1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    QTemporaryDir dir;
    ProgramPaths::init({QStringLiteral("--home"), dir.path()});

    SimBus bus;
    TDmMain dm;
    dm.OpenDatabase();
    {
        QSqlDatabase db = dm.ADOConnMain();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec) VALUES (?, ?, 'Brno')"));
        for (int call = 0; call < calls; ++call) {
            insert.addBindValue(QStringLiteral("420%1").arg(600000000 + call));
            insert.addBindValue(callSerial(call));
            insert.exec();
        }
        db.commit();
    }
    for (int board = 0; board < Boards; ++board) {
        bus.simulator().addBoard(boardSerial(board));
        dm.ExecuteSql(
            QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, "
                           "DeviceName, LengthRinging, Baud, DataBits, StopBits, Parity) "
                           "VALUES (?, ?, 0, 0, ?, 6, 9600, 8, 1, 0)"),
            {QStringLiteral("Deska%1").arg(board + 1), LiftGlobal::LocalComputerName,
             boardSerial(board)});
    }

    EventLog eventLog(dm);
    CallRegistration registration(dm);
    ReceivingLines lines(dm, registration, eventLog);
    QHash<qint64, Clock::time_point> committed;
    QObject::connect(&dm, &TDmMain::refreshRequested,
                     [&](const QString&, const QString& table, bool, const QVariant& key) {
                         if (table == QLatin1String("Volani"))
                             committed.insert(key.toLongLong(), Clock::now());
                     });
    QTimer tmrInput;
    tmrInput.setInterval(ReceivingLines::inputInterval);
    QObject::connect(&tmrInput, &QTimer::timeout, &lines, &ReceivingLines::InputTick);
    lines.OpenComLines();
    lines.OpenBoards();
    tmrInput.start();

    const auto allIdle = [&] {
        for (const auto& line : lines.lines()) {
            if (!line->Usb || !line->queueIdle())
                return false;
        }
        return lines.lines().count() == Boards;
    };
    QDeadlineTimer ready(10000);
    while (!allIdle() && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!allIdle()) {
        std::fprintf(stderr, "the boards were not prepared\n");
        return 1;
    }

    Placements placements;
    const Clock::time_point start = Clock::now();
    QThread* placer = QThread::create([&] { placeBurst(bus.simulator(), calls, placements); });
    placer->start();
    QDeadlineTimer deadline(120000);
    while (committed.size() < calls && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    placer->wait();
    delete placer;
    const Clock::time_point end = Clock::now();
    // Anything late or doubled would come now.
    for (int tick = 0; tick < 10; ++tick) {
        lines.InputTick();
        QCoreApplication::processEvents();
    }

    std::vector<double> delays;
    QSqlQuery rows(dm.ADOConnMain());
    rows.exec(QStringLiteral("SELECT IdVolani, PrijatyKod FROM Volani"));
    int unmatched = 0;
    while (rows.next()) {
        const QString serial = rows.value(1).toString().section(QStringLiteral("SNo: "), 1);
        const auto sent = placements.sent.constFind(serial);
        const auto done = committed.constFind(rows.value(0).toLongLong());
        if (sent == placements.sent.constEnd() || done == committed.constEnd()) {
            ++unmatched;
            continue;
        }
        delays.push_back(std::chrono::duration<double, std::milli>(*done - *sent).count());
    }
    const int written = scalar(dm, QStringLiteral("SELECT count(*) FROM Volani"));
    const int distinct =
        scalar(dm, QStringLiteral("SELECT count(DISTINCT PrijatyKod) FROM Volani"));
    const int identified =
        scalar(dm, QStringLiteral("SELECT count(*) FROM Volani WHERE IdMobil > 0"));
    const double seconds = std::chrono::duration<double>(end - start).count();

    std::printf("calls placed            %d on %d boards%s\n", calls, Boards,
                placements.failed ? " (some placements failed)" : "");
    std::printf("rows written            %d (distinct %d, lift identified %d)\n", written, distinct,
                identified);
    std::printf("burst registered in     %.2f s = %.0f calls/s\n", seconds, calls / seconds);
    std::printf("report to committed row p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(delays, 0.5), percentile(delays, 0.99), percentile(delays, 1.0));
    const bool complete = !placements.failed && written == calls && distinct == calls &&
                          identified == calls && unmatched == 0;
    if (!complete) {
        std::fprintf(stderr, "MISMATCH: %d calls placed, %d rows, %d distinct, %d unmatched\n",
                     calls, written, distinct, unmatched);
        return 1;
    }
    return 0;
}
