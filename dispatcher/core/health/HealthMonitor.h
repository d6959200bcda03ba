#pragma once

#include "ClockSyncCheck.h"
#include "DiskSpaceCheck.h"

#include <QObject>
#include <QString>

class EventLog;
class QTimer;

// Watches what a dispatcher running for years needs from its computer: room on the data
// folder's disk and a synchronised clock. A change either way is an event; while either is
// wrong the calls page shows the warning.
class HealthMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 60000;

    HealthMonitor(const QString& dataFolder, EventLog& eventLog, QObject* parent = nullptr);

    DiskSpaceCheck& diskCheck() { return disk_; }
    ClockSyncCheck& clockCheck() { return clock_; }
    QTimer* TmrHealth() const { return timer_; }

    // Checks every checkIntervalMs from now on; the first check comes after the first interval,
    // when the start's own events are through.
    void start();
    void Check();

    bool diskLow() const { return !diskWarning_.isEmpty(); }
    bool clockUnsynchronised() const { return !clockWarning_.isEmpty(); }
    // Both warnings, one a line; empty when all is well.
    QString warningText() const;

signals:
    void warningChanged(const QString& text);

private:
    DiskSpaceCheck disk_;
    ClockSyncCheck clock_;
    EventLog& eventLog_;
    QTimer* timer_;
    QString diskWarning_;
    QString clockWarning_;
};
