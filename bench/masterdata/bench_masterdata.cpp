// Time of the refreshes of the master-data pages (the lifts page when shown or told of a change,
// the client's lifts when a client is selected) with 1,000 lifts and 100 clients, and with
// 100,000 lifts and 10,000 clients; and of walking the whole lifts list as a search does.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/masterdata/bench_masterdata [lifts]
#include "ClientsPage.h"
#include "DispatcherMessages.h"
#include "LiftGlobal.h"
#include "LiftsPage.h"
#include "ProgramPaths.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 30;

void fill(TDmMain& dm, int lifts, int clients)
{
    QSqlDatabase db = dm.ADOConnMain();
    db.transaction();
    QSqlQuery insert(db);
    insert.exec(QStringLiteral("INSERT INTO TypSluzby (Nazev) VALUES ('Nonstop')"));
    insert.prepare(QStringLiteral("INSERT INTO Klienti (Firma, Obec) VALUES (?, 'Brno')"));
    for (int i = 0; i < clients; ++i) {
        insert.addBindValue(QStringLiteral("Firma %1").arg(i));
        insert.exec();
    }
    insert.prepare(QStringLiteral("INSERT INTO Mobily (IdKlient, IdTypSluzby, TelefonniCislo, "
                                  "VyrobniCislo, Obec, Ulice) VALUES (?, 1, ?, ?, 'Brno', ?)"));
    for (int i = 0; i < lifts; ++i) {
        insert.addBindValue(i % clients + 1);
        insert.addBindValue(QStringLiteral("%1").arg(600000000 + i));
        insert.addBindValue(QStringLiteral("SN%1").arg(i));
        insert.addBindValue(QStringLiteral("Ulice %1").arg(i));
        insert.exec();
    }
    // Every tenth lift has been removed; each lift has two inspections.
    insert.exec(QStringLiteral("UPDATE Mobily SET Ukonceno = 1 WHERE IdMobil % 10 = 0"));
    insert.exec(QStringLiteral("INSERT INTO Revize (IdMobil, DatumRevize, Provedl) SELECT "
                               "IdMobil, 45000, 'Technik' FROM Mobily"));
    insert.exec(QStringLiteral("INSERT INTO Revize (IdMobil, DatumRevize, Provedl) SELECT "
                               "IdMobil, 45300, 'Technik' FROM Mobily"));
    db.commit();
}

struct Times
{
    double liftsMs;
    double liftsDeepMs;
    double clientLiftsMs;
    double walkMs;
};

double median(const std::function<void()>& step)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

Times measure(int lifts, int clients)
{
    QTemporaryDir dir;
    ProgramPaths::init({QStringLiteral("--home"), dir.path()});
    TDmMain dm;
    dm.OpenDatabase();
    fill(dm, lifts, clients);
    LiftsPage liftsPage(dm);
    ClientsPage clientsPage(dm);
    liftsPage.resize(1100, 700);
    clientsPage.resize(1100, 700);
    liftsPage.show();
    clientsPage.show();
    dm.AQbeMobil->open();
    dm.AQbeKlient->open();

    Times times{};
    // The operator looks at a lift near the top of the list.
    liftsPage.MoveToLift(21);
    times.liftsMs = median([&] { liftsPage.Refresh(); });
    // ... or at one in the middle of it: the refresh finds it again.
    liftsPage.MoveToLift(lifts / 2 + 1);
    times.liftsDeepMs = median([&] { liftsPage.Refresh(); });
    clientsPage.MoveToClient(clients / 2);
    times.clientLiftsMs = median([&] { clientsPage.RefreshClientLifts(); });
    // Every row's text once, as a search without a match reads them.
    QElapsedTimer timer;
    timer.start();
    SqlDataSet& list = *dm.AQbeMobil;
    while (list.canFetchMore())
        list.fetchMore();
    const int column = list.fieldIndex(QStringLiteral("Ulice"));
    int found = 0;
    for (int row = 0; row < list.rowCount(); ++row)
        found += list.index(row, column).data().toString() == QLatin1String("none") ? 1 : 0;
    times.walkMs = double(timer.nsecsElapsed()) / 1e6 + found;
    if (liftsPage.currentId().toInt() != lifts / 2 + 1) {
        std::fprintf(stderr, "the refresh lost the selected lift\n");
        std::exit(1);
    }
    return times;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    const int large = argc > 1 ? std::max(QByteArray(argv[1]).toInt(), 1000) : 100000;
    const Times small = measure(1000, 100);
    const Times big = measure(large, large / 10);
    std::printf("median of %d           lifts page   lifts page (middle row)   client's lifts   "
                "walk of all lifts\n",
                rounds);
    const auto line = [](int lifts, const Times& t) {
        std::printf("%7d lifts %6d cl.  %8.3f ms  %8.3f ms               %8.3f ms      %8.1f ms\n",
                    lifts, lifts / 10, t.liftsMs, t.liftsDeepMs, t.clientLiftsMs, t.walkMs);
    };
    line(1000, small);
    line(large, big);
    std::printf("ratio                  %8.2f     %8.2f                  %8.2f\n",
                big.liftsMs / small.liftsMs, big.liftsDeepMs / small.liftsDeepMs,
                big.clientLiftsMs / small.clientLiftsMs);
    return 0;
}
