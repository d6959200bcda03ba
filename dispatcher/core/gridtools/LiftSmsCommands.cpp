/*
 * Builds the three modem commands of an SMS and queues them on a modem line. The SMS is either a
 * lift command from a fixed list, with an optional number, or a free text made into plain ASCII.
 * Both builders check the numbers and command lengths first; on any error they return no commands,
 * so nothing partial is queued.
 */
#include "LiftSmsCommands.h"

#include "GsmCommand.h"
#include "TModemInfo.h"

#include <QRegularExpression>

QStringList LiftSmsCommands::commandNames()
{
    QStringList names{QStringLiteral("STAT"), QStringLiteral("RES1"), QStringLiteral("RES2"),
                      QStringLiteral("RST")};
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("MASTER%1").arg(i);
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("TEST%1").arg(i);
    return names;
}

bool LiftSmsCommands::needsNumber(const QString& command)
{
    // STAT, RES1, RES2 and RST sit at indexes 0 to 3; every MASTER and TEST name is at 4 or later.
    // An unknown command gives -1 and so false.
    return commandNames().indexOf(command) >= 4;
}

bool LiftSmsCommands::isPlausibleNumber(const QString& number)
{
    // Anchored at both ends, so a blank, a letter or a "+" past the start is refused: "+12345"
    // passes, "12 34" fails.
    static const QRegularExpression plain(QStringLiteral("^\\+?[0-9]+$"));
    return number.size() >= MinNumberLength && number.size() <= MaxNumberLength &&
           plain.match(number).hasMatch();
}

LiftSmsCommands::Result LiftSmsCommands::build(const QString& command, const QString& number,
                                               const QString& liftNumber)
{
    if (!commandNames().contains(command))
        return {Error::UnknownCommand, {}};
    const QString recipient = liftNumber.trimmed();
    if (!isPlausibleNumber(recipient))
        return {Error::BadLiftNumber, {}};
    QString text = command;
    if (needsNumber(command)) {
        const QString argument = number.trimmed();
        if (!isPlausibleNumber(argument))
            return {Error::BadNumber, {}};
        // A MASTER or TEST command becomes, for example, "MASTER1,+12345".
        text += u',' + argument;
    }
    const QString ok = QStringLiteral("OK\r");
    const QList<LineCommand> commands{
        {QStringLiteral("AT+CMGF=1"), ok},
        {QStringLiteral("AT+CMGS=") + recipient, QStringLiteral("> ")},
        {text + QChar(CtrlZ), ok},
    };
    for (const LineCommand& line : commands) {
        if (line.Command.size() > GsmCommands::MaxCommandLength)
            return {Error::TooLong, {}};
    }
    return {Error::None, commands};
}

QString LiftSmsCommands::plainText(const QString& text)
{
    QString plain;
    // Decomposition splits an accented letter into its base letter and a non-spacing mark, and the
    // mark is dropped: "č" becomes "c".
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            plain += u' ';
        else
            plain += c.unicode() < 0x7F ? c : QChar(u'?');
    }
    return plain.simplified().left(MaxTextLength);
}

LiftSmsCommands::Result LiftSmsCommands::buildMessage(const QString& recipient, const QString& text)
{
    const QString number = recipient.trimmed();
    if (!isPlausibleNumber(number))
        return {Error::BadNumber, {}};
    const QString ok = QStringLiteral("OK\r");
    const QList<LineCommand> commands{
        {QStringLiteral("AT+CMGF=1"), ok},
        {QStringLiteral("AT+CMGS=") + number, QStringLiteral("> ")},
        {plainText(text) + QChar(CtrlZ), ok},
    };
    // Only the first two commands are checked; the text is already bounded by plainText's
    // MaxTextLength instead.
    for (qsizetype i = 0; i < 2; ++i) {
        if (commands[i].Command.size() > GsmCommands::MaxCommandLength)
            return {Error::TooLong, {}};
    }
    return {Error::None, commands};
}

void LiftSmsCommands::queue(TModemInfo& line, const QList<LineCommand>& commands)
{
    for (const LineCommand& command : commands)
        line.appendCommand(command);
    // A negative CommandIndex means the line is idle; a busy line reaches the new commands after
    // those before them.
    if (line.CommandIndex < 0) {
        line.CommandIndex = 0;
        line.SendNextCommand();
    }
}
