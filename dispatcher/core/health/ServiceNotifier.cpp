/*
 * Sends notifications to systemd over the socket named by NOTIFY_SOCKET. The constructor reads the
 * watchdog time once and sets the timer to half of it. ready() sends READY=1 and starts the timer,
 * and each timeout's ping() sends WATCHDOG=1. stopping() stops the timer and sends STOPPING=1.
 */
#include "ServiceNotifier.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>

#include <systemd/sd-daemon.h>

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("TmrWatchdog"));
    uint64_t usec = 0;
    // systemd takes notifications from the main process only, so the variables may stay.
    if (enabled() && sd_watchdog_enabled(0, &usec) > 0 && usec > 0)
        intervalMs_ = int(std::max<uint64_t>(usec / 2000, 1));
    timer_->setInterval(intervalMs_);
    connect(timer_, &QTimer::timeout, this, &ServiceNotifier::ping);
}

bool ServiceNotifier::enabled() const
{
    return qEnvironmentVariableIsSet("NOTIFY_SOCKET");
}

void ServiceNotifier::ready(const QString& status)
{
    if (!enabled())
        return;
    sd_notify(0, ("READY=1\nSTATUS=" + status.toUtf8()).constData());
    if (intervalMs_ > 0)
        timer_->start();
}

void ServiceNotifier::ping()
{
    sd_notify(0, "WATCHDOG=1");
}

void ServiceNotifier::stopping()
{
    timer_->stop();
    if (enabled())
        sd_notify(0, "STOPPING=1");
}
