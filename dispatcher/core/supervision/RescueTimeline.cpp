/*
 * Build turns a call's CallActions entries into up to five points. They are the arrival, the first
 * taking, the latest dispatch, the latest freeing, and the latest end of alarm or else the latest
 * resolution. A step with no row is skipped, and each interval is measured from the point kept
 * before it. Line formats one point, using Interval for its tail.
 */
#include "RescueTimeline.h"

#include "DayNumber.h"
#include "LiftGlobal.h"

#include <cmath>
#include <optional>

namespace RescueTimeline {
namespace {

QString whoOf(const CallActions::Entry& entry)
{
    // Login first, else the user number, else "-": user 3 without a login on PC1 gives "3 (PC1)".
    const QString user =
        entry.userLogin.isEmpty()
            ? (entry.idUser > 0 ? QString::number(entry.idUser) : QStringLiteral("-"))
            : entry.userLogin;
    return QStringLiteral("%1 (%2)").arg(user, entry.computerName);
}

} // namespace

QList<Point> Build(double casPrijmu, const QList<CallActions::Entry>& entries)
{
    using CallActions::Action;
    QList<Point> points{{QString::fromLatin1(Received), casPrijmu, {}, {}, 0, -1}};
    // For Taken (first true), the first matching row in list order wins and corrections stay 0.
    // For the other steps, the last one wins and every earlier row counts as a correction.
    const auto stepOf = [&entries](Action action, bool first) {
        const QString stored = CallActions::actionText(action);
        const CallActions::Entry* found = nullptr;
        int rows = 0;
        for (const CallActions::Entry& entry : entries) {
            if (entry.action != stored)
                continue;
            ++rows;
            if (!found || !first)
                found = &entry;
        }
        std::optional<Point> point;
        if (found)
            point = Point{stored,        found->stepTime,      whoOf(*found),
                          found->detail, first ? 0 : rows - 1, -1};
        return point;
    };
    const std::optional<Point> ended = stepOf(Action::AlarmEnded, false);
    for (const std::optional<Point>& step :
         {stepOf(Action::Taken, true), stepOf(Action::TechnicianDispatched, false),
          stepOf(Action::PassengersFreed, false),
          ended ? ended : stepOf(Action::Resolved, false)}) {
        if (!step)
            continue;
        Point point = *step;
        // Day numbers are converted to seconds: a gap of 0.001 day is 86.4 s, rounded to 86.
        point.secondsSincePrevious = std::llround((point.time - points.last().time) * 86400.0);
        points.append(point);
    }
    return points;
}

QString Interval(qint64 seconds)
{
    if (seconds < 0)
        return {};
    if (seconds < 60)
        return QStringLiteral("+%1 s").arg(seconds);
    // 90 s gives 1.5, which llround makes "+2 min"; 59 s stays "+59 s".
    return QStringLiteral("+%1 min").arg(std::llround(double(seconds) / 60.0));
}

QString Line(const Point& point, double dayOf)
{
    const QString caption = point.action == QLatin1String(Received)
                                ? GetMsg(1211)
                                : CallActions::actionCaption(point.action);
    const QString stamp = DayNumber::formatDateTime(point.time);
    const bool sameDay =
        dayOf >= 0 && DayNumber::formatDate(dayOf) == DayNumber::formatDate(point.time);
    // On the arrival's day, only the part of the stamp after its first space is kept.
    QStringList parts{sameDay ? stamp.mid(stamp.indexOf(u' ') + 1) : stamp, caption};
    if (!point.detail.isEmpty())
        parts << point.detail;
    if (!point.who.isEmpty())
        parts << point.who;
    if (point.corrections > 0)
        parts << GetMsg(1212).arg(point.corrections);
    const QString interval = Interval(point.secondsSincePrevious);
    if (!interval.isEmpty())
        parts << interval;
    return parts.join(QStringLiteral("  "));
}

} // namespace RescueTimeline
