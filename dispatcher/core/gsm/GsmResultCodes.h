#pragma once

#include <QStringView>

// Kinds of line a GSM modem sends on its own or to end a command's answer.
namespace GsmResultCodes {

// "RING", "+CLIP: …" and "+CREG: <stat>[,<lac>,<ci>]": lines the modem sends unasked, which may
// fall between the lines of an answer. The answer to "AT+CREG?" ("+CREG: <n>,<stat>") is not one.
bool isUnsolicitedLine(QStringView line);

// "OK", "ERROR", "+CMS ERROR: …" and "+CME ERROR: …": the last line of an answer.
bool isFinalResultLine(QStringView line);

} // namespace GsmResultCodes
