#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// Latencies of one group of calls: median, 99th percentile and maximum in milliseconds.
struct LatencySummary
{
    int count = 0;
    qint64 median = 0;
    qint64 p99 = 0;
    qint64 max = 0;

    static LatencySummary of(QList<qint64> values);
    QJsonObject toJson() const;
};

// A dispatcher's use of the machine at one moment (from /proc).
struct ProcessUse
{
    qint64 rssKb = 0;
    qint64 rssAnonKb = 0; // the part of rssKb that is the process's own (heap, stacks, images)
    int openFiles = 0;
    double cpuSeconds = 0;
    qint64 atMs = 0; // since the start of the run

    static ProcessUse read(qint64 pid, qint64 atMs);
    QJsonObject toJson() const;
};

// What a soak run prints at its end: counts, latencies by period, faults and process use.
struct SoakFigures
{
    struct Kind
    {
        int placed = 0;
        int stored = 0;
        int duplicates = 0;
        int lost = 0;
    };
    struct Workstation
    {
        ProcessUse first; // after the warm-up
        ProcessUse last;
        int restarts = 0;
        qint64 firstPid = 0; // the process the first figures are of

        // How long the process was followed: 0 when the last figures are not of it.
        qint64 measuredMs() const
        {
            return last.atMs > first.atMs && first.rssKb > 0 ? last.atMs - first.atMs : 0;
        }
        // Growth of the resident memory in percent of its first figure, per hour.
        double rssGrowthPerHour() const;
    };

    QString engine;
    quint32 seed = 0;
    qint64 durationMs = 0;
    QMap<QString, Kind> kinds;              // emergency, service, sms
    QMap<QString, QList<qint64>> toRowMs;   // by period: quiet or a fault kind
    QMap<QString, QList<qint64>> toAlarmMs; // by period
    // From the writer's own alarm, right after its commit, to the alarm: by workstation.
    QMap<QString, QList<qint64>> commitToAlarmMs;
    QMap<QString, int> faultsInjected;       // by fault kind
    QMap<QString, int> faultsSurvived;       // by fault kind
    QMap<QString, Workstation> workstations; // by computer name
    int alarmsMissedWhileDown = 0;
    QStringList failures;

    QString table() const;
    QJsonObject toJson() const;
};
