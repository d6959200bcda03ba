/*
 * Holds the program-wide replaceable clocks behind one mutex. utcNow and elapsedMs use a test
 * source when one is set and fall back to the system clocks otherwise.
 */
#include "Clock.h"

#include <QElapsedTimer>

#include <mutex>

namespace Clock {
namespace {
std::mutex sourceMutex;
Source currentSource;
ElapsedSource currentElapsedSource;
} // namespace

void setSource(Source source)
{
    std::lock_guard lock(sourceMutex);
    currentSource = source;
    // Cleared first, so a null source also drops the derived elapsed clock.
    currentElapsedSource = {};
    if (source)
        currentElapsedSource = [source] { return source().toMSecsSinceEpoch(); };
}

void resetSource()
{
    setSource({});
}

void setElapsedSource(ElapsedSource source)
{
    std::lock_guard lock(sourceMutex);
    currentElapsedSource = std::move(source);
}

QDateTime utcNow()
{
    std::lock_guard lock(sourceMutex);
    // The source runs while the mutex is held, so it must not call back into Clock.
    return currentSource ? currentSource().toUTC() : QDateTime::currentDateTimeUtc();
}

QDateTime localNow()
{
    return utcNow().toLocalTime();
}

qint64 elapsedMs()
{
    {
        std::lock_guard lock(sourceMutex);
        if (currentElapsedSource)
            return currentElapsedSource();
    }
    // The monotonic clock's own reading (time since boot), never 0 where 0 means "never".
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

} // namespace Clock
