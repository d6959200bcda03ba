#pragma once

#include <QString>

#include <functional>
#include <optional>

// Whether the kernel says the system clock is synchronised (a time service disciplines it):
// every time of receipt depends on it.
class ClockSyncCheck
{
public:
    // True synchronised, false not; none when the kernel cannot be asked.
    using Source = std::function<std::optional<bool>()>;

    ClockSyncCheck();
    void setSource(Source source) { source_ = std::move(source); }

    // The warning text while the clock is not synchronised; empty otherwise.
    QString Check();

    // adjtimex: the clock is synchronised unless the kernel's state is TIME_ERROR or its
    // status has STA_UNSYNC.
    static std::optional<bool> kernelSaysSynchronised();

private:
    Source source_;
};
