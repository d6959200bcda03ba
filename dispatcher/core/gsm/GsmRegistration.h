#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Network registration as a modem states it in "+CREG", "+CGREG", "+CEREG" and "+C5GREG" lines
// (3GPP TS 27.007), in both forms: the answer to a query ("+CREG: <n>,<stat>[,<lac>,<ci>…]")
// and the unsolicited report ("+CREG: <stat>[,<lac>,<ci>…]"), with or without the optional
// location and technology fields.
namespace GsmRegistration {

struct Report
{
    QString name;        // "+CREG", "+CGREG", "+CEREG" or "+C5GREG", in upper case
    int stat = 0;        // <stat>, 0 to 10
    bool answer = false; // the answer to a query, not an unsolicited report
};

// The report a line holds; none for any other line or a <stat> outside 0 to 10.
std::optional<Report> read(QStringView line);

// Home (1), roaming (5), registered for SMS only (6, 7) and registered with CSFB not preferred
// (9, 10): the modem can receive SMS. Searching, denied, unknown and emergency-only are not.
bool isRegistered(int stat);

// Some complete line of the text (lines end with CR) reports the modem registered, in either
// form and by any of the four names.
bool anyLineRegistered(QStringView text);

} // namespace GsmRegistration
