#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

class QTimer;
class TDmMain;

// The repeat of emergency calls nobody acts on: a call that alarmed on this workstation sounds
// again every interval until somebody takes or resolves it, on any workstation. When the first
// waiting call is due, every waiting call sounds in one repeat and all are due again one interval
// later, so that a mass event plays one sound each interval, not a player for each call (a call
// may so sound again sooner than an interval after its arrival, never later).
// No widgets: the console plays what repeatDue asks and stops what dealtWith names. The time
// comes from the given clock and the tick is a plain call, so tests move time instead of waiting.
class AlarmRepeat : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultSeconds = 15;
    static constexpr int maximumSeconds = 3600;
    // How often the calls are looked at: a call taken or resolved elsewhere falls silent here
    // within it.
    static constexpr int tickIntervalMs = 1000;

    // Milliseconds that only move forward (Clock::elapsedMs).
    using ElapsedClock = std::function<qint64()>;
    // Which of the keys are calls still open and taken by nobody; throws std::runtime_error when
    // that cannot be read.
    using WaitingReader = std::function<QSet<qint64>(const QList<qint64>& keys)>;

    AlarmRepeat(WaitingReader waiting, ElapsedClock clock, QObject* parent = nullptr);

    // The calls among keys that are open and taken by nobody, read from the database.
    static QSet<qint64> ReadWaiting(TDmMain& dm, const QList<qint64>& keys);
    // This computer's setting ALARMREPEATSECONDS; a missing or unreadable value counts as the
    // default. Throws std::runtime_error when the database refuses the read.
    static int storedSeconds(TDmMain& dm);
    static void storeSeconds(TDmMain& dm, int seconds);

    // 0: every call sounds once; the calls waiting now are let go.
    void setIntervalSeconds(int seconds);
    int intervalSeconds() const { return intervalSeconds_; }

    QTimer* TmrRepeat() const { return tmrRepeat_; }
    void start();

    // The call alarmed here: it sounds again one interval from now unless dealt with.
    void callAlarmed(qint64 key);
    // Somebody took or resolved the call: it repeats no more. True when it was waiting.
    bool callDealtWith(qint64 key);
    bool isWaiting(qint64 key) const { return dueMs_.contains(key); }
    QList<qint64> waiting() const; // ascending

    // Lets go of the calls the database no longer shows as waiting (each with dealtWith), then,
    // when one of the others is due, emits one repeatDue for all of them and schedules them
    // again together. A database that cannot be read lets every call go on repeating.
    void Tick();

signals:
    void repeatDue(const QList<qint64>& keys);
    void dealtWith(qint64 key);

private:
    WaitingReader readWaiting_;
    ElapsedClock clock_;
    QTimer* tmrRepeat_;
    int intervalSeconds_ = defaultSeconds;
    QHash<qint64, qint64> dueMs_; // call → when it sounds again
};
