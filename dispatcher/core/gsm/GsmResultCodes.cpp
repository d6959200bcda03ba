#include "GsmResultCodes.h"

namespace GsmResultCodes {
namespace {
bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The unsolicited form has the registration state first; the queried form has the report mode
// first and the state second, so a plain number in second place marks the answer to a query.
bool isUnsolicitedRegistration(QStringView parameters)
{
    const qsizetype comma = parameters.indexOf(u',');
    if (comma < 0)
        return true;
    QStringView second = parameters.mid(comma + 1);
    const qsizetype nextComma = second.indexOf(u',');
    if (nextComma >= 0)
        second = second.left(nextComma);
    return !isDigits(second.trimmed());
}
} // namespace

bool isUnsolicitedLine(QStringView line)
{
    if (line.compare(u"RING", Qt::CaseInsensitive) == 0)
        return true;
    if (line.startsWith(u"+CLIP:", Qt::CaseInsensitive))
        return true;
    return line.startsWith(u"+CREG:", Qt::CaseInsensitive) &&
           isUnsolicitedRegistration(line.mid(6));
}

bool isFinalResultLine(QStringView line)
{
    return line.compare(u"OK", Qt::CaseInsensitive) == 0 ||
           line.compare(u"ERROR", Qt::CaseInsensitive) == 0 ||
           line.startsWith(u"+CMS ERROR:", Qt::CaseInsensitive) ||
           line.startsWith(u"+CME ERROR:", Qt::CaseInsensitive);
}

} // namespace GsmResultCodes
