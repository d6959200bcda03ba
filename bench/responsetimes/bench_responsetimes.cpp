// The response-time report on N emergency calls (default 1,000,000) over two years, each taken
// and with three steps of its rescue (3,000,000 trail rows). The page of calls over the limits
// for the last month is timed beside the same statement without its period condition (every
// call): per returned row it should cost at most three times as much, so the period is found
// through the index and not by reading the history. The monthly summary of the last twelve
// months and the drawing of its chart (target under 100 ms) are printed too.
// Run: QT_QPA_PLATFORM=offscreen build/bench/responsetimes/bench_responsetimes [calls]
#include "DayNumber.h"
#include "ProgramPaths.h"
#include "ReadEveryRow.h"
#include "ResponseTimesReport.h"
#include "ResultChart.h"
#include "ResultChartView.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Call arrival times fall within the 730 days before now.
constexpr double spanDays = 730;
// Each timed step runs this many times, and the fastest run is kept.
constexpr int runs = 3;

// Fills one client, then 1,000 lifts spread over 50 Obec values. Calls get ids 1 to `calls`, each
// taken and followed by three rescue steps. Everything goes in one transaction, and ANALYZE then
// refreshes the planner statistics.
void fill(QSqlDatabase db, int calls)
{
    QRandomGenerator random(42);
    const double now = DayNumber::now();
    db.transaction();
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO Klienti (Firma) VALUES ('Klient')"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Mobily (IdKlient, Obec, Ulice) VALUES (1, ?, ?)"));
    for (int i = 0; i < 1000; ++i) {
        insert.addBindValue(QStringLiteral("Obec %1").arg(i % 50));
        insert.addBindValue(QStringLiteral("Ulice %1").arg(i));
        insert.exec();
    }
    QSqlQuery call(db);
    call.prepare(QStringLiteral("INSERT INTO Volani (IdVolani, IdModem, IdMobil, CasPrijmu, "
                                "CasVyrizeni, CasPrevzeti, IdUserPrevzal, PrevzatoZ) VALUES (?, 1, "
                                "?, ?, ?, ?, 1, 'PC1')"));
    QSqlQuery step(db);
    step.prepare(QStringLiteral("INSERT INTO CallActions (TableName, RecordKey, ActionTime, "
                                "IdUser, ComputerName, Action, StepTime) VALUES ('Volani', ?, ?, "
                                "1, 'PC1', ?, ?)"));
    const QString actions[] = {QStringLiteral("technician dispatched"),
                               QStringLiteral("passengers freed"), QStringLiteral("alarm ended")};
    for (int i = 1; i <= calls; ++i) {
        const double arrived = now - random.generateDouble() * spanDays;
        // Times are day numbers, so seconds are divided by 86400. The taking time is 5 to 124
        // seconds after arrival. For example, bounded(120) = 40 gives 45/86400 of a day.
        double at = arrived + (5 + random.bounded(120)) / 86400.0;
        call.addBindValue(i);
        call.addBindValue(1 + int(random.bounded(1000)));
        call.addBindValue(arrived);
        // The handled time is always 0.05 day, 72 minutes, after arrival.
        call.addBindValue(arrived + 0.05);
        call.addBindValue(at);
        call.exec();
        for (const QString& action : actions) {
            // Each step comes 60 to 1,859 seconds after the one before, so the three steps stay in
            // order. The action time is stamped 60 seconds after the step time.
            at += (60 + random.bounded(1800)) / 86400.0;
            step.addBindValue(i);
            step.addBindValue(at + 60 / 86400.0);
            step.addBindValue(action);
            step.addBindValue(at);
            step.exec();
        }
    }
    db.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

// Returns the minimum over `runs` runs, in milliseconds.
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

