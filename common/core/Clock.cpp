#include "Clock.h"

#include <mutex>

namespace Clock {
namespace {
std::mutex sourceMutex;
Source currentSource;
} // namespace

void setSource(Source source)
{
    std::lock_guard lock(sourceMutex);
    currentSource = std::move(source);
}

void resetSource()
{
    setSource({});
}

QDateTime utcNow()
{
    std::lock_guard lock(sourceMutex);
    return currentSource ? currentSource().toUTC() : QDateTime::currentDateTimeUtc();
}

QDateTime localNow()
{
    return utcNow().toLocalTime();
}

} // namespace Clock
