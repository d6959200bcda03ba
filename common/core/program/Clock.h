#pragma once

#include <QDateTime>

#include <functional>

// The one source of time of all programs. Tests replace it to move time forward instead of
// sleeping; everything that records or supervises time asks here.
//
// Two clocks: the time of day, for what records say (times of receipt, events), and the elapsed
// time, for every delay and time-out. The elapsed time only moves forward: an operator or a
// time service setting the time of day back or ahead changes no delay.
namespace Clock {

using Source = std::function<QDateTime()>; // returns the current instant, in any time zone
using ElapsedSource = std::function<qint64()>; // milliseconds, never decreasing

// A test clock: the time of day and the elapsed time both follow it.
void setSource(Source source);
void resetSource();
// Replaces the elapsed time alone (after setSource, which sets both).
void setElapsedSource(ElapsedSource source);

QDateTime utcNow();
QDateTime localNow();

// Milliseconds on the monotonic clock of the system (or the test's source); only differences
// mean anything.
qint64 elapsedMs();

} // namespace Clock

// The current date and time in UTC, to the millisecond.
inline QDateTime UtcNow()
{
    return Clock::utcNow();
}
