// The silent-lift check that every workstation runs once a minute, on L lifts (default
// 100,000) and N service calls (default 1,000,000, of which 3,000 on the busiest lift, the
// others spread over the last ten days), beside a plain read of SELECT * FROM Services with
// every value of every row read. The check should take at most a third of that read: it must
// find each lift's latest call from the index, not by reading the lift's history.
// Run: build/bench/silentlifts/bench_silentlifts [service calls] [lifts]
#include "DayNumber.h"
#include "ProgramPaths.h"
#include "ReadEveryRow.h"
#include "SilentLiftCheck.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int busyLift = 1;
constexpr int busyCalls = 3000;
constexpr double spanDays = 10;
constexpr int runs = 5;

void fill(QSqlDatabase db, int calls, int lifts)
{
    QRandomGenerator random(42);
    const double now = DayNumber::now();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Mobily (IdKlient, Obec, Ulice, VyrobniCislo, "
                                  "TelefonniCislo, DatumMontaze) VALUES (1, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < lifts; ++i) {
        insert.addBindValue(QStringLiteral("Obec %1").arg(i % 500));
        insert.addBindValue(QStringLiteral("Ulice %1").arg(i));
        insert.addBindValue(QStringLiteral("S%1").arg(i));
        insert.addBindValue(QStringLiteral("60%1").arg(i, 7, 10, QLatin1Char('0')));
        insert.addBindValue(now - 400);
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO Services (IdMobil, CasPrijmu) VALUES (?, ?)"));
    for (int i = 0; i < calls; ++i) {
        insert.addBindValue(i < busyCalls ? busyLift : 1 + int(random.bounded(lifts)));
        insert.addBindValue(now - random.generateDouble() * spanDays);
        insert.exec();
    }
    db.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

// The best of several runs, in milliseconds.
double best(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

void printPlan(QSqlDatabase db)
{
    QSqlQuery plan(db);
    plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + SilentLiftCheck::selectStatement());
    plan.addBindValue(DayNumber::now());
    plan.addBindValue(DayNumber::now() - 3);
    plan.addBindValue(DayNumber::now() - 3);
    plan.exec();
    while (plan.next())
        std::printf("  plan: %s\n", qPrintable(plan.value(3).toString()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int lifts = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    ProgramPaths::init({QStringLiteral("bench"), QStringLiteral("--home"), dir.path()});
    TDmMain dataModule;
    dataModule.OpenDatabase();
    QSqlDatabase db = dataModule.ADOConnMain();
    QElapsedTimer timer;
    timer.start();
    fill(db, calls, lifts);
    std::printf("%d service calls, %d lifts, filled in %.1f s\n", calls, lifts,
                double(timer.elapsed()) / 1000);

    SilentLiftCheck check(dataModule);
    check.Check(); // the first run records the lifts never seen
    qint64 rows = 0;
    const double read = best([&] { rows = ReadEveryRow(db, QStringLiteral("SELECT * FROM Services")); });
    const double checked = best([&] { check.Check(); });
    std::printf("  %-36s %9lld rows %10.1f ms\n", "SELECT * FROM Services, every row", rows, read);
    std::printf("  %-36s %9lld lifts %9.1f ms  (%.2f of the read; target at most 0.33)\n",
                "silent-lift check", qint64(check.lifts().size()), checked, checked / read);
    printPlan(db);
    return checked <= read / 3 ? 0 : 1;
}
