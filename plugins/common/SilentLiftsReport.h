#pragma once

#include <QDateTime>
#include <QString>

// The silent-lifts report: the lifts under supervision whose latest service call is older than
// a number of hours, or that never made one.
namespace SilentLiftsReport {

QString visibleControls();

// The statement for the parameter text at the moment now; throws PluginParameters::Error when
// the hours are missing, not a whole number or outside 1 to 8760.
QString sql(const QString& parameterText, const QDateTime& now);

// The threshold day number as written into the statement: "." as decimal separator, up to 15
// significant digits, whatever the computer's regional settings.
QString formatDayNumber(double dayNumber);

// The trace of the last run: the parameter text, its lines each ended by CR LF, then the
// statement (when there is one). False when the file cannot be written.
bool writeTrace(const QString& path, const QString& parameterText, const QString& statement);

} // namespace SilentLiftsReport
