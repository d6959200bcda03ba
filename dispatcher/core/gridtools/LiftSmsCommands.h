#pragma once

#include "LineCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

class TModemInfo;

// An SMS command to a lift's communicator, sent through a GSM modem line as three queued
// commands: text mode, "AT+CMGS=" with the lift's number (answered by the "> " prompt), and
// the text ended by Ctrl+Z.
//
// Both telephone numbers go into the modem dialogue, so each must be a plain number (digits,
// an optional leading "+", 3 to 20 characters) and every command must fit the queue's 25
// characters whole: cut, it would go to another number or leave the modem waiting for its
// Ctrl+Z. Nothing is built otherwise.
class LiftSmsCommands
{
public:
    static constexpr int MinNumberLength = 3;
    static constexpr int MaxNumberLength = 20;
    static constexpr char16_t CtrlZ = 26;

    enum class Error
    {
        None,
        UnknownCommand,
        BadLiftNumber,
        BadNumber,
        TooLong,
    };

    struct Result
    {
        Error error = Error::None;
        QList<LineCommand> commands;
    };

    // "STAT", "RES1", "RES2", "RST", "MASTER1" to "MASTER8", "TEST1" to "TEST8".
    static QStringList commandNames();
    // The MASTER and TEST commands carry a number.
    static bool needsNumber(const QString& command);
    static bool isPlausibleNumber(const QString& number);

    // number: the one typed for a MASTER or TEST command (ignored for the others); both
    // numbers are taken without blanks around them.
    static Result build(const QString& command, const QString& number, const QString& liftNumber);

    // A message of plain text to a person (a technician): the text loses its accents and every
    // control character (a Ctrl+Z or Esc inside would end or cancel it) and is cut to one SMS;
    // the number is checked as above. The text itself is no modem command and may be longer
    // than the commands' 25 characters.
    static constexpr int MaxTextLength = 160;
    static QString plainText(const QString& text);
    static Result buildMessage(const QString& recipient, const QString& text);

    // Appends the commands to the line's queue; an idle line starts with the first of them.
    static void queue(TModemInfo& line, const QList<LineCommand>& commands);
};
