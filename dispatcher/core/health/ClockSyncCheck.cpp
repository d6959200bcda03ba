/*
 * Asks the kernel through ntp_adjtime whether the clock is synchronised and turns a clear "no"
 * into a warning text; setSource() can replace the kernel query.
 */
#include "ClockSyncCheck.h"

#include <sys/timex.h>

ClockSyncCheck::ClockSyncCheck() : source_(kernelSaysSynchronised) {}

std::optional<bool> ClockSyncCheck::kernelSaysSynchronised()
{
    struct timex state = {};
    const int result = ::ntp_adjtime(&state); // modes 0: only reads
    if (result < 0)
        return std::nullopt;
    return result != TIME_ERROR && (state.status & STA_UNSYNC) == 0;
}

QString ClockSyncCheck::Check()
{
    const std::optional<bool> synchronised = source_();
    // An unknown state gives no warning; only a clock known to be unsynchronised does.
    if (!synchronised || *synchronised)
        return {};
    return QStringLiteral("Systémové hodiny nejsou synchronizované (jádro hlásí nesynchronizovaný "
                          "čas): časy přijetí volání mohou být nepřesné. Zapněte synchronizaci "
                          "času (NTP, např. systemd-timesyncd nebo chrony).");
}
