#pragma once

#include "WorkstationLiveness.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;
class TDmMain;
class RefreshRequests;

// The watch over open emergency calls, so that none is forgotten:
// - a call open and taken by nobody ESCALATEMINUTES after it came alerts every workstation where
//   a user is logged in, and again after each further interval until it is resolved or taken;
// - a taken call without a step of its rescue for TAKENMINUTES (since the taking or the last
//   step) alerts the same way, again after each further interval;
// - a taken call whose taker is gone (logged out, his workstation stopped or silent for a
//   minute, WorkstationLiveness) is released and alerts at once, as an untaken call.
// Each open call is watched by one live workstation: the one whose line received it while that
// one is alive, else the live workstation first by name. The watcher sends each escalation to
// every workstation, itself included, as a REFRESH of the call with an ESCALATION line (and
// TAKER for a taken call); the receivers alert. An earlier version drops such a request whole.
class CallEscalation : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 10000;

    // requests: this workstation's request layer; currentUser gives the user logged in here (0
    // or less for nobody).
    CallEscalation(TDmMain& dataModule, RefreshRequests& requests, std::function<int()> currentUser,
                   QObject* parent = nullptr);
    // The others count this workstation gone at once.
    ~CallEscalation() override;

    QTimer* TmrEscalation() const { return tmrEscalation_; }
    void start();

    // The watch on the program clock: this computer's beat, then the releases and escalations
    // now due for the open calls this computer watches. False when the database did not answer
    // (tried again next time).
    bool Check();
    // The user here changed (log-in, log-out): the others see it at once, not at the next check.
    void BeatNow();

    // A request received; true when it was an escalation (then handled here: a call that exists,
    // is open and still held as the request says is marked escalated and, with a user logged in,
    // escalated is emitted).
    bool RequestReceived(const QStringList& request);

    bool isEscalated(qint64 idVolani) const { return escalatedCalls_.contains(idVolani); }
    const WorkstationLiveness& liveness() const { return liveness_; }

signals:
    // Alert the operator here: the call has been open (or taken without a step, when taker) for
    // count intervals.
    void escalated(qint64 idVolani, int count, bool taken);
    // This workstation released the call of a taker who is gone.
    void released(qint64 idVolani, const QString& reason);
    void checkFailed(const QString& reason);

private:
    struct Due
    {
        double since = 0; // day number the intervals count from
        int count = 0;
        int taker = 0;
        bool operator==(const Due&) const = default;
    };
    struct OpenCall
    {
        qint64 key = 0;
        double casPrijmu = 0;
        int taker = 0;
        QString heldAt;
        QString lineComputer;
    };

    QList<OpenCall> openCalls();
    // Why the taker of a call no longer holds it; empty while he does.
    QString takerGone(const OpenCall& call) const;
    // The latest CallActions row of the call among actions; invalid when there is none.
    QVariant lastAction(qint64 idVolani, const QStringList& actions);
    // The escalations now due for a call this computer watches (count 0: none yet).
    std::optional<Due> dueFor(const OpenCall& call, int untakenMinutes, int takenMinutes,
                              double now);
    // The escalated calls that have been resolved or taken meanwhile leave the set.
    void forgetResolvedCalls();

    TDmMain& dm_;
    RefreshRequests& requests_;
    std::function<int()> currentUser_;
    WorkstationLiveness liveness_;
    QTimer* tmrEscalation_;
    QHash<qint64, Due> sent_;     // escalations sent per open call this computer watches
    QSet<qint64> escalatedCalls_; // open calls an escalation arrived for
};
