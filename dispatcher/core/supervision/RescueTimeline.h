#pragma once

#include "CallActions.h"

#include <QList>
#include <QString>

// The rescue of one call as a time line: received, taken, technician dispatched, passengers
// freed, end of alarm (or resolved), each at the time its latest row states, with the time
// since the point before it. A step recorded more than once counts as corrected.
namespace RescueTimeline {

struct Point
{
    QString action;  // stored action text; "received" for the call's arrival
    double time = 0; // day number
    QString who;     // user (workstation)
    QString detail;
    int corrections = 0;              // later rows of the same step
    qint64 secondsSincePrevious = -1; // -1 for the first point
};

inline constexpr auto Received = "received";

QList<Point> Build(double casPrijmu, const QList<CallActions::Entry>& entries);

// "+12 min", "+45 s"; empty for the first point.
QString Interval(qint64 seconds);
// One line of the detail: "12.12.2026 10:16:00  Převzato  admin (PC1)  +1 min"; the date is
// left out when it is the day of dayOf (the call's arrival).
QString Line(const Point& point, double dayOf = -1);

} // namespace RescueTimeline
