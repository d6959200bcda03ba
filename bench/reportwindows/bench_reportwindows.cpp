// A large report result on PostgreSQL, as the viewer reads it: the time until its first rows
// can be shown, the peak memory of the process (VmHWM) then, after moving to its last row and
// after exporting it to .xlsx and .csv; beside it, for reference, the same result read by a model
// over a scrollable query (QPSQL then hands over the result whole) and by a forward-only query
// (row by row). Each size and way runs in a process of its own, so that each peak is its own.
// Run: build/bench/reportwindows/bench_reportwindows [rows ...]   (default 10000 1000000)
#include "PostgresServer.h"
#include "ReportsDatabase.h"
#include "ResultExport.h"
#include "SqlDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The peak resident memory of this process so far, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QString statement(int rows)
{
    return QStringLiteral("SELECT Id, CasPrijmu, Obec, Ulice, VyrobniCislo FROM ResultRows WHERE "
                          "Id <= %1 ORDER BY Id")
        .arg(rows);
}

// One size, one way; prints one line.
int child(const QString& url, int rows, const QString& way)
{
    ReportsDatabase database;
    database.open(url);
    const double before = peakMiB();
    QElapsedTimer timer;
    timer.start();
    if (way == QLatin1String("forward")) {
        // QPSQL reads a forward-only query row by row.
        QSqlQuery query(database.main());
        query.setForwardOnly(true);
        if (!query.exec(statement(rows)) || !query.next())
            return 1;
        const double first = msSince(timer);
        std::printf("%9d  %-14s %10.1f ms %9.1f MiB   (%.1f MiB before)\n", rows, "forward only",
                    first, peakMiB(), before);
        return 0;
    }
    if (way == QLatin1String("model")) {
        // The model over a scrollable query, as the viewer read results before: QPSQL hands
        // over the whole result.
        SqlDataSet result;
        result.setConnection(database.main());
        result.setStatement(statement(rows));
        if (!result.open())
            return 1;
        const double first = msSince(timer);
        std::printf("%9d  %-14s %10.1f ms %9.1f MiB   (%.1f MiB before)\n", rows, "whole result",
                    first, peakMiB(), before);
        return 0;
    }
    SqlDataSet result;
    result.setStatement(statement(rows));
    if (!database.openReadOnly(result) || result.rowCount() == 0) {
        std::printf("failed: %s\n", qPrintable(result.lastErrorText()));
        return 1;
    }
    const QVariant firstValue = result.data(result.index(0, 0));
    const double first = msSince(timer);
    const double peakFirst = peakMiB();
    timer.restart();
    result.fetchAll();
    const QVariant lastValue = result.data(result.index(result.rowCount() - 1, 0));
    const double last = msSince(timer);
    const double peakLast = peakMiB();
    if (firstValue.toInt() != 1 || lastValue.toInt() != rows) {
        std::printf("wrong rows: %d … %d\n", firstValue.toInt(), lastValue.toInt());
        return 1;
    }
    QTemporaryDir dir;
    double exportMs[2] = {};
    int written[2] = {};
    const char* names[] = {"result.xlsx", "result.csv"};
    for (int i = 0; i < 2; ++i) {
        timer.restart();
        const ResultExport::Result done =
            ResultExport::write(dir.filePath(QLatin1String(names[i])),
                                {"Id", "CasPrijmu", "Obec", "Ulice", "VyrobniCislo"}, &result);
        exportMs[i] = msSince(timer);
        written[i] = done.outcome == ResultExport::Outcome::Written ? done.rows : -1;
    }
    std::printf("%9d  %-14s %10.1f ms %9.1f MiB | last row %8.1f ms %7.1f MiB | .xlsx %8d rows "
                "%9.1f ms | .csv %8d rows %8.1f ms | peak %7.1f MiB (%.1f before)\n",
                rows, "server cursor", first, peakFirst, last, peakLast, written[0], exportMs[0],
                written[1], exportMs[1], peakMiB(), before);
    return written[0] == rows && written[1] == rows ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--child"))
        return child(arguments.value(2), arguments.value(3).toInt(), arguments.value(4));
    QList<int> sizes;
    for (int i = 1; i < arguments.size(); ++i)
        sizes << arguments[i].toInt();
    if (sizes.isEmpty())
        sizes = {10000, 1000000};
    if (PostgresServer::binaries().isEmpty()) {
        std::printf("no PostgreSQL server binaries\n");
        return 1;
    }
    PostgresServer server;
    if (!server.init() || !server.createDatabase(QStringLiteral("bench"))) {
        std::printf("server: %s\n", qPrintable(server.error()));
        return 1;
    }
    const int most = *std::max_element(sizes.begin(), sizes.end());
    if (!server.psql(QStringLiteral("bench"),
                     QStringLiteral("CREATE TABLE ResultRows AS SELECT g AS Id, 44000 + g / "
                                    "1440.0 AS CasPrijmu, 'Obec ' || (g % 500) AS Obec, 'Ulice ' "
                                    "|| g AS Ulice, 'S' || g AS VyrobniCislo FROM "
                                    "generate_series(1, %1) g; ALTER TABLE ResultRows ADD "
                                    "PRIMARY KEY (Id); ANALYZE ResultRows")
                         .arg(most))) {
        std::printf("filling failed: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::printf(
        "Result rows on PostgreSQL: first rows ready, peak memory (VmHWM) of the process\n");
    std::fflush(stdout);
    int failures = 0;
    QMap<int, double> cursorPeaks; // rows -> peak MiB with the server cursor
    for (const char* way : {"cursor", "model", "forward"}) {
        for (const int rows : sizes) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(app.applicationFilePath(),
                      {QStringLiteral("--child"), server.url(QStringLiteral("bench")),
                       QString::number(rows), QLatin1String(way)});
            run.waitForFinished(-1);
            const QByteArray line = run.readAllStandardOutput();
            std::printf("%s", line.constData());
            std::fflush(stdout);
            failures += run.exitCode() != 0;
            const qsizetype peak = line.indexOf("| peak ");
            if (qstrcmp(way, "cursor") == 0 && peak >= 0)
                cursorPeaks[rows] = line.mid(peak + 7).trimmed().split(' ').value(0).toDouble();
        }
    }
    if (cursorPeaks.size() > 1 && cursorPeaks.first() > 0)
        std::printf("server cursor: peak with %d rows / peak with %d rows = %.2f\n",
                    cursorPeaks.lastKey(), cursorPeaks.firstKey(),
                    cursorPeaks.last() / cursorPeaks.first());
    return failures == 0 ? 0 : 1;
}
