#include "LoginGuard.h"

#include "Clock.h"

int LoginGuard::secondsLocked() const
{
    if (!lockedUntil_.isValid())
        return 0;
    const qint64 ms = UtcNow().msecsTo(lockedUntil_);
    return ms > 0 ? int((ms + 999) / 1000) : 0;
}

void LoginGuard::recordFailure()
{
    ++failures_;
    // Once the limit is reached every failure after a wait locks again.
    if (failures_ >= maxFailures)
        lockedUntil_ = UtcNow().addSecs(lockSeconds);
}

void LoginGuard::recordSuccess()
{
    failures_ = 0;
    lockedUntil_ = {};
}
