#pragma once

#include <QStringView>

// Kinds of line a GSM modem sends on its own or to end a command's answer.
namespace GsmResultCodes {

// Lines the modem sends unasked, which may fall between the lines of an answer or of an SMS
// listing: "RING", "+CLIP: …", "+CREG: <stat>[,<lac>,<ci>]" and the other unsolicited result
// codes of 3GPP TS 27.007 and 27.005 (new and stored messages and status reports "+CMTI",
// "+CMT", "+CDSI", "+CDS", "+CBM", USSD "+CUSD", indicators "+CIEV", "+CRING", time zone,
// SIM and packet registration reports, "NO CARRIER" after a caller gave up), the start-up lines
// of common modems ("RDY", "Call Ready", "SMS Ready") and every vendor line starting with "^"
// ("^SYSSTART", "^RSSI", …). The answer to "AT+CREG?" ("+CREG: <n>,<stat>") is not one.
bool isUnsolicitedLine(QStringView line);

// "+CMT", "+CDS" and "+CBM": the line after this unsolicited line is its message, not an answer.
bool isFollowedByMessageLine(QStringView line);

// "OK", "ERROR", "+CMS ERROR: …" and "+CME ERROR: …": the last line of an answer.
bool isFinalResultLine(QStringView line);

// "ERROR", "+CMS ERROR: …" and "+CME ERROR: …": the modem refused the command.
bool isErrorResultLine(QStringView line);

} // namespace GsmResultCodes
