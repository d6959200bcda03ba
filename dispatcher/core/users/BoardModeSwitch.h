#pragma once

#include <QStringList>

#include <optional>

class TModems;

// Day and night mode of the receiver boards as the log-in sees it.
namespace BoardModeSwitch {

// Queues "AT@MOD<mode>" and "AT@MOD?" on every active emergency board (call type 0), marks
// its mode as asked for (-2) and starts an idle queue at once. Returns how many boards were
// asked; 0 means the switch takes effect at once.
int QueueBoardMode(TModems& lines, int mode);

// The mode the emergency boards' reports leave the dispatcher in: day as soon as an active
// emergency board (call type 0) reports 1; night only once none reports 1 and none is still to
// report its mode (so that the window does not lock on the first of several boards; a board
// reported as not responding is not waited for); nothing while waiting, and nothing without an
// active emergency board. Service boards are not switched by the night button and do not count.
std::optional<bool> NightDecision(const TModems& lines);

// The active emergency boards that have not reported mode (1 day, 0 night), as "name (serial)":
// those still to answer and those given up as not responding.
QStringList BoardsNotInMode(const TModems& lines, int mode);

} // namespace BoardModeSwitch
