#include "GsmCommand.h"

#include <QRegularExpression>
#include <QStringList>

namespace GsmCommands {
namespace {
const QString ok = QStringLiteral("OK\r");

GsmCommand answeredByOk(const QString& command)
{
    return {command, ok};
}
} // namespace

QList<GsmCommand> initialisation()
{
    return {
        answeredByOk(QStringLiteral("AT&F")),
        // Echo is still on while the modem reads this command, so it comes back first.
        {QStringLiteral("ATE"), QStringLiteral("ATE\rOK\r")},
        answeredByOk(QStringLiteral("AT+CPIN?")),
        answeredByOk(QStringLiteral("AT+CPIN=")),
        answeredByOk(QStringLiteral("AT+CLIP=1")),
        // PDU mode: texts in every coding, and bounded by their declared length.
        answeredByOk(QStringLiteral("AT+CMGF=0")),
        simStorage(),
        answeredByOk(QStringLiteral("AT^SSMSS=1")),
        answeredByOk(QStringLiteral("AT&W")),
        // Any registration state ends the command; the dialogue reads the state from the answer.
        answeredByOk(QStringLiteral("AT+CREG?")),
    };
}

GsmCommand simStorage()
{
    // The storage is a string parameter: strict modems refuse it without its quotes.
    return answeredByOk(QStringLiteral("AT+CPMS=\"SM\""));
}

GsmCommand simStorageUnquoted()
{
    return answeredByOk(QStringLiteral("AT+CPMS=SM"));
}

QList<GsmCommand> periodicQuery()
{
    return {
        answeredByOk(QStringLiteral("AT+CREG?")),
        // Sending an SMS switches the modem to text mode; the listing needs PDU mode again.
        answeredByOk(QStringLiteral("AT+CMGF=0")),
        answeredByOk(QStringLiteral("AT+CMGL=4")),
    };
}

QList<GsmCommand> otherRegistrationQueries()
{
    return {answeredByOk(QStringLiteral("AT+CEREG?")), answeredByOk(QStringLiteral("AT+CGREG?"))};
}

bool isRegistrationQuery(const GsmCommand& command)
{
    static const QStringList queries{QStringLiteral("AT+CREG?"), QStringLiteral("AT+CGREG?"),
                                     QStringLiteral("AT+CEREG?")};
    return queries.contains(command.Command, Qt::CaseInsensitive);
}

GsmCommand deleteSms(const QString& index)
{
    return answeredByOk(QStringLiteral("AT+CMGD=") + index);
}

GsmCommand hangUp()
{
    return answeredByOk(QStringLiteral("ATH"));
}

GsmCommand rejectCall()
{
    return answeredByOk(QStringLiteral("AT+CHUP"));
}

GsmCommand registrationReportsOff()
{
    return answeredByOk(QStringLiteral("AT+CREG=0"));
}

QString enterPin(const QString& pin)
{
    return (QStringLiteral("AT+CPIN=") + pin).left(MaxCommandLength);
}

QString maskPin(const QString& text)
{
    if (!text.contains(QLatin1String("CPIN="), Qt::CaseInsensitive))
        return text;
    static const QRegularExpression pin(
        QStringLiteral("(AT\\+CPIN=)\"?[^\\s\",]*\"?(,\"?[^\\s\",]*\"?)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(pin, QStringLiteral("\\1****"));
    return masked;
}

} // namespace GsmCommands
