#pragma once

#include <QObject>

class QTimer;

// Tells systemd, when it started the dispatcher as a notify service (NOTIFY_SOCKET set), that
// the dispatcher is ready and, from a timer of the window's thread, that it is alive: a window
// thread that hangs stops the pings and systemd restarts the service. Does nothing otherwise.
class ServiceNotifier : public QObject
{
    Q_OBJECT

public:
    explicit ServiceNotifier(QObject* parent = nullptr);

    bool enabled() const; // started with NOTIFY_SOCKET
    // The ping interval: half the watchdog time systemd gives (WATCHDOG_USEC); 0 without one.
    int watchdogIntervalMs() const { return intervalMs_; }
    QTimer* TmrWatchdog() const { return timer_; }

    // READY=1 (with the status text) and the watchdog pings from now on.
    void ready(const QString& status);
    // STOPPING=1 when the window closes.
    void stopping();

private:
    void ping();

    QTimer* timer_;
    int intervalMs_ = 0;
};
