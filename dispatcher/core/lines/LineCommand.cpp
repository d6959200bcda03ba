/*
 * Builds the eight board options in a fixed order, all disabled: the reset option awaits
 * "RESET\r\n" and the rest await "OK\r\n". Only the six TYPE, TYPG and GLW options show a check
 * box.
 */
#include "LineCommand.h"

LineOptions DefaultLineOptions()
{
    const QString ok = QStringLiteral("OK\r\n");
    return {{{QStringLiteral("AT@RESET"), QStringLiteral("RESET\r\n"), false},
             {QStringLiteral("AT@AUTO"), ok, false},
             {QStringLiteral("AT@TYPE0"), ok, true},
             {QStringLiteral("AT@TYPE1"), ok, true},
             {QStringLiteral("AT@TYPG0"), ok, true},
             {QStringLiteral("AT@TYPG1"), ok, true},
             {QStringLiteral("AT@GLW0"), ok, true},
             {QStringLiteral("AT@GLW1"), ok, true}}};
}
