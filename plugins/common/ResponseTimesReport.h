#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The response-time report: per month of a period (optionally one client's lifts) the number of
// emergency calls and the times from the call's arrival to its taking, to the technician's
// dispatch and to the passengers' freeing, each as median, 90th percentile and maximum, and the
// shares of calls taken later than a limit in seconds (a call never taken counts as late) and
// freed later than a limit in minutes; or, as its second page, every call over a limit. A step
// recorded more than once counts with its latest row. Percentiles are nearest-rank: the value
// at rank ceil(p * n) of the month's n calls that have the step, ordered by time.
namespace ResponseTimesReport {

inline constexpr int defaultTakeLimitSeconds = 45;
// The two outputs as the selection grid lists them (no quotes: they go into its statement).
inline constexpr const char* summaryText = "Souhrn po měsících";
inline constexpr const char* overLimitsText = "Volání nad limity";
inline constexpr int defaultFreeLimitMinutes = 30;
// The date column of the calls over the limits; every other column of both pages is a month,
// a count, a duration with its unit or a share in per cent.
inline constexpr const char* arrivalColumn = "Čas příjmu";

struct Month
{
    QString label; // "2026-12"
    qint64 from;   // first day number (inclusive)
    qint64 to;     // day number after the last (exclusive)
};

// The calendar months of the days from first to last (inclusive), cut to them.
QList<Month> months(const QDate& first, const QDate& last);

QString visibleControls(const QDateTime& now);

// The statement for the parameter text; throws PluginParameters::Error for a missing or
// non-numeric date, a period longer than 10 years or reversed, limits that are no whole numbers
// in range, or the client filter on without a client.
QString sql(const QString& parameterText);

// The field names of the date columns of that statement's result, one a line (none for the
// monthly summary).
QString dateColumns(const QString& parameterText);

} // namespace ResponseTimesReport
