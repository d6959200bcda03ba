#include "BoardModeSwitch.h"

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

std::optional<bool> NightDecision(const TModems& lines)
{
    bool waiting = false;
    for (const auto& line : lines) {
        if (!line->Active || !line->isBoardLine())
            continue;
        if (line->BoardMode == 1)
            return false;
        // A board reported as not responding will not answer; it does not hold night back.
        if ((line->BoardMode == modeAskedFor || line->BoardMode == modeAwaited) &&
            line->LineState != 1)
            waiting = true;
    }
    if (waiting)
        return std::nullopt;
    return true;
}

} // namespace BoardModeSwitch
