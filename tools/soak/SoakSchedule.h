#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a soak run does and when, drawn from a seed so that a run can be repeated: calls,
// service calls and SMS at random moments, bursts of calls, and faults. A short run gets every
// kind of fault once, spread over its middle; a long one a fault every minute or two.
struct SoakEvent
{
    enum class Type
    {
        Emergency,
        Service,
        Sms,
        Burst,
        Fault,
    };
    qint64 atMs = 0; // from the start of the schedule
    Type type = Type::Emergency;
    int lift = 0;
    int workstation = 1; // PC number: the board of an emergency call, a fault's victim
    int variant = 0;     // SMS: 0 plain, 1 UCS2, 2 several lines
    QString fault;       // one of SoakSchedule::faultKinds()
};

namespace SoakSchedule {

// The faults of a run on the engine ("sqlite" or "postgresql"): the database is held on SQLite
// and stopped or restarted on a server; the journal's full disk needs a tmpfs of its own.
QStringList faultKinds(const QString& engine, bool fullDisk);
// How long a fault lasts.
qint64 faultLengthMs(const QString& kind);
QList<SoakEvent> make(quint32 seed, qint64 durationMs, int workstations, int lifts,
                      const QStringList& kinds);

} // namespace SoakSchedule
