#include "SoakFigures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <cmath>

LatencySummary LatencySummary::of(QList<qint64> values)
{
    LatencySummary summary;
    summary.count = int(values.size());
    if (values.isEmpty())
        return summary;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    const auto rank = [&](double share) {
        const qsizetype index = qsizetype(std::ceil(share * double(values.size()))) - 1;
        return values[std::clamp<qsizetype>(index, 0, values.size() - 1)];
    };
    summary.median = rank(0.5);
    summary.p99 = rank(0.99);
    summary.max = values.last();
    return summary;
}

QJsonObject LatencySummary::toJson() const
{
    return {{QStringLiteral("count"), count},
            {QStringLiteral("median_ms"), median},
            {QStringLiteral("p99_ms"), p99},
            {QStringLiteral("max_ms"), max}};
}

ProcessUse ProcessUse::read(qint64 pid, qint64 atMs)
{
    ProcessUse use;
    use.atMs = atMs;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    QFile status(base + QStringLiteral("status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                use.rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("RssAnon:"))
                use.rssAnonKb = line.mid(8).trimmed().split(' ').value(0).toLongLong();
        }
    }
    use.openFiles = int(QDir(base + QStringLiteral("fd"))
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                            .size());
    QFile stat(base + QStringLiteral("stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // The command name may hold blanks; the fields after its closing parenthesis do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
        const double ticks = double(sysconf(_SC_CLK_TCK));
        use.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    return use;
}

QJsonObject ProcessUse::toJson() const
{
    return {{QStringLiteral("rss_kb"), rssKb},
            {QStringLiteral("rss_anon_kb"), rssAnonKb},
            {QStringLiteral("open_files"), openFiles},
            {QStringLiteral("cpu_s"), cpuSeconds},
            {QStringLiteral("at_s"), double(atMs) / 1000.0}};
}

namespace {

double perHour(double change, qint64 fromMs, qint64 toMs)
{
    const double hours = double(toMs - fromMs) / 3600000.0;
    return hours > 0 ? change / hours : 0;
}

QString latencyRow(const QString& name, const LatencySummary& s)
{
    return QStringLiteral("  %1 %2 %3 %4 %5\n")
        .arg(name, -22)
        .arg(s.count, 6)
        .arg(s.median, 9)
        .arg(s.p99, 9)
        .arg(s.max, 9);
}

} // namespace

double SoakFigures::Workstation::rssGrowthPerHour() const
{
    if (measuredMs() == 0)
        return 0;
    return perHour(100.0 * double(last.rssKb - first.rssKb) / double(first.rssKb), first.atMs,
                   last.atMs);
}

QString SoakFigures::table() const
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("Soak run: %1, seed %2, %3 s\n")
               .arg(engine)
               .arg(seed)
               .arg(durationMs / 1000);
    out << QStringLiteral("  %1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("kind"), -22)
               .arg(QStringLiteral("placed"), 6)
               .arg(QStringLiteral("stored"), 9)
               .arg(QStringLiteral("duplicate"), 9)
               .arg(QStringLiteral("lost"), 9);
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        out << QStringLiteral("  %1 %2 %3 %4 %5\n")
                   .arg(it.key(), -22)
                   .arg(it->placed, 6)
                   .arg(it->stored, 9)
                   .arg(it->duplicates, 9)
                   .arg(it->lost, 9);
    for (const auto& [title, groups] :
         {std::pair{QStringLiteral("placed -> row (ms)"), &toRowMs},
          std::pair{QStringLiteral("placed -> alarm on every workstation (ms)"), &toAlarmMs},
          std::pair{QStringLiteral("commit (the writer's own alarm) -> alarm, by workstation (ms)"),
                    &commitToAlarmMs}}) {
        out << QStringLiteral("%1\n  %2 %3 %4 %5 %6\n")
                   .arg(title)
                   .arg(QStringLiteral("period"), -22)
                   .arg(QStringLiteral("calls"), 6)
                   .arg(QStringLiteral("median"), 9)
                   .arg(QStringLiteral("p99"), 9)
                   .arg(QStringLiteral("max"), 9);
        for (auto it = groups->begin(); it != groups->end(); ++it)
            out << latencyRow(it.key(), LatencySummary::of(it.value()));
    }
    out << QStringLiteral("faults (injected / survived)\n");
    for (auto it = faultsInjected.begin(); it != faultsInjected.end(); ++it)
        out << QStringLiteral("  %1 %2 / %3\n")
                   .arg(it.key(), -22)
                   .arg(it.value())
                   .arg(faultsSurvived.value(it.key()));
    out << QStringLiteral("alarms not due (workstation down): %1\n").arg(alarmsMissedWhileDown);
    out << QStringLiteral("workstations: RSS kB (of it anonymous), open files, CPU s (first -> "
                          "last; RSS growth per hour of the first)\n");
    for (auto it = workstations.begin(); it != workstations.end(); ++it) {
        const Workstation& w = it.value();
        if (w.measuredMs() == 0) {
            out << QStringLiteral("  %1 not followed to the end (started again %2 times, the last "
                                  "process younger than the warm-up)\n")
                       .arg(it.key())
                       .arg(w.restarts);
            continue;
        }
        out << QStringLiteral("  %1 RSS %2 -> %3 (%4 -> %5) (%6 %/h over %7 min), files %8 -> %9, "
                              "CPU %10 -> %11, restarts %12\n")
                   .arg(it.key())
                   .arg(w.first.rssKb)
                   .arg(w.last.rssKb)
                   .arg(w.first.rssAnonKb)
                   .arg(w.last.rssAnonKb)
                   .arg(w.rssGrowthPerHour(), 0, 'f', 1)
                   .arg(w.measuredMs() / 60000)
                   .arg(w.first.openFiles)
                   .arg(w.last.openFiles)
                   .arg(w.first.cpuSeconds, 0, 'f', 1)
                   .arg(w.last.cpuSeconds, 0, 'f', 1)
                   .arg(w.restarts);
    }
    out << (failures.isEmpty() ? QStringLiteral("RESULT: passed\n")
                               : QStringLiteral("RESULT: FAILED (%1)\n").arg(failures.size()));
    for (const QString& failure : failures)
        out << QStringLiteral("  ") << failure << '\n';
    return text;
}

QJsonObject SoakFigures::toJson() const
{
    QJsonObject kindsJson;
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        kindsJson.insert(it.key(), QJsonObject{{QStringLiteral("placed"), it->placed},
                                               {QStringLiteral("stored"), it->stored},
                                               {QStringLiteral("duplicates"), it->duplicates},
                                               {QStringLiteral("lost"), it->lost}});
    const auto latencies = [](const QMap<QString, QList<qint64>>& groups) {
        QJsonObject json;
        for (auto it = groups.begin(); it != groups.end(); ++it)
            json.insert(it.key(), LatencySummary::of(it.value()).toJson());
        return json;
    };
    QJsonObject faults;
    for (auto it = faultsInjected.begin(); it != faultsInjected.end(); ++it)
        faults.insert(it.key(),
                      QJsonObject{{QStringLiteral("injected"), it.value()},
                                  {QStringLiteral("survived"), faultsSurvived.value(it.key())}});
    QJsonObject stations;
    for (auto it = workstations.begin(); it != workstations.end(); ++it)
        stations.insert(
            it.key(),
            QJsonObject{{QStringLiteral("first"), it->first.toJson()},
                        {QStringLiteral("last"), it->last.toJson()},
                        {QStringLiteral("followed_s"), double(it->measuredMs()) / 1000},
                        {QStringLiteral("rss_growth_pct_per_hour"),
                         it->measuredMs() > 0 ? QJsonValue(it->rssGrowthPerHour()) : QJsonValue()},
                        {QStringLiteral("restarts"), it->restarts}});
    return {{QStringLiteral("engine"), engine},
            {QStringLiteral("seed"), qint64(seed)},
            {QStringLiteral("duration_s"), double(durationMs) / 1000.0},
            {QStringLiteral("kinds"), kindsJson},
            {QStringLiteral("placed_to_row"), latencies(toRowMs)},
            {QStringLiteral("placed_to_alarm"), latencies(toAlarmMs)},
            {QStringLiteral("commit_to_alarm"), latencies(commitToAlarmMs)},
            {QStringLiteral("faults"), faults},
            {QStringLiteral("alarms_not_due_workstation_down"), alarmsMissedWhileDown},
            {QStringLiteral("workstations"), stations},
            {QStringLiteral("failures"), QJsonArray::fromStringList(failures)},
            {QStringLiteral("passed"), failures.isEmpty()}};
}
