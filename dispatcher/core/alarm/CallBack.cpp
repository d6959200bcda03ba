/*
 * Builds the board commands of a call-back: the number with each plus turned into 00, put into
 * four fixed templates.
 */
#include "CallBack.h"

namespace CallBack {

namespace {
constexpr int commandLength = 25;
} // namespace

QString Number(const QString& telefonniCislo)
{
    QString number = telefonniCislo;
    return number.replace(QLatin1Char('+'), QLatin1String("00"));
}

QList<CallBackCommand> Commands(const QString& number)
{
    static const char* const templates[] = {"AT@NORM", "ATA", "ATDE<num>", "AT@AUTO"};
    const QString answer = QStringLiteral("OK\r\n");
    QList<CallBackCommand> commands;
    for (const char* text : templates) {
        QString command = QLatin1String(text);
        command.replace(QLatin1String("<num>"), number);
        // Every command is paired with the same expected reply, and both are cut to commandLength;
        // for example, ATDE followed by a 22-digit number is 26 characters and loses its last
        // digit.
        commands.append({command.left(commandLength), answer.left(commandLength)});
    }
    return commands;
}

} // namespace CallBack
