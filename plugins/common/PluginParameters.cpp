/*
 * Checks and converts single values of a parsed parameter list, and turns dates into day numbers
 * counted from dayZero.
 */
#include "PluginParameters.h"

#include <QDateTime>

namespace PluginParameters {
namespace {
// This is day 0, so 31 December 1899 is day 1 and 2 January 1900 is day 3.
const QDate dayZero(1899, 12, 30);
}

qint64 wholeNumber(const NameValueList& parameters, const QString& name, qint64 minimum,
                   qint64 maximum)
{
    if (!parameters.contains(name))
        throw Error(QStringLiteral("Chybí parametr %1.").arg(name).toStdString());
    const QString text = parameters.value(name).trimmed();
    bool ok = false;
    // Fails for empty text, for a fraction such as "12.5" and for a value beyond 64 bits.
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("Parametr %1 musí být celé číslo, ne \"%2\".")
                        .arg(name, text.left(40))
                        .toStdString());
    if (number < minimum || number > maximum)
        throw Error(QStringLiteral("Parametr %1 musí ležet mezi %2 a %3.")
                        .arg(name)
                        .arg(minimum)
                        .arg(maximum)
                        .toStdString());
    return number;
}

bool isTrue(const NameValueList& parameters, const QString& name)
{
    // Only the word itself counts: "1" or "yes" is false.
    return parameters.value(name).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) ==
           0;
}

double dayNumber(const QDateTime& localTime)
{
    // Example: 2 January 1900 at 18:00 gives 3 + 64800000 / 86400000 = 3.75.
    return double(wholeDays(localTime.date())) + localTime.time().msecsSinceStartOfDay() / 86400000.0;
}

qint64 wholeDays(const QDate& date)
{
    return dayZero.daysTo(date);
}

} // namespace PluginParameters
