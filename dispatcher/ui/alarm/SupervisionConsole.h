#pragma once

#include "SilentLift.h"

#include <QObject>
#include <QStringList>

class CallEscalation;
class SilentLiftCheck;
class SilentLiftsPanel;
class TFrmMain;

// The supervision of the main window: the silent-lift check with its list on the errors page,
// and the escalation of open calls. Each newly silent lift is an event and alarms as an error
// message does; an escalated call alarms as a new call does, on every workstation where a user
// is logged in, and its row is marked.
class SupervisionConsole : public QObject
{
    Q_OBJECT

public:
    explicit SupervisionConsole(TFrmMain& window);
    ~SupervisionConsole() override;

    // At the first activation: the settings' defaults, the first check, then the timers.
    void start();

    // A request of the synchronisation channel; true when it was the supervision's (an
    // escalation, an acknowledged silence) and needs nothing more.
    bool ProcessUdpRequest(const QStringList& request);

    SilentLiftCheck& silentLifts() { return *silentLifts_; }
    CallEscalation* escalation() { return escalation_; } // none without a channel
    SilentLiftsPanel& panel() { return *panel_; }

    // The user logged in here changed: the other workstations learn it at once.
    void UserChanged();
    // Before the user here leaves (log-out, night): the open calls he has taken on this
    // computer are released, each with its CallActions row, and announced. How many.
    int ReleaseCallsOfUser();

    // BtnAckSilentLift: the logged-in user acknowledges the lift's silence.
    void BtnAckSilentLiftClick(qint64 idMobil);

private:
    void liftsFellSilent(const QList<SilentLift>& lifts);
    void callEscalated(qint64 idVolani, int count, bool taken);

    TFrmMain& window_;
    SilentLiftCheck* silentLifts_;
    CallEscalation* escalation_ = nullptr;
    SilentLiftsPanel* panel_;
    QStringList liveComputers_; // as the lock screen last counted them
};
