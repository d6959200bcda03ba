// Time per call registration against 1,000 and 100,000 lifts, beside the plain
// LIKE "%tail" look-up on the same data. Run: build/bench/registration/bench_registration
#include "CallRegistration.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Per-call averages in milliseconds for one database size: registration, and the LIKE look-up on
// the same rows.
struct Result
{
    double registerMs;
    double plainLikeMs;
};

// Fills a new database with `lifts` rows. It then times `calls` registrations and the same number
// of LIKE look-ups, and returns the average of each.
Result measure(int lifts, int calls)
{
    QTemporaryDir dir;
    // Points the home at a temporary directory, which is removed when measure returns.
    ProgramPaths::init({QStringLiteral("--home"), dir.path()});
    TDmMain dm;
    dm.OpenDatabase();
    {
        QSqlDatabase db = dm.ADOConnMain();
        // One transaction around all inserts, committed once after the loop, so filling 100,000
        // rows is not one commit per row.
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec) VALUES (?, ?, 'Brno')"));
        for (int i = 0; i < lifts; ++i) {
            // Row i stores number 420 followed by 600000000 + i, and serial SN followed by i. For
            // example, i = 5 gives "420600000005" and "SN5".
            insert.addBindValue(QStringLiteral("420%1").arg(600000000 + i));
            insert.addBindValue(QStringLiteral("SN%1").arg(i));
            insert.exec();
        }
        db.commit();
    }
    CallRegistration registration(dm);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i) {
        // The stride 7919 scatters the lifts. With 1,000 lifts, i = 1 gives 919 and i = 2 gives
        // 838. The largest product, 299 × 7919 = 2,367,781, fits an int.
        const int lift = (i * 7919) % lifts;
        // Registration gets the number with a leading "+". Lift 919 is passed as "+420600000919",
        // while its row holds "420600000919".
        registration.RegisterCall(QStringLiteral("+420%1").arg(600000000 + lift),
                                  QStringLiteral("SN%1").arg(lift), 1, 0, {}, 0);
    }
    const double registerMs = double(timer.nsecsElapsed()) / 1e6 / calls;

    QSqlQuery like(dm.ADOConnMain());
    timer.restart();
    for (int i = 0; i < calls; ++i) {
        const int lift = (i * 7919) % lifts;
        // The statement is prepared inside the loop, so each look-up's time includes its
        // preparation.
        like.prepare(QStringLiteral("SELECT IdMobil FROM Mobily WHERE TelefonniCislo LIKE ? AND "
                                    "(Ukonceno IS NULL OR Ukonceno >  Now() )"));
        // The pattern starts with the wildcard: lift 919 gives "%600000919", which matches any
        // number ending in those digits.
        like.addBindValue(QStringLiteral("%%1").arg(600000000 + lift));
        like.exec();
        like.next();
        // Releases the result before the next prepare. Only the first row was read by next().
        like.finish();
    }
    const double plainLikeMs = double(timer.nsecsElapsed()) / 1e6 / calls;
    return {registerMs, plainLikeMs};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    const int calls = 300;
    const Result small = measure(1000, calls);
    const Result large = measure(100000, calls);
    std::printf("lifts     register/call   plain LIKE look-up/call\n");
    std::printf("1000      %8.3f ms     %8.3f ms\n", small.registerMs, small.plainLikeMs);
    std::printf("100000    %8.3f ms     %8.3f ms\n", large.registerMs, large.plainLikeMs);
    // Per-call time at 100,000 lifts divided by that at 1,000. For example, 0.8 ms / 0.5 ms gives
    // 1.60x, which prints OK.
    const double ratio = large.registerMs / small.registerMs;
    std::printf("registration at 100000 / 1000 lifts: %.2fx (goal: within 2x) %s\n", ratio,
                ratio <= 2.0 ? "OK" : "OVER");
    // The exit code is 0 whether the ratio is OK or OVER.
    return 0;
}
