// The reports on a large database and the export of a large result.
//  1. Each report plug-in's statement on N calls of each kind (default 1,000,000) and L lifts
//     (default 100,000; one busy lift has 3,000 calls of each kind), every row read: a one-month
//     period without and with the lift filter (on the busiest lift), a one-year period, and the
//     silent lifts at 72 hours; beside them the same statement without its condition (the whole
//     table joined to Mobily) and SELECT * FROM Services, per row read.
//  2. Export of a 60,000-row result to .xls and .xlsx, rows per second beside the bare query.
// Times are wall-clock and, beside them, the CPU time of this process, which other work on a
// busy machine disturbs far less.
// Run: build/bench/reports/bench_reports [calls per kind] [lifts]
//      MOVEXA_BENCH_DATABASE=file keeps the filled database in that file, and a later run on
//      the same file skips the filling.
#include "DayNumber.h"
#include "ProgramPaths.h"
#include "ReadEveryRow.h"
#include "ReportPlugin.h"
#include "ResultExport.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

constexpr int busyLift = 1;
constexpr int busyCalls = 3000;
constexpr double firstDay = 44000; // 19 June 2020
constexpr double days = 1095;

void fill(QSqlDatabase db, int calls, int lifts)
{
    QRandomGenerator random(42);
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Mobily (IdKlient, Obec, Ulice, VyrobniCislo, "
                                  "TypVytahu, TypKomunikatoru) VALUES (1, ?, ?, ?, 'Osobní', "
                                  "'Halvox')"));
    for (int i = 0; i < lifts; ++i) {
        insert.addBindValue(QStringLiteral("Obec %1").arg(i % 500));
        insert.addBindValue(QStringLiteral("Ulice %1").arg(i));
        insert.addBindValue(QStringLiteral("S%1").arg(i));
        insert.exec();
    }
    for (const char* table : {"Errors", "Services", "Volani"}) {
        insert.prepare(QStringLiteral("INSERT INTO %1 (IdMobil, CasPrijmu) VALUES (?, ?)")
                           .arg(QLatin1String(table)));
        for (int i = 0; i < calls; ++i) {
            const int lift = i < busyCalls ? busyLift : 1 + int(random.bounded(lifts));
            insert.addBindValue(lift);
            insert.addBindValue(firstDay + random.generateDouble() * days);
            insert.exec();
        }
    }
    db.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

struct Timing
{
    qint64 rows = 0;
    double ms = 0;
    double cpuMs = 0;
};

double cpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs a statement and reads every value of every row.
Timing readAll(QSqlDatabase db, const QString& statement)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMs();
    const qint64 rows = ReadEveryRow(db, statement);
    if (rows < 0) {
        std::printf("  failed: %s\n", qPrintable(statement.left(80)));
        return {};
    }
    Timing timing;
    timing.rows = rows;
    timing.ms = double(timer.nsecsElapsed()) / 1e6;
    timing.cpuMs = cpuMs() - cpuStart;
    return timing;
}

void print(const char* what, const Timing& timing)
{
    std::printf("  %-44s %9lld rows %10.1f ms %9.3f us/row   cpu %10.1f ms %9.3f us/row\n",
                what, timing.rows, timing.ms,
                timing.rows ? timing.ms * 1000 / double(timing.rows) : 0.0, timing.cpuMs,
                timing.rows ? timing.cpuMs * 1000 / double(timing.rows) : 0.0);
    std::fflush(stdout);
}

QString reportSql(const char* plugin, const QString& parameters)
{
    ReportPlugin loaded(QDir(QStringLiteral(MOVEXA_PLUGIN_FOLDER))
                            .filePath(QLatin1String(plugin) + QStringLiteral(".so")));
    return loaded.sqlWithParams(parameters).value_or(QString());
}

