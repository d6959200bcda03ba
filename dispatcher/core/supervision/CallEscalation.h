#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class QTimer;
class TDmMain;
class RefreshRequests;

// Escalation of emergency calls left open: a call still unresolved and taken by nobody
// ESCALATEMINUTES after it came alerts every workstation where a user is logged in, and again
// after each further interval until it is resolved or taken. The workstation whose line received
// the call watches it and sends each escalation to every workstation, itself included, as a REFRESH
// of the call with an ESCALATION line; the receivers alert. An earlier version drops such a request
// whole.
class CallEscalation : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkIntervalMs = 10000;

    // requests: this workstation's request layer; userLoggedIn says whether somebody is logged
    // in here.
    CallEscalation(TDmMain& dataModule, RefreshRequests& requests,
                   std::function<bool()> userLoggedIn, QObject* parent = nullptr);

    QTimer* TmrEscalation() const { return tmrEscalation_; }
    void start();

    // The watch on the program clock: sends the escalations now due for the open calls of this
    // computer's lines. False when the database did not answer (tried again next time).
    bool Check();

    // A request received; true when it was an escalation (then handled here: a call that exists
    // and is open is marked escalated and, with a user logged in, escalated is emitted).
    bool RequestReceived(const QStringList& request);

    bool isEscalated(qint64 idVolani) const { return escalatedCalls_.contains(idVolani); }

signals:
    // Alert the operator here: the call has been open for count intervals.
    void escalated(qint64 idVolani, int count);
    void checkFailed(const QString& reason);

private:
    // The escalated calls that have been resolved or taken meanwhile leave the set.
    void forgetResolvedCalls();

    TDmMain& dm_;
    RefreshRequests& requests_;
    std::function<bool()> userLoggedIn_;
    QTimer* tmrEscalation_;
    QHash<qint64, int> sent_;     // escalations sent per open call of this computer
    QSet<qint64> escalatedCalls_; // open calls an escalation arrived for
};
