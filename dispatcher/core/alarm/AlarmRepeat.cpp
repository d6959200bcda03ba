/*
 * Keeps, for each alarmed call key, the elapsed-clock time at which it sounds again. Each timer
 * tick drops the calls the reader no longer returns, then emits one repeatDue for all remaining
 * calls once any of them is due. The interval is stored as the setting ALARMREPEATSECONDS, limited
 * to 0..maximumSeconds. An interval of 0 schedules nothing.
 */
#include "AlarmRepeat.h"

#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

const QString settingName = QStringLiteral("ALARMREPEATSECONDS");

} // namespace

AlarmRepeat::AlarmRepeat(WaitingReader waiting, ElapsedClock clock, QObject* parent)
    : QObject(parent), readWaiting_(std::move(waiting)), clock_(std::move(clock)),
      tmrRepeat_(new QTimer(this))
{
    tmrRepeat_->setInterval(tickIntervalMs);
    connect(tmrRepeat_, &QTimer::timeout, this, &AlarmRepeat::Tick);
}

QSet<qint64> AlarmRepeat::ReadWaiting(TDmMain& dm, const QList<qint64>& keys)
{
    QSet<qint64> waiting;
    if (keys.isEmpty())
        return waiting;
    // One placeholder per key, bound in the same order: three keys give "IN (?,?,?)".
    QStringList marks;
    for (qsizetype i = 0; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(dm.ADOConnMain());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT IdVolani FROM Volani WHERE CasVyrizeni IS NULL AND "
                                 "IdUserPrevzal IS NULL AND IdVolani IN (%1)")
                      .arg(marks.join(QLatin1Char(','))));
    for (const qint64 key : keys)
        query.addBindValue(key);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    while (query.next())
        waiting.insert(query.value(0).toLongLong());
    return waiting;
}

int AlarmRepeat::storedSeconds(TDmMain& dm)
{
    bool ok = false;
    const int value = dm.GetSetting(settingName).trimmed().toInt(&ok);
    // An out-of-range or non-numeric value gives defaultSeconds (15) rather than being clamped.
    // storeSeconds clamps instead: 5000 is stored as 3600.
    return ok && value >= 0 && value <= maximumSeconds ? value : defaultSeconds;
}

void AlarmRepeat::storeSeconds(TDmMain& dm, int seconds)
{
    dm.SetSetting(settingName, QString::number(std::clamp(seconds, 0, maximumSeconds)));
}

void AlarmRepeat::setIntervalSeconds(int seconds)
{
    intervalSeconds_ = std::clamp(seconds, 0, maximumSeconds);
    // Interval 0 empties the schedule without emitting dealtWith for the calls dropped.
    if (intervalSeconds_ == 0)
        dueMs_.clear();
}

void AlarmRepeat::start()
{
    tmrRepeat_->start();
}

void AlarmRepeat::callAlarmed(qint64 key)
{
    if (key <= 0 || intervalSeconds_ == 0)
        return;
    // Alarming a key that is already waiting replaces its due time. Example: clock 10000 with
    // interval 15 gives due 25000.
    dueMs_.insert(key, clock_() + qint64(intervalSeconds_) * 1000);
}

bool AlarmRepeat::callDealtWith(qint64 key)
{
    return dueMs_.remove(key) > 0;
}

QList<qint64> AlarmRepeat::waiting() const
{
    QList<qint64> keys = dueMs_.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

void AlarmRepeat::Tick()
{
    if (dueMs_.isEmpty())
        return;
    const QList<qint64> keys = waiting();
    try {
        const QSet<qint64> stillWaiting = readWaiting_(keys);
        for (const qint64 key : keys) {
            // Each key the reader no longer returns is removed and announced once.
            if (!stillWaiting.contains(key) && callDealtWith(key))
                emit dealtWith(key);
        }
    } catch (const std::exception&) {
        // Better a call that sounds once too often than one that falls silent untaken.
    }
    // One repeat for every call still waiting, as soon as the first of them is due: during a
    // mass event one sound each interval, never a player for each call.
    const qint64 now = clock_();
    // Read again after the drops, so released calls are not part of the repeat.
    const QList<qint64> due = waiting();
    if (!std::any_of(due.begin(), due.end(),
                     [this, now](qint64 key) { return dueMs_.value(key) <= now; }))
        return;
    // All calls get the same next time. With now 40000 and interval 15, every key is due at 55000,
    // even one alarmed at 39000.
    for (const qint64 key : due)
        dueMs_.insert(key, now + qint64(intervalSeconds_) * 1000);
    emit repeatDue(due);
}
