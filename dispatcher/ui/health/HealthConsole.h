#pragma once

#include "HealthSettings.h"
#include "HealthSnapshot.h"

#include <QObject>

class BackupSchedule;
class HealthMonitor;
class HealthServer;
class QLabel;
class ServiceNotifier;
class TFrmMain;
namespace DatabaseBackup {
struct Result;
}

// The main window's side of running unattended: the monitoring endpoint, systemd's readiness
// and watchdog, the daily backup (its warning on the page "System"), the rotation of
// Events.txt and the disk and clock warnings on the calls page.
class HealthConsole : public QObject
{
    Q_OBJECT

public:
    explicit HealthConsole(TFrmMain& window);
    ~HealthConsole() override;

    // At the first activation: the endpoint, the checks, the backups, then READY to systemd.
    void start();
    // The window closes.
    void stop();

    HealthSnapshot snapshot() const;
    HealthMonitor& monitor() { return *monitor_; }
    BackupSchedule* backups() { return backups_; } // none on a database server
    HealthServer* server() { return server_; }     // none without an address
    ServiceNotifier& notifier() { return *notifier_; }
    QLabel* PnlBackupWarning() const { return pnlBackupWarning_; }

private:
    void initConnections();
    void startServer();
    void backupFinished(const DatabaseBackup::Result& result);
    void countRecord(const QString& tableName, bool newRecord);

    TFrmMain& window_;
    HealthSettings settings_;
    HealthMonitor* monitor_;
    BackupSchedule* backups_ = nullptr;
    HealthServer* server_ = nullptr;
    ServiceNotifier* notifier_;
    QLabel* pnlBackupWarning_;
    qint64 emergencyCalls_ = 0;
    qint64 serviceCalls_ = 0;
    qint64 errorMessages_ = 0;
    qint64 takenCalls_ = 0;
    qint64 escalations_ = 0;
    mutable qint64 openCalls_ = -1; // the last count the database gave
};
