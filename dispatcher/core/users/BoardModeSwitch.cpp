#include "BoardModeSwitch.h"

#include "TModemInfo.h"
#include "TModems.h"

namespace BoardModeSwitch {
namespace {
constexpr int modeAskedFor = -2;
constexpr int modeAwaited = -1; // "AT@MOD?" sent, report not yet in
} // namespace

int QueueBoardMode(TModems& lines, int mode)
{
    int asked = 0;
    for (const auto& line : lines) {
        // Only boards know the mode commands; a GSM modem would answer ERROR and stall.
        if (!line->Active || line->TypeCall != 0 || !line->isBoardLine())
            continue;
        line->BoardMode = modeAskedFor;
        line->appendCommand({QStringLiteral("AT@MOD%1").arg(mode), QStringLiteral("OK\r\n")});
        line->appendCommand({QStringLiteral("AT@MOD?"), QStringLiteral("OK\r\n")});
        if (line->CommandIndex < 0) {
            line->CommandIndex = 0;
            line->SendNextCommand();
        }
        ++asked;
    }
    return asked;
}

namespace {

// The boards night mode is about: those the night button switches.
bool SwitchedBoard(const TModemInfo& line)
{
    return line.Active && line.TypeCall == 0 && line.isBoardLine();
}

bool StillToReport(const TModemInfo& line)
{
    // A board reported as not responding will not answer; it does not hold night back.
    return (line.BoardMode == modeAskedFor || line.BoardMode == modeAwaited) && line.LineState != 1;
}

} // namespace

std::optional<bool> NightDecision(const TModems& lines)
{
    bool waiting = false;
    bool anyBoard = false;
    for (const auto& line : lines) {
        if (!SwitchedBoard(*line))
            continue;
        anyBoard = true;
        if (line->BoardMode == 1)
            return false;
        if (StillToReport(*line))
            waiting = true;
    }
    // Without an emergency board there is nothing to decide: the night button locks at once.
    if (!anyBoard || waiting)
        return std::nullopt;
    return true;
}

QStringList BoardsNotInMode(const TModems& lines, int mode)
{
    QStringList names;
    for (const auto& line : lines) {
        if (SwitchedBoard(*line) && line->BoardMode != mode)
            names << QStringLiteral("%1 (%2)").arg(line->ModemName, line->DeviceName);
    }
    return names;
}

} // namespace BoardModeSwitch