void reports(QSqlDatabase db)
{
    const qint64 monthStart = qint64(firstDay + days) - 30;
    const qint64 monthEnd = qint64(firstDay + days);
    const qint64 yearStart = monthEnd - 365;
    const std::pair<const char*, const char*> period[] = {
        {"MXRErrors", "Errors"}, {"MXRServices", "Services"}, {"MXREmergency", "Volani"}};
    print("SELECT * FROM Services", readAll(db, QStringLiteral("SELECT * FROM Services")));
    for (const auto& [plugin, table] : period) {
        std::printf("%s\n", plugin);
        // The statement without its condition: the whole table joined to Mobily.
        QString whole = reportSql(plugin, QStringLiteral("DateTime01=1\nDateTime02=1"));
        whole = whole.left(whole.indexOf(QLatin1String(" WHERE ")));
        print("whole table joined to Mobily", readAll(db, whole));
        print("one month", readAll(db, reportSql(plugin, QStringLiteral("DateTime01=%1\nDateTime02=%2")
                                                              .arg(monthStart)
                                                              .arg(monthEnd))));
        print("one month, busiest lift",
              readAll(db, reportSql(plugin, QStringLiteral("DateTime01=%1\nDateTime02=%2\n"
                                                           "ChBQuery01=TRUE\nIdMobil=%3")
                                                .arg(monthStart)
                                                .arg(monthEnd)
                                                .arg(busyLift))));
        print("one year", readAll(db, reportSql(plugin, QStringLiteral("DateTime01=%1\nDateTime02=%2")
                                                            .arg(yearStart)
                                                            .arg(monthEnd))));
    }
    std::printf("MXRSilentLifts\n");
    const QString silent = reportSql("MXRSilentLifts", QStringLiteral("CmBHours=72"));
    print("silent lifts, 72 hours", readAll(db, silent));
    QSqlQuery plan(db);
    plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + silent);
    while (plan.next())
        std::printf("  plan: %s\n", qPrintable(plan.value(3).toString()));
}

void exports(QSqlDatabase db, const QString& folder)
{
    const QString statement = QStringLiteral(
        "SELECT Services.CasPrijmu, Mobily.Obec, Mobily.Ulice, Mobily.VyrobniCislo, "
        "Mobily.TypKomunikatoru, Mobily.TypVytahu FROM Services INNER JOIN Mobily ON "
        "Services.IdMobil = Mobily.IdMobil ORDER BY Services.CasPrijmu LIMIT 60000");
    std::printf("Export of 60,000 rows\n");
    print("bare query, every row read", readAll(db, statement));
    for (const char* name : {"result.xls", "result.xlsx", "result.csv"}) {
        SqlDataSet result;
        result.setConnection(db);
        result.setStatement(statement);
        QElapsedTimer timer;
        timer.start();
        result.open();
        const ResultExport::Result written = ResultExport::write(
            QDir(folder).filePath(QLatin1String(name)),
            {"CasPrijmu", "Obec", "Ulice", "VyrobniCislo", "TypKomunikatoru", "TypVytahu"}, &result);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("  %-44s %9d rows %10.1f ms %9.0f rows/s%s\n", name, written.rows, ms,
                    written.rows / ms * 1000,
                    written.outcome == ResultExport::Outcome::Written ? "" : " FAILED");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int lifts = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("MOVEXA_BENCH_DATABASE");
    const bool filled = !kept.isEmpty() && QFileInfo::exists(kept);
    QStringList arguments{QStringLiteral("bench"), QStringLiteral("--home"), dir.path()};
    if (!kept.isEmpty())
        arguments << QStringLiteral("--database") << QFileInfo(kept).absoluteFilePath();
    ProgramPaths::init(arguments);
    TDmMain dataModule;
    dataModule.OpenDatabase();
    if (filled) {
        std::printf("database %s as filled before\n", qPrintable(kept));
    } else {
        QElapsedTimer timer;
        timer.start();
        fill(dataModule.ADOConnMain(), calls, lifts);
        std::printf("%d calls of each kind, %d lifts, filled in %.1f s\n", calls, lifts,
                    double(timer.elapsed()) / 1000);
    }
    std::fflush(stdout);
    reports(dataModule.ADOConnMain());
    exports(dataModule.ADOConnMain(), dir.path());
    return 0;
}
