/*
 * Ties the silent-lift check and call escalation into the main window. The constructor puts the
 * lifts panel on the errors tab. It creates CallEscalation only when the data module has a
 * refresh-request channel. Their signals are wired to the event log, the panel, the calls page and
 * the lock screen. start must run once to store setting defaults and start both checks.
 * ProcessUdpRequest takes in escalation messages and silence acknowledgements. ReleaseCallsOfUser
 * gives back the calls the local user holds here.
 */
#include "SupervisionConsole.h"

#include "ui_CallsPage.h"
#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "CallEscalation.h"
#include "CallRescue.h"
#include "CallsPage.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "RefreshRequests.h"
#include "SilentLiftCheck.h"
#include "SilentLiftsPanel.h"
#include "SupervisionSettings.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UdpRequest.h"
#include "UserSession.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QTimer>

SupervisionConsole::SupervisionConsole(TFrmMain& window)
    : QObject(&window), window_(window),
      silentLifts_(new SilentLiftCheck(window.dataModule(), this)),
      panel_(new SilentLiftsPanel(window.ui()->TaShtErrors))
{
    // The panel joins the tab's layout only when that layout is a box layout; otherwise it stays
    // an unplaced child of the tab.
    if (auto* layout = qobject_cast<QBoxLayout*>(window.ui()->TaShtErrors->layout()))
        layout->addWidget(panel_);
    // Without a refresh-request channel escalation_ stays null and every escalation branch here
    // and in the other methods is skipped. The user lambda is asked anew each time: the current
    // user id, or 0 when nobody is logged in.
    if (RefreshRequests* requests = window.dataModule().refreshRequests())
        escalation_ = new CallEscalation(
            window.dataModule(), *requests,
            [this] { return window_.userSession().loggedIn() ? LiftGlobal::CurrentUserId : 0; },
            this);

    connect(silentLifts_, &SilentLiftCheck::newlySilent, this,
            &SupervisionConsole::liftsFellSilent);
    connect(silentLifts_, &SilentLiftCheck::liftsChanged, this,
            [this] { panel_->ShowLifts(silentLifts_->lifts()); });
    connect(panel_, &SilentLiftsPanel::acknowledgeRequested, this,
            &SupervisionConsole::BtnAckSilentLiftClick);
    if (escalation_) {
        connect(escalation_, &CallEscalation::escalated, this, &SupervisionConsole::callEscalated);
        connect(escalation_, &CallEscalation::released, this,
                [this](qint64 idVolani, const QString& reason) {
                    window_.LogEvent(GetMsg(1256) + QString::number(idVolani) +
                                     QStringLiteral(" (") + reason + u')');
                });
        // The calls page asks per call id whether to mark the row, and the lock screen asks for
        // the live computers; both go through escalation_, so they exist only with it.
        window.alarmConsole().callsPage().setEscalated(
            [this](qint64 idVolani) { return escalation_->isEscalated(idVolani); });
        window.alarmConsole().setLiveComputers(
            [this] { return escalation_->liveness().liveComputers(); });
        // A workstation that stops or comes back changes which calls this lock screen counts.
        connect(escalation_->TmrEscalation(), &QTimer::timeout, this, [this] {
            // Sorted so a mere change of order is no change: B, A after A, B compares equal and
            // skips the lock-screen update.
            QStringList live = escalation_->liveness().liveComputers();
            live.sort();
            if (live == liveComputers_)
                return;
            liveComputers_ = live;
            window_.alarmConsole().UpdateLockScreen();
        });
    }
}

SupervisionConsole::~SupervisionConsole() = default;

void SupervisionConsole::start()
{
    try {
        // A failure here is only logged; the checks below start either way.
        SupervisionSettings::StoreDefaults(window_.dataModule());
    } catch (const std::exception& error) {
        // Without the database the defaults apply all the same.
        window_.LogEvent(QString::fromUtf8(error.what()));
    }
    silentLifts_->start();
    if (escalation_)
        escalation_->start();
}

