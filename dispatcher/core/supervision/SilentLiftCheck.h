#pragma once

#include "SilentLift.h"

#include <QHash>
#include <QList>
#include <QObject>

class QTimer;
class TDmMain;

// Finds the lifts under supervision (no end date, or one in the future) whose last service call
// (or, for a lift that never made one, its installation date or the time it was first seen) is
// older than SILENTHOURS: at start and once a minute, in one query that reads each lift's
// latest call from the index on Services (IdMobil, CasPrijmu). Each lift that newly falls silent
// alarms once on this workstation; an acknowledged silence alarms nowhere, and a lift that calls
// again leaves the list.
class SilentLiftCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 60000;

    explicit SilentLiftCheck(TDmMain& dataModule, QObject* parent = nullptr);

    // The statement with two values: the current day number (for the end date) and the
    // threshold day number.
    static QString selectStatement();

    QTimer* TmrSilentLifts() const { return tmrSilentLifts_; }
    // Checks now and then every minute.
    void start();

    // One check on the program clock. False (checkFailed says why) when the database did not
    // answer; the list stays as it was.
    bool Check();

    // The silent lifts of the last check, the longest silent first.
    const QList<SilentLift>& lifts() const { return lifts_; }
    int unacknowledgedCount() const;

    // The logged-in user acknowledges the lift's current silence: stored with who, when and
    // where, with its audit row, announced to the other workstations, and checked again here.
    // Throws std::runtime_error when nobody is logged in, the lift is not silent or the
    // database refuses.
    void Acknowledge(qint64 idMobil);

signals:
    // Lifts that fell silent since the last check and are not acknowledged: one alarm each.
    void newlySilent(const QList<SilentLift>& lifts);
    // The list changed (a lift came, went, or was acknowledged).
    void liftsChanged();
    void checkFailed(const QString& reason);

private:
    void recordFirstSeen(const QList<qint64>& lifts, double now);

    TDmMain& dm_;
    QTimer* tmrSilentLifts_;
    QList<SilentLift> lifts_;
    // The silence each lift alarmed for (by what it counts from): a lift alarms once per silence.
    QHash<qint64, double> alarmed_;
};
