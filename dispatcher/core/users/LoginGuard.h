#pragma once

#include <QDateTime>

// Slows down guessing on this workstation: after maxFailures failed log-ins in a row every
// further attempt is refused without checking for lockSeconds. A success resets the count.
// Time comes from the program clock (UtcNow), so tests move it instead of waiting.
class LoginGuard
{
public:
    static constexpr int maxFailures = 5;
    static constexpr int lockSeconds = 30;

    // Seconds until attempts are checked again; 0 when they are checked now.
    int secondsLocked() const;

    void recordFailure();
    void recordSuccess();
    int failuresInARow() const { return failures_; }

private:
    int failures_ = 0;
    QDateTime lockedUntil_;
};
