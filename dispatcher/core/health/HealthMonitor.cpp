/*
 * Runs the disk and clock checks once a minute from a timer, logs each warning when it appears and
 * when it clears, and signals when the combined warning text changes.
 */
#include "HealthMonitor.h"

#include "EventLog.h"

#include <QStringList>
#include <QTimer>

HealthMonitor::HealthMonitor(const QString& dataFolder, EventLog& eventLog, QObject* parent)
    : QObject(parent), disk_(dataFolder), eventLog_(eventLog), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("TmrHealth"));
    timer_->setInterval(checkIntervalMs);
    connect(timer_, &QTimer::timeout, this, &HealthMonitor::Check);
}

void HealthMonitor::start()
{
    timer_->start();
}

QString HealthMonitor::warningText() const
{
    QStringList parts;
    if (!diskWarning_.isEmpty())
        parts << diskWarning_;
    if (!clockWarning_.isEmpty())
        parts << clockWarning_;
    return parts.join(u'\n');
}

void HealthMonitor::Check()
{
    const QString before = warningText();
    const QString disk = disk_.Check();
    // Only a change between warned and clear is logged, not every new figure in a warning that
    // stays.
    if (disk.isEmpty() != diskWarning_.isEmpty())
        eventLog_.LogEvent(
            disk.isEmpty() ? QStringLiteral("Na disku datové složky je opět dost místa (volno %1).")
                                 .arg(DiskSpaceCheck::sizeText(disk_.lastSpace().available))
                           : disk);
    diskWarning_ = disk;
    const QString clock = clock_.Check();
    if (clock.isEmpty() != clockWarning_.isEmpty())
        eventLog_.LogEvent(clock.isEmpty()
                               ? QStringLiteral("Systémové hodiny jsou opět synchronizované.")
                               : clock);
    clockWarning_ = clock;
    // The text is compared with the one taken before both checks, so new figures in a lasting
    // warning still update the page through warningChanged.
    if (warningText() != before)
        emit warningChanged(warningText());
}
