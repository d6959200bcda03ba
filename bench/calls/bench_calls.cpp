// Time of the refresh that follows a new emergency call (target look-up, reload of the call list,
// move to the new call) with 1,000 and 1,000,000 calls in Volani.
// Run: build/bench/calls/bench_calls [larger row count]
#include "AlertTarget.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "DayNumber.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int lifts = 1000;
// Count of lift rows and of client rows that fill creates; each lift's id (1 to lifts) is also the
// id of the client it belongs to.
constexpr int openCalls = 20; // calls nobody has resolved yet, at the top of the list
constexpr int newCalls = 30;  // measured refreshes

// Fills the fresh database with one modem, whose id 1 every call uses, then lifts clients and
// lifts, then the calls. Everything runs in a single transaction so the bulk insert stays fast.
void fill(TDmMain& dm, int calls)
{
    QSqlDatabase db = dm.ADOConnMain();
    db.transaction();
    QSqlQuery insert(db);
    insert.exec(QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, TypeCall, "
                               "DeviceName, DstComputer) VALUES ('Halvox', 'PC1', 0, 'FT1', '')"));
    insert.prepare(QStringLiteral("INSERT INTO Klienti (Firma, Obec) VALUES (?, 'Brno')"));
    for (int i = 0; i < lifts; ++i) {
        insert.addBindValue(QStringLiteral("Firma %1").arg(i));
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO Mobily (IdKlient, TelefonniCislo, VyrobniCislo, "
                                  "Obec) VALUES (?, ?, ?, 'Brno')"));
    for (int i = 0; i < lifts; ++i) {
        insert.addBindValue(i + 1);
        insert.addBindValue(QStringLiteral("%1").arg(600000000 + i));
        insert.addBindValue(QStringLiteral("SN%1").arg(i));
        insert.exec();
    }
    // Ten years of calls, a few minutes apart, each resolved a quarter of an hour later.
    const double start = DayNumber::now() - 3650.0;
    // With 1,000 calls each step is 3.65 days; with 1,000,000 it is 0.00365 days, about 5.3
    // minutes.
    const double step = 3650.0 / calls;
    insert.prepare(QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, CasVyrizeni, "
                                  "PrijatyKod) VALUES (1, ?, ?, ?, 'CLIP: 600000000')"));
    for (int i = 0; i < calls; ++i) {
        const double received = start + i * step;
        // Cycles the lift ids 1 to 1000, so call 1000 falls on lift 1 again.
        insert.addBindValue(i % lifts + 1);
        insert.addBindValue(received);
        // The last openCalls rows get a null double, so their CasVyrizeni is NULL. Every other row
        // is resolved 0.01 day (14.4 minutes) after it was received.
        insert.addBindValue(i >= calls - openCalls ? QVariant(QMetaType(QMetaType::Double))
                                                   : QVariant(received + 0.01));
        insert.exec();
    }
    db.commit();
}

struct Result
{
    double medianMs;
    double worstMs;
    QString plan;
};

// Each size gets its own temporary home and database, so the two runs share no rows.
// ProgramPaths::init has to come before TDmMain opens the database.
Result measure(int calls)
{
    QTemporaryDir dir;
    ProgramPaths::init({QStringLiteral("--home"), dir.path()});
    TDmMain dm;
    dm.OpenDatabase();
    fill(dm, calls);

    CallList list(dm);
    SqlDataSet& dataSet = list.dataSet();
    dataSet.setStatement(CallList::selectStatement());
    dataSet.open();
    CallRegistration registration(dm);

    std::vector<double> times;
    int row = 0;
    QElapsedTimer timer;
    // RegisterCall runs before timer.start, so the insert of the new call is not part of the
    // measured time.
    for (int i = 0; i < newCalls; ++i) {
        const RegisteredRecord record =
            registration.RegisterCall(QStringLiteral("+420%1").arg(600000000 + i), {}, 1, 0, {}, 0);
        timer.start();
        const bool here =
            AlertTarget::Find(dm.ADOConnMain(), record.table, record.key,
                              LiftGlobal::LocalComputerName) == AlertTarget::Result::ThisComputer;
        list.Refresh(row, true);
        row = list.locate(record.key);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Stops the run if the new call is not routed to this computer or is not the first row. A
        // timing taken in any other state would not measure the refresh described above.
        if (!here || row != 0) {
            std::fprintf(stderr, "unexpected state after refresh %d\n", i);
            std::exit(1);
        }
    }
    // Sorted so the median and the worst time can be read by position.
    std::sort(times.begin(), times.end());

    QSqlQuery plan(dm.ADOConnMain());
    // Only the first row of SQLite's plan is read; column 3 is the detail text of that step.
    plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + CallList::selectStatement());
    plan.next();
    // With 30 samples the median is times[15], the upper of the two middle values.
    return {times[times.size() / 2], times.back(), plan.value(3).toString()};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    // A number below 1000, or text that is not a number (toInt gives 0), becomes 1000.
    const int large = argc > 1 ? std::max(QByteArray(argv[1]).toInt(), 1000) : 1000000;
    const Result small = measure(1000);
    const Result big = measure(large);
    std::printf("calls in Volani   refresh after a new call (median / worst of %d)\n", newCalls);
    std::printf("%-16d  %8.3f ms / %8.3f ms\n", 1000, small.medianMs, small.worstMs);
    std::printf("%-16d  %8.3f ms / %8.3f ms\n", large, big.medianMs, big.worstMs);
    std::printf("ratio (median)    %.2f\n", big.medianMs / small.medianMs);
    std::printf("plan              %s\n", qPrintable(big.plan));
    return 0;
}
