// How long the grid search holds the window: the walk of FindInGrid over the lifts grid with
// 1,000 and 100,000 lifts, for a value in the last row and for a value that is not there (the
// whole list, every row fetched from the database as the walk reaches it).
// Run: QT_QPA_PLATFORM=offscreen build/bench/gridtools/bench_gridsearch [larger row count]
#include "DbGridDelegate.h"
#include "DispatcherMessages.h"
#include "GridFields.h"
#include "GridFinder.h"
#include "GridSearch.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void fill(TDmMain& dm, int lifts)
{
    QSqlDatabase db = dm.ADOConnMain();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Mobily (TelefonniCislo, VyrobniCislo, Obec, Ulice, "
                                  "Poznamka) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < lifts; ++i) {
        insert.addBindValue(QStringLiteral("%1").arg(600000000 + i));
        insert.addBindValue(QStringLiteral("SN%1").arg(i));
        insert.addBindValue(QStringLiteral("Obec %1").arg(i % 500));
        insert.addBindValue(QStringLiteral("Ulice %1").arg(i));
        insert.addBindValue(QStringLiteral("Poznámka k výtahu číslo %1").arg(i));
        insert.exec();
    }
    db.commit();
}

struct Walked
{
    double totalMs = 0;
    qint64 longestHoldMs = 0;
    int found = -1;
};

// One walk of FindInGrid from the first row, with a fresh (unfetched) list as after a refresh.
Walked walk(TDmMain& dm, GridFinder& finder, QTableView& grid, const QString& value)
{
    dm.AQbeMobil->open();
    const int column = GridFieldColumn(dm.AQbeMobil, QStringLiteral("VyrobniCislo"));
    GridSearch search(value, false, [](const QVariant& cell) {
        return DbFieldText(QStringLiteral("VyrobniCislo"), cell);
    });
    QElapsedTimer timer;
    timer.start();
    Walked walked;
    walked.found = finder.Walk(&grid, column, 0, search);
    walked.totalMs = double(timer.nsecsElapsed()) / 1e6;
    walked.longestHoldMs = finder.longestHoldMs();
    return walked;
}

void measure(int lifts)
{
    QTemporaryDir dir;
    ProgramPaths::init({QStringLiteral("--home"), dir.path()});
    TDmMain dm;
    dm.OpenDatabase();
    fill(dm, lifts);
    QTableView grid;
    grid.setModel(dm.AQbeMobil);
    grid.setItemDelegate(new DbGridDelegate(&grid));
    grid.resize(1000, 600);
    grid.show();
    GridFinder finder({}, &grid);
    const Walked last = walk(dm, finder, grid, QStringLiteral("sn%1").arg(lifts - 1));
    const Walked missing = walk(dm, finder, grid, QStringLiteral("none"));
    std::printf("%7d lifts: last row (found at %d) %7.1f ms, not found %7.1f ms; the window "
                "held at most %lld ms at a time\n",
                lifts, last.found, last.totalMs, missing.totalMs,
                std::max(last.longestHoldMs, missing.longestHoldMs));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    LiftGlobal::InitProgramState();
    LiftGlobal::LoadDefaultMessages(DispatcherMessages(), DispatcherMessageCount(), true);
    const int larger = argc > 1 ? std::max(QString::fromLocal8Bit(argv[1]).toInt(), 1000) : 100000;
    measure(1000);
    measure(larger);
    return 0;
}
