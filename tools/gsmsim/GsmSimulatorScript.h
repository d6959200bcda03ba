#pragma once

#include <QString>
#include <QStringList>

class GsmModemSimulator;

// Script commands for a GsmModemSimulator, one a line; arguments are words or double-quoted
// texts ("\n", "\"" and "\\" inside quotes). execute() returns the reply line.
//
//   echo on|off                       pin <code>|none
//   register home|roaming|none|searching|denied|<stat 0-10>   what "AT+CREG?" answers
//   cgreg <stat>|off                  what "AT+CGREG?" answers (off: ERROR, the default)
//   cereg <stat>|off                  what "AT+CEREG?" answers (off: ERROR, the default)
//   regform plain|location|technology  fields after <stat> in registration answers
//   cregmode 0|1|2                    unsolicited registration reports
//   sms <sender> <stamp> <text> [<status>]   store an SMS ("" stamp: none); replies its index
//                                     (a text too long for one SMS is stored in parts)
//   smspdu <hex> <length> [<status>]  store a PDU as it is, listed with that TPDU length
//   smscoding auto|7bit|8bit|ucs2     coding of the SMS stored from now on (auto: 7-bit when
//                                     the alphabet holds the text, else UCS2)
//   smsparts <sender> <stamp> <text> <parts> <reference> [16]   a concatenated SMS, its text
//                                     cut into parts stored one by one; replies their indexes
//   storage strict|lenient            strict: "AT+CPMS=" takes only quoted names, and the
//                                     modem reads its empty own memory until one is chosen
//   list                              stored SMS, one a line
//   ring [<number> [<times> [<interval ms>]]]   RING and +CLIP, repeated until ATH; "": withheld
//   send <line>                       an unsolicited line
//   raw <hex>                         bytes as they are
//   garbage <count>                   reproducible random bytes
//   silent on|off                     log commands, answer nothing
//   hang                              answer nothing until the port is closed (then restart)
//   athignored on|off                 ATH answers OK but the call goes on ringing
//   chunk <size> [<delay ms>]         write output in pieces (0: whole)
//   splitcrlf on|off                  cut every CR LF between two pieces
//   interrupt <after> <line> | interrupt off   a line slipped into every listing
//   interrupt text <n> <line>         a line between the n-th message's header and its text
//   refuse <command> <answer> [<times>]  answer commands starting so with an error line
//   urc before|inside|after <command> <line> [<times>]   a line slipped in with an answer
//   rules off                         no more refusals and lines at commands
//   cut <bytes> [<delay ms>]          one write of the output to come ends after so many bytes
//   cutafter <text> [<delay ms>]      … or right after the text (escapes as in quotes)
//   log                               received commands, joined by " | "
//   clearlog
//   sent                              messages sent by "AT+CMGS=", one a line: "<number>: <text>"
class GsmSimulatorScript
{
public:
    explicit GsmSimulatorScript(GsmModemSimulator& modem) : m_modem(modem) {}

    // "ok", a value, or "error: …".
    QString execute(const QString& line);

    // Splits a script line; false when a quote is not closed.
    static bool tokenize(const QString& line, QStringList& words);

private:
    QString executeWords(const QStringList& words);
    QString executeFault(const QStringList& words);
    QString executeRule(const QStringList& words);

    GsmModemSimulator& m_modem;
};