// Dates are passed as days since 30 December 1899. For example, 1 January 1900 gives 2. `page`
// becomes Vystup.
QString parameters(const QDate& from, const QDate& to, int page)
{
    // Limits of one second and one minute: every call is over them.
    return QStringLiteral("DateTime01=%1\r\nDateTime02=%2\r\nCmBTakeLimit=1\r\nCmBFreeLimit=1\r\n"
                          "ChBQuery02=TRUE\r\nVystup=%3\r\n")
        .arg(QDate(1899, 12, 30).daysTo(from))
        .arg(QDate(1899, 12, 30).daysTo(to))
        .arg(page);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    ProgramPaths::init({QStringLiteral("bench"), QStringLiteral("--home"), dir.path()});
    TDmMain dataModule;
    dataModule.OpenDatabase();
    QSqlDatabase db = dataModule.ADOConnMain();
    QElapsedTimer timer;
    timer.start();
    fill(db, calls);
    std::printf("%d calls with 3 steps each, filled in %.1f s\n", calls,
                double(timer.elapsed()) / 1000);

    const QDate today = QDate::currentDate();
    const QString month = ResponseTimesReport::sql(parameters(today.addMonths(-1), today, 1));
    // The same statement without its period condition: every call of the history.
    QString everything = month;
    // If the condition text is not found, the statement is left unchanged and both timings measure
    // the same thing.
    everything.replace(QStringLiteral("Volani.CasPrijmu >= Months.MonthStart AND "
                                      "Volani.CasPrijmu < Months.MonthEnd"),
                       QStringLiteral("1 = 1"));
    // Swaps the list of months, a row of a date and two numbers followed by UNION ALL rows, for
    // the single row ('all', 0, 0). The lazy .*? stops at the first "), Calls AS".
    everything.replace(QRegularExpression(QStringLiteral("AS \\(SELECT '[0-9-]+', [0-9]+, [0-9]+ "
                                                         "UNION ALL .*?\\), Calls AS")),
                       QStringLiteral("AS (SELECT 'all', 0, 0), Calls AS"));
    qint64 monthRows = 0;
    qint64 allRows = 0;
    const double monthMs = best([&] { monthRows = ReadEveryRow(db, month); });
    const double allMs = best([&] { allRows = ReadEveryRow(db, everything); });
    // Dividing by at least 1 keeps an empty result from dividing by zero.
    const double perRow = monthMs / double(std::max<qint64>(monthRows, 1));
    const double perRowAll = allMs / double(std::max<qint64>(allRows, 1));
    std::printf("  %-40s %9lld rows %10.1f ms  %.4f ms a row\n", "calls over the limits, 1 month",
                monthRows, monthMs, perRow);
    std::printf("  %-40s %9lld rows %10.1f ms  %.4f ms a row\n", "the same without the period",
                allRows, allMs, perRowAll);
    std::printf("  per row: %.2f of the statement without the period (target at most 3)\n",
                perRow / perRowAll);

    SqlDataSet summary;
    summary.setConnection(db);
    // Starts on the first day of the month eleven months back. For example, 15 March gives 15
    // April of the year before, then 1 April.
    summary.setStatement(ResponseTimesReport::sql(
        parameters(today.addMonths(-11).addDays(1 - today.day()), today, 0)));
    double summaryMs = best([&] {
        // Closing first makes every run execute the statement again rather than reuse an open
        // result.
        summary.close();
        summary.open();
    });
    std::printf("  %-40s %9d rows %10.1f ms\n", "monthly summary, 12 months", summary.rowCount(),
                summaryMs);
    // An empty optional means the summary could not form a chart, and the run exits with 1.
    const std::optional<ResultChart> chart = ResultChart::FromModel(summary);
    if (!chart) {
        std::printf("  the summary is no chart\n");
        return 1;
    }
    ResultChartView view;
    // The view is sized and shown so that grab renders a 1000 × 600 picture.
    view.resize(1000, 600);
    view.show();
    const double drawMs = best([&] {
        view.draw(*chart, ResultChartView::Kind::Bars, QStringLiteral("Doby zásahu"));
        // grab forces the painting, so the time includes rendering and not only the setup done by
        // draw.
        view.grab();
    });
    // Bars are counted as categories × series.
    std::printf("  %-40s %9lld bars %9.1f ms  (target under 100 ms)\n", "chart of 12 months drawn",
                qint64(chart->categories.size() * chart->series.size()), drawMs);
    // Exits 0 only when the per-row ratio is at most 3 and drawing takes under 100 ms.
    return perRow <= 3 * perRowAll && drawMs < 100 ? 0 : 1;
}
