#pragma once

#include <QDateTime>

// Date-and-time values in the database are day numbers: days since 30 December 1899 as a
// double, local time, the time of day as the fraction. Reports compare them with whole days.
namespace DayNumber {

double fromDateTime(const QDateTime& localTime);
QDateTime toDateTime(double dayNumber);
double now(); // local "now" of the program clock

QString formatDateTime(double dayNumber); // "dd.MM.yyyy hh:mm:ss"
QString formatDate(double dayNumber);     // "dd.MM.yyyy"

} // namespace DayNumber
