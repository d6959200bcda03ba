#pragma once

#include "LineCommand.h"

#include <QList>
#include <QString>

// A GSM modem's queue holds the lines' own commands; the answer is compared ignoring case,
// every line break one CR.
using GsmCommand = LineCommand;

// The commands the dispatcher sends to a GSM modem.
namespace GsmCommands {

// A queued command holds at most this many characters.
inline constexpr int MaxCommandLength = 25;

// The ten commands that prepare a modem, in order; the fourth is completed with the PIN or
// skipped once the answer to "AT+CPIN?" is known.
QList<GsmCommand> initialisation();

// "AT+CPMS="SM"": SMS are read from and deleted on the SIM. A modem that refuses the quoted
// name is asked once more with the bare one, "AT+CPMS=SM", which older modems took.
GsmCommand simStorage();
GsmCommand simStorageUnquoted();

// Registration query and SMS listing, appended every IntervalSms seconds.
QList<GsmCommand> periodicQuery();

// "AT+CEREG?" and "AT+CGREG?": asked when "AT+CREG?" does not say registered, since an LTE-only
// module may register there alone. A modem that refuses one of them is fine.
QList<GsmCommand> otherRegistrationQueries();
// "AT+CREG?", "AT+CGREG?" or "AT+CEREG?".
bool isRegistrationQuery(const GsmCommand& command);

GsmCommand deleteSms(const QString& index); // "AT+CMGD=" + index
GsmCommand hangUp();                        // "ATH" after a ringing call was seen
GsmCommand rejectCall(); // "AT+CHUP" when the ringing goes on after "ATH" was answered "OK"
GsmCommand registrationReportsOff(); // "AT+CREG=0" after an unsolicited "+CREG: 1"

// "AT+CPIN=" followed by the PIN, cut to MaxCommandLength characters.
QString enterPin(const QString& pin);

// The text with the PIN (and a new PIN after a PUK) of every "AT+CPIN=" in it replaced by
// "****": what is shown or logged of a command or of a modem's echo of it.
QString maskPin(const QString& text);

} // namespace GsmCommands