bool SupervisionConsole::ProcessUdpRequest(const QStringList& request)
{
    // Escalation gets the first look, and only when it exists.
    if (escalation_ && escalation_->RequestReceived(request)) {
        // The mark shows even where nobody is logged in to be alerted.
        window_.alarmConsole().callsPage().ui()->DbGridCalling->viewport()->update();
        // A call of a workstation that is gone counts on the lock screen here.
        window_.alarmConsole().UpdateLockScreen();
        return true;
    }
    // Any request whose TABLENAME is not LiftSilence (in any letter case) is left for the caller
    // to handle.
    if (UdpRequest::Value(request, QStringLiteral("TABLENAME"))
            .compare(QLatin1String("LiftSilence"), Qt::CaseInsensitive) != 0)
        return false;
    // Another workstation acknowledged a silence: shown here at once.
    silentLifts_->Check();
    return true;
}

// Expects a non-empty list: the alert below uses its first lift.
void SupervisionConsole::liftsFellSilent(const QList<SilentLift>& lifts)
{
    for (const SilentLift& lift : lifts) {
        const QString lastCall = lift.lastCall.isNull()
                                     ? QStringLiteral("nikdy")
                                     : DayNumber::formatDateTime(lift.lastCall.toDouble());
        window_.LogEvent(
            QStringLiteral("Výtah se neozývá: %1, %2, v. č. %3, tel. %4, poslední "
                           "volání %5")
                .arg(lift.ulice, lift.obec, lift.vyrobniCislo, lift.telefonniCislo, lastCall));
    }
    // The panel gets the checker's whole current list, not just the newly silent lifts.
    panel_->ShowLifts(silentLifts_->lifts());
    // The silent-lift sound and the flashing, but the page stays: an operator on an emergency
    // call is not taken away from it by a lift that has been quiet for days.
    window_.alarmConsole().alertFor(QStringLiteral("SilentLift"), QStringLiteral("Mobily"),
                                    lifts.first().idMobil, true);
}

void SupervisionConsole::callEscalated(qint64 idVolani, int count, bool taken)
{
    // A taken call logs message 1257 with its id; an untaken one logs its id and escalation count.
    window_.LogEvent(taken ? GetMsg(1257) + QString::number(idVolani)
                           : QStringLiteral("Tísňové volání %1 není vyřízeno, eskalace %2.")
                                 .arg(idVolani)
                                 .arg(count));
    AlarmConsole& console = window_.alarmConsole();
    // The move is asked for before the refresh, so the grid lands on the escalated call once the
    // refreshed rows arrive.
    console.callsPage().MoveToCallWhenRefreshed(idVolani);
    console.callsPage().RefreshCalls(true);
    console.alertFor(QStringLiteral("Escalation"), QStringLiteral("Volani"), idVolani);
}

void SupervisionConsole::UserChanged()
{
    if (escalation_)
        escalation_->BeatNow();
}

int SupervisionConsole::ReleaseCallsOfUser()
{
    const int user = LiftGlobal::CurrentUserId;
    // Nobody logged in (an id of 0 or less): nothing to release, and 0 is returned.
    if (user <= 0)
        return 0;
    TDmMain& dm = window_.dataModule();
    int released = 0;
    try {
        // Release returning false skips that call without counting or announcing it.
        for (qint64 key : CallRescue::HeldBy(dm, user, LiftGlobal::LocalComputerName)) {
            if (!CallRescue::Release(dm, key, user, LiftGlobal::LocalComputerName, user,
                                     GetMsg(1251)))
                continue;
            ++released;
            window_.LogEvent(GetMsg(1256) + QString::number(key));
            // Tells the other workstations that this call's row changed.
            dm.SendRefreshRequest({}, QStringLiteral("Volani"), false, key);
        }
    } catch (const std::exception& error) {
        // The calls stay taken; the workstation watching them releases them, as the user here
        // is gone once the beat says so.
        window_.LogEvent(QString::fromUtf8(error.what()));
    }
    // An exception ends the loop early; calls released before it still count.
    return released;
}

void SupervisionConsole::BtnAckSilentLiftClick(qint64 idMobil)
{
    try {
        silentLifts_->Acknowledge(idMobil);
    } catch (const std::exception& error) {
        // Shown to the operator in a box titled like the window, not logged.
        QMessageBox::warning(&window_, window_.windowTitle(), QString::fromUtf8(error.what()));
    }
}
