/*
 * Runs the daily database backup. A timer calls Check() every checkIntervalMs; once the set time
 * has passed and lastDay_ is before today, RunNow() copies the database in a separate thread, and
 * that thread's end returns to threadDone() on this object's thread.
 */
#include "BackupSchedule.h"

#include "Clock.h"

#include <QDir>
#include <QThread>
#include <QTimer>

BackupSchedule::BackupSchedule(QString databasePath, QString folder, QTime time, int keep,
                               QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)), folder_(std::move(folder)),
      time_(time.isValid() ? time : defaultTime()), keep_(keep > 0 ? keep : defaultKeep),
      timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("TmrBackup"));
    timer_->setInterval(checkIntervalMs);
    connect(timer_, &QTimer::timeout, this, &BackupSchedule::Check);
    // A backup made today by an earlier run (or by movexa-backup) counts: a restart after the
    // set time does not make a second one.
    const QStringList made =
        QDir(folder_).entryList({QLatin1String(DatabaseBackup::filePrefix) + u'*' +
                                 QLatin1String(DatabaseBackup::fileSuffix)},
                                QDir::Files, QDir::Name | QDir::Reversed);
    if (!made.isEmpty()) {
        // Names sort newest first, and the eight characters after the prefix are the yyyyMMdd date
        // of the newest file.
        const QDate day =
            QDate::fromString(made.first().mid(int(qstrlen(DatabaseBackup::filePrefix)), 8),
                              QStringLiteral("yyyyMMdd"));
        if (day.isValid())
            lastDay_ = day;
    }
}

BackupSchedule::~BackupSchedule()
{
    // The copy ends on its own; the window's end waits for it rather than leave a half file.
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void BackupSchedule::start()
{
    timer_->start();
}

void BackupSchedule::Check()
{
    const QDateTime now = Clock::localNow();
    if (now.time() < time_ || (lastDay_ && *lastDay_ >= now.date()))
        return;
    RunNow();
}

bool BackupSchedule::RunNow()
{
    if (thread_)
        return false;
    const QDateTime now = Clock::localNow();
    // This is set before the copy starts, so a failed backup is not retried the same day, and a
    // manual run also stands in for that day's scheduled one.
    lastDay_ = now.date();
    running_ = std::make_shared<DatabaseBackup::Result>();
    // The thread gets copies of the path and settings and writes only the shared result, which
    // both the thread and this object keep alive.
    thread_ = QThread::create(
        [result = running_, source = databasePath_, folder = folder_, now, keep = keep_] {
            *result = DatabaseBackup::backupInto(source, folder, now, keep);
        });
    // The connection is queued so that threadDone() runs in this object's thread, where it can
    // wait for the finished thread and delete it.
    connect(thread_, &QThread::finished, this, &BackupSchedule::threadDone, Qt::QueuedConnection);
    thread_->start(QThread::LowPriority);
    return true;
}

void BackupSchedule::threadDone()
{
    if (!thread_)
        return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    last_ = *running_;
    running_.reset();
    emit finished(*last_);
}
