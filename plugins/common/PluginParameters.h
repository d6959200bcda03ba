#pragma once

#include "NameValueList.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

// Reading the parameter text inside a plug-in. Values reach the statement only as numbers the
// plug-in parsed itself, so nothing typed or stored can change what the statement does.
namespace PluginParameters {

// A failure of the report's parameters, with the message the viewer shows.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The value of name as a whole decimal number within [minimum, maximum]; throws Error naming
// the parameter when it is missing, not a whole number or out of range.
qint64 wholeNumber(const NameValueList& parameters, const QString& name, qint64 minimum,
                   qint64 maximum);

// "TRUE" in any letter case.
bool isTrue(const NameValueList& parameters, const QString& name);

// Day number of a moment (days since 30 December 1899, time of day as fraction).
double dayNumber(const QDateTime& localTime);
qint64 wholeDays(const QDate& date);

} // namespace PluginParameters
