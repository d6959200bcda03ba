#pragma once

#include "DatabaseBackup.h"

#include <QDate>
#include <QObject>
#include <QTime>

#include <memory>
#include <optional>

class QTimer;
class QThread;

// The daily backup of the SQLite database at a set time of day, in a thread of its own (the
// copy and its check read the whole file; the window thread goes on with the lines). A backup
// that fails is reported, never a reason to stop.
class BackupSchedule : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 30000;
    static constexpr int defaultKeep = 7;
    static QTime defaultTime() { return QTime(3, 0); }

    // databasePath: the SQLite file; folder: where the backups go.
    BackupSchedule(QString databasePath, QString folder, QTime time, int keep,
                   QObject* parent = nullptr);
    ~BackupSchedule() override;

    QTimer* TmrBackup() const { return timer_; }
    QString folder() const { return folder_; }
    QTime time() const { return time_; }
    int keep() const { return keep_; }

    // Checks every checkIntervalMs from now on whether today's backup is due (on the program's
    // clock); a start after the set time makes the day's backup at the first check.
    void start();
    void Check();
    // Starts a backup now unless one runs; false when one runs.
    bool RunNow();
    bool running() const { return thread_ != nullptr; }

    const std::optional<DatabaseBackup::Result>& lastResult() const { return last_; }

signals:
    void finished(const DatabaseBackup::Result& result);

private:
    void threadDone();

    QString databasePath_;
    QString folder_;
    QTime time_;
    int keep_;
    QTimer* timer_;
    QThread* thread_ = nullptr;
    std::shared_ptr<DatabaseBackup::Result> running_;
    std::optional<QDate> lastDay_; // the day whose backup was made (or tried)
    std::optional<DatabaseBackup::Result> last_;
};
