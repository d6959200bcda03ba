#pragma once

#include <QDateTime>

#include <functional>

// The one source of time of all programs. Tests replace it to move time forward instead of
// sleeping; everything that records or supervises time asks here.
namespace Clock {

using Source = std::function<QDateTime()>; // returns the current instant, in any time zone

void setSource(Source source);
void resetSource();

QDateTime utcNow();
QDateTime localNow();

} // namespace Clock

// The current date and time in UTC, to the millisecond.
inline QDateTime UtcNow()
{
    return Clock::utcNow();
}
