#include "SoakSchedule.h"

#include <QRandomGenerator>

#include <algorithm>

QStringList SoakSchedule::faultKinds(const QString& engine, bool fullDisk)
{
    QStringList kinds;
    if (engine == QLatin1String("postgresql"))
        kinds << QStringLiteral("server-stopped") << QStringLiteral("server-restart");
    else
        kinds << QStringLiteral("database-held");
    kinds << QStringLiteral("board-unplugged") << QStringLiteral("modem-silent")
          << QStringLiteral("dispatcher-killed") << QStringLiteral("udp-dropped")
          << QStringLiteral("udp-delayed");
    if (fullDisk)
        kinds << QStringLiteral("journal-disk-full");
    return kinds;
}

qint64 SoakSchedule::faultLengthMs(const QString& kind)
{
    // Longer than a dispatcher waits for a busy database: the calls go to its journal.
    if (kind == QLatin1String("database-held") || kind == QLatin1String("server-stopped"))
        return 20000;
    // The database is away and the journal's disk full as long.
    if (kind == QLatin1String("journal-disk-full"))
        return 15000;
    if (kind == QLatin1String("board-unplugged"))
        return 6000;
    if (kind == QLatin1String("modem-silent"))
        return 15000;
    if (kind.startsWith(QLatin1String("udp-")))
        return 12000;
    // dispatcher-killed: down until started again; server-restart: down at once and started
    // again, the time is what follows.
    return 4000;
}

QList<SoakEvent> SoakSchedule::make(quint32 seed, qint64 durationMs, int workstations, int lifts,
                                    const QStringList& kinds)
{
    QRandomGenerator random(seed);
    QList<SoakEvent> events;
    // Calls: one every 1.5 to 4 seconds; six in ten emergency calls, two service calls, two SMS.
    for (qint64 at = 2000 + random.bounded(2000); at < durationMs;
         at += 1500 + random.bounded(2500)) {
        SoakEvent event;
        event.atMs = at;
        event.lift = int(random.bounded(lifts));
        event.workstation = 1 + int(random.bounded(workstations));
        const int draw = int(random.bounded(10));
        event.type = draw < 6   ? SoakEvent::Type::Emergency
                     : draw < 8 ? SoakEvent::Type::Service
                                : SoakEvent::Type::Sms;
        event.variant = int(random.bounded(3));
        events.append(event);
    }
    // Bursts: every 30 to 60 seconds, several calls on several boards at once.
    for (qint64 at = 10000 + random.bounded(20000); at < durationMs;
         at += 30000 + random.bounded(30000)) {
        SoakEvent event;
        event.atMs = at;
        event.type = SoakEvent::Type::Burst;
        event.lift = int(random.bounded(lifts));
        events.append(event);
    }
    const auto fault = [&](qint64 at, const QString& kind) {
        SoakEvent event;
        event.atMs = at;
        event.type = SoakEvent::Type::Fault;
        event.fault = kind;
        // The first workstation is never killed, so that one process lives through the whole
        // run and its use of memory can be followed.
        event.workstation = kind == QLatin1String("dispatcher-killed") && workstations > 1
                                ? 2 + int(random.bounded(workstations - 1))
                                : 1 + int(random.bounded(workstations));
        events.append(event);
    };
    if (durationMs <= 10 * 60 * 1000) {
        // Every kind once, one after the other, as many as the run holds.
        qint64 at = 10000;
        for (const QString& kind : kinds) {
            if (at + faultLengthMs(kind) > durationMs - 5000)
                break;
            fault(at, kind);
            at += faultLengthMs(kind) + 5000;
        }
    } else {
        for (qint64 at = 60000; at < durationMs - 60000; at += 60000 + random.bounded(60000))
            fault(at, kinds[random.bounded(int(kinds.size()))]);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SoakEvent& a, const SoakEvent& b) { return a.atMs < b.atMs; });
    return events;
}
