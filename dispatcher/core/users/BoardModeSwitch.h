#pragma once

#include <optional>

class TModems;

// Day and night mode of the receiver boards as the log-in sees it.
namespace BoardModeSwitch {

// Queues "AT@MOD<mode>" and "AT@MOD?" on every active emergency board (call type 0), marks
// its mode as asked for (-2) and starts an idle queue at once. Returns how many boards were
// asked; 0 means the switch takes effect at once.
int QueueBoardMode(TModems& lines, int mode);

// The mode the boards' reports leave the dispatcher in: day as soon as an active board
// reports 1; night only once no active board reports 1 and none is still to report its mode
// (so that the window does not lock on the first of several boards; a board reported as not
// responding is not waited for); nothing while waiting.
std::optional<bool> NightDecision(const TModems& lines);

} // namespace BoardModeSwitch
