#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TDmMain;

// The audit trail of calls: who resolved a call, changed its note, dialled the lift back,
// silenced an alarm or acknowledged a silent lift, took the call and recorded the steps of the
// rescue, when and on which workstation. A row is written in the transaction of the change it
// records, so a change that fails leaves none. Rows are never changed or deleted: a step
// recorded wrongly is corrected by a later row of the same step.
namespace CallActions {

enum class Action
{
    Resolved,
    NoteChanged,
    CallBackStarted,
    AlarmSilenced,
    SilentLiftAcknowledged,
    Taken,                // the operator took the call (the first time)
    TakenOver,            // another operator took a call somebody had taken
    TechnicianDispatched, // Detail: the technician's name and telephone number
    PassengersFreed,
    AlarmEnded, // the end of the alarm, which resolves the call
    Released,   // a taken call given back: its taker logged out or his workstation is gone
};

// The stored text of an action ("resolved", "note changed", "call-back started", "alarm
// silenced", "silent-lift acknowledged", "taken", "taken over", "technician dispatched",
// "passengers freed", "alarm ended", "released") and its caption for the operator.
QString actionText(Action action);
QString actionCaption(const QString& storedText);

// What a step of the rescue adds to its row: when it happened (a day number; null for "when
// recorded") and a text (the technician).
struct StepData
{
    QVariant stepTime;
    QString detail;
    std::optional<int> idUser; // who the row names; none: the logged-in user
};

// Runs change (statements on dm) and writes the action row for the logged-in user
// (LiftGlobal::CurrentUserId, 0 when nobody is logged in; or step.idUser) and this computer in one
// transaction. Throws std::runtime_error, with nothing written, when anything fails.
void Record(TDmMain& dm, const QString& table, qint64 key, Action action,
            const std::function<void()>& change = {}, const StepData& step = {});

struct Entry
{
    double actionTime = 0; // day number
    QString action;        // stored text
    int idUser = 0;
    QString userLogin; // empty when the user is not known
    QString computerName;
    double stepTime = 0; // day number; the action time when the row states none
    QString detail;
};

// The actions of one record, oldest first. Throws std::runtime_error when the read fails.
QList<Entry> ForRecord(TDmMain& dm, const QString& table, qint64 key);

} // namespace CallActions
