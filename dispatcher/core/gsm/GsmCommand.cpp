#include "GsmCommand.h"

#include <QRegularExpression>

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
        answeredByOk(QStringLiteral("AT+CMGF=1")),
        answeredByOk(QStringLiteral("AT+CPMS=SM")),
        answeredByOk(QStringLiteral("AT^SSMSS=1")),
        answeredByOk(QStringLiteral("AT&W")),
        {QStringLiteral("AT+CREG?"), QStringLiteral("0,1\rOK\r")},
    };
}

QList<GsmCommand> periodicQuery()
{
    return {
        {QStringLiteral("AT+CREG?"), QStringLiteral("0,1\rOK\r")},
        answeredByOk(QStringLiteral("AT+CMGL=\"ALL\"")),
    };
}

GsmCommand deleteSms(const QString& index)
{
    return answeredByOk(QStringLiteral("AT+CMGD=") + index);
}

GsmCommand hangUp()
{
    return answeredByOk(QStringLiteral("ATH"));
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
