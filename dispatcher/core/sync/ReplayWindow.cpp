#include "ReplayWindow.h"

bool ReplayWindow::accept(const QString& sender, quint64 sequence)
{
    const QString key = sender.toLower();
    const auto it = seen_.find(key);
    if (it == seen_.end()) {
        seen_.insert(key, Seen{sequence, 0});
        return true;
    }
    Seen& seen = it.value();
    if (sequence > seen.highest) {
        const quint64 shift = sequence - seen.highest;
        seen.below = shift > 64    ? 0
                     : shift == 64 ? quint64(1) << 63
                                   : (seen.below << shift) | (quint64(1) << (shift - 1));
        seen.highest = sequence;
        return true;
    }
    if (sequence == seen.highest)
        return false;
    const quint64 distance = seen.highest - sequence - 1;
    if (distance >= 64)
        return false;
    const quint64 bit = quint64(1) << distance;
    if (seen.below & bit)
        return false;
    seen.below |= bit;
    return true;
}
