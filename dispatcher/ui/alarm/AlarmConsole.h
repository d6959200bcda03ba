#pragma once

#include "OpenCallsSummary.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class AlarmRepeat;
class AlarmState;
class AlertPlayer;
class AlertSoundsPanel;
class CallBackTarget;
class CallList;
class NewCallWatch;
class CallsPage;
class RecordListPage;
class RegistrationJournal;
class TUdpCast;
class TFrmMain;
struct JournalEntry;
struct RecordAlert;

// The alarm console of the main window: puts the calls page into TaShtCall and the sound
// settings onto the System page, gives the service and error lists their columns and sorting,
// and turns each announced record into a refresh and, on its target computer, into the sound,
// the page and the visual alarm.
class AlarmConsole : public QObject
{
    Q_OBJECT

public:
    explicit AlarmConsole(TFrmMain& window);
    ~AlarmConsole() override;

    AlarmState& alarm() { return *alarm_; }
    AlarmRepeat& repeat() { return *repeat_; }
    CallList& callList() { return *calls_; }
    NewCallWatch* newCallWatch() const { return newCallWatch_; } // none without synchronisation
    CallsPage& callsPage() { return *callsPage_; }
    AlertSoundsPanel& sounds() { return *sounds_; }
    AlertPlayer& player() { return *player_; }
    RecordListPage& servicesPage() { return *services_; }
    RecordListPage& errorsPage() { return *errors_; }

    // A REFRESH for table "Volani", "Services" or "Errors" (others change nothing).
    // thisComputerIsTarget: the record's line names this computer or none (only asked for new
    // records; a record that was not found counts as another computer's).
    void recordAnnounced(const QString& table, qint64 key, bool newRecord,
                         bool thisComputerIsTarget);
    // The same after looking the target computer up in the database.
    void processRefresh(const QString& table, qint64 key, bool newRecord);

    // This computer's own announcements (TDmMain::refreshRequested) reach processRefresh at
    // once; switch off when they arrive through the synchronisation channel instead.
    void setLocalAnnouncements(bool on);

    void setCallBackTarget(CallBackTarget* target);

    // The local registration journal: what waits in it or was lost alerts the operator here,
    // its state shows on the calls page and its errors in a box.
    void watchJournal(RegistrationJournal& journal);
    // A registration that has no record yet (kept in the journal, or lost) sounds and alarms as
    // its record would, on the calls page, whose journal warning lists it.
    void alertJournaledCall(const JournalEntry& entry);
    // A box the operator must acknowledge; lines and timers keep running behind it.
    void showJournalError(const QString& text);
    // The synchronisation channel: whom this workstation does not reach shows on the calls
    // page, since a call announced there would not alarm here.
    void watchSynchronisation(TUdpCast& channel);

    // Alerts here as a new record of alertTable does (sound, page unless keepPage, visual
    // alarm), for the record recordTable/key: silencing that alarm is recorded against it.
    void alertFor(const QString& alertTable, const QString& recordTable, qint64 key,
                  bool keepPage = false);

    void StartAlarm();
    void PlayAlertSound(int x, int y, const QString& path);
    // The application's activation event.
    void ApplicationActivate();
    // Shows the lifts page on the lift (DBGridServicesDblClick, DbGridErrorsDblClick).
    bool JumpToLift(const QVariant& idMobil);

    // The emergency calls that alarmed here and nobody has taken or resolved sound again, with
    // the flashing, as one alert for all of them.
    void RepeatAlarm(const QList<qint64>& keys);

    // The open emergency calls and the newest of them on the lock screen, read again.
    void UpdateLockScreen();
    const OpenCallsSummary& openCalls() const { return openCalls_; }
    // The workstations known to run, for the lock screen: the calls of a line whose target
    // computer is not among them count here too. Unset: only this computer's calls.
    void setLiveComputers(std::function<QStringList()> liveComputers)
    {
        liveComputers_ = std::move(liveComputers);
    }
    // After a log-in: the calls page on the call that came while the window was locked (or
    // with open calls waiting), else the page of another record that alerted meanwhile.
    void ShowWhatArrivedWhileLocked();
    // The operator is typing, or has an open emergency call before him on the calls page: an
    // error message or a service call does not take the page away from him.
    bool OperatorBusy() const;

signals:
    // A repeat of these calls' alarm has started.
    void alarmRepeated(const QList<qint64>& keys);
    // The call was taken or resolved, here or elsewhere, and what it sounded here has ended.
    void callSilenced(qint64 key);

private:
    void alertOperator(const RecordAlert& alert);
    void stopAlarmOfTakenCall(qint64 key);
    void stopAlertsOfCall(qint64 key);
    void KeepDialogInFront();
    void initConnections();

    TFrmMain& window_;
    CallList* calls_;
    NewCallWatch* newCallWatch_ = nullptr;
    AlarmState* alarm_;
    CallsPage* callsPage_;
    AlertSoundsPanel* sounds_;
    AlertPlayer* player_;
    RecordListPage* services_;
    RecordListPage* errors_;
    QMetaObject::Connection localAnnouncements_;
    AlarmRepeat* repeat_;
    // The records the visual alarm is for (the last alert that raised it: one record, or the
    // calls of a repeat).
    QString alarmTable_;
    QSet<qint64> alarmKeys_;
    // The records the sound is for (the last alert that played one).
    QString soundTable_;
    QSet<qint64> soundKeys_;
    OpenCallsSummary openCalls_;
    std::function<QStringList()> liveComputers_;
    qint64 arrivedWhileLocked_ = 0;
    QString arrivedPageWhileLocked_;
    QString soundWarning_; // why sounds fail, while they do
};
