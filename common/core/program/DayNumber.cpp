/*
 * Converts between QDateTime and local day numbers counted from the epoch below. now() reads the
 * program clock, so tests that move that clock move the day number too.
 */
#include "DayNumber.h"

#include "Clock.h"

#include <cmath>

namespace DayNumber {
namespace {
const QDate epoch(1899, 12, 30);
constexpr double msecsPerDay = 86400000.0;
} // namespace

double fromDateTime(const QDateTime& time)
{
    // A UTC input is converted first, so its fraction is the local time of day.
    const QDateTime local = time.toLocalTime();
    return double(epoch.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / msecsPerDay;
}

QDateTime toDateTime(double dayNumber)
{
    const double days = std::floor(dayNumber);
    // floor keeps the fraction non-negative: -0.25 gives days -1 and 18:00, that is 29 Dec 1899
    // 18:00.
    qint64 msecs = std::llround((dayNumber - days) * msecsPerDay);
    qint64 whole = qint64(days);
    // A fraction that rounds to 86400000 ms, for example 0.9999999999, becomes midnight of the
    // next day, since QTime cannot hold 24:00.
    if (msecs >= qint64(msecsPerDay)) {
        msecs -= qint64(msecsPerDay);
        ++whole;
    }
    return QDateTime(epoch.addDays(whole), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double now()
{
    return fromDateTime(Clock::localNow());
}

QString formatDateTime(double dayNumber)
{
    return toDateTime(dayNumber).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString formatDate(double dayNumber)
{
    return toDateTime(dayNumber).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace DayNumber
