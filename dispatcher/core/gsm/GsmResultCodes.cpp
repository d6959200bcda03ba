/*
 * Classifies single modem lines, always ignoring case. Unsolicited lines are known by exact text
 * or prefix, registration lines by whether their second field is a plain number, and final results
 * by "OK" or an error text. isUnsolicitedLine and isFollowedByMessageLine let answer lines be
 * picked out between unsolicited ones; isErrorResultLine lets a refused command end.
 */
#include "GsmResultCodes.h"

#include <array>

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
    // No comma means a lone <stat>, as in "+CREG: 1": unsolicited. In "+CREG: 0,1" the second
    // field is digits, so it is a query's answer; in "+CREG: 1,"A1","B2"" it is quoted, so the
    // line is unsolicited.
    const qsizetype comma = parameters.indexOf(u',');
    if (comma < 0)
        return true;
    QStringView second = parameters.mid(comma + 1);
    const qsizetype nextComma = second.indexOf(u',');
    if (nextComma >= 0)
        second = second.left(nextComma);
    return !isDigits(second.trimmed());
}

bool startsWithAny(QStringView line, const auto& prefixes)
{
    for (const char16_t* prefix : prefixes) {
        if (line.startsWith(QStringView(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool equalsAny(QStringView line, const auto& texts)
{
    for (const char16_t* text : texts) {
        if (line.compare(QStringView(text), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Registration reports share the query's name; only their unsolicited form counts.
constexpr std::array registrationReports{u"+CREG:", u"+CGREG:", u"+CEREG:", u"+C5GREG:"};

constexpr std::array messageReports{u"+CMT:", u"+CDS:", u"+CBM:"};

// "^" alone matches every line beginning with a caret; an entry without a colon also matches
// longer words starting with it.
constexpr std::array unsolicitedPrefixes{
    u"+CLIP:", u"+CMTI:", u"+CDSI:",   u"+CBMI:",   u"+CUSD:", u"+CIEV:",     u"+CRING:",
    u"+CCWA:", u"+CSSI:", u"+CSSU:",   u"+CTZV:",   u"+CTZE:", u"+CTZEU:",    u"+CGEV:",
    u"+CPIN:", u"+CFUN:", u"+CSQN:",   u"+CUSATP:", u"+STIN:", u"+QIND:",     u"+QUSIM:",
    u"+WIND:", u"+PACSP", u"*PSUTTZ:", u"DST:",     u"#QSS:",  u"+SIM READY", u"^",
};

constexpr std::array unsolicitedLines{u"RING", u"NO CARRIER", u"RDY", u"Call Ready", u"SMS Ready"};

constexpr std::array errorPrefixes{u"+CMS ERROR:", u"+CME ERROR:"};
} // namespace

bool isUnsolicitedLine(QStringView line)
{
    // Registration names are checked last, because their answer form must not count as
    // unsolicited.
    if (equalsAny(line, unsolicitedLines) || startsWithAny(line, unsolicitedPrefixes) ||
        startsWithAny(line, messageReports))
        return true;
    for (const char16_t* report : registrationReports) {
        const QStringView name(report);
        if (line.startsWith(name, Qt::CaseInsensitive))
            return isUnsolicitedRegistration(line.mid(name.size()));
    }
    return false;
}

bool isFollowedByMessageLine(QStringView line)
{
    return startsWithAny(line, messageReports);
}

bool isFinalResultLine(QStringView line)
{
    return line.compare(u"OK", Qt::CaseInsensitive) == 0 || isErrorResultLine(line);
}

bool isErrorResultLine(QStringView line)
{
    // "ERROR" must be the whole line; the two prefixes match whatever code follows, such as "+CMS
    // ERROR: 322".
    return line.compare(u"ERROR", Qt::CaseInsensitive) == 0 || startsWithAny(line, errorPrefixes);
}

} // namespace GsmResultCodes
