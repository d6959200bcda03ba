#pragma once

#include <QList>
#include <QString>

#include <functional>

class TDmMain;

// The audit trail of calls: who resolved a call, changed its note, dialled the lift back,
// silenced an alarm or acknowledged a silent lift, when and on which workstation. A row is
// written in the transaction of the change it records, so a change that fails leaves none.
namespace CallActions {

enum class Action
{
    Resolved,
    NoteChanged,
    CallBackStarted,
    AlarmSilenced,
    SilentLiftAcknowledged,
};

// The stored text of an action ("resolved", "note changed", "call-back started", "alarm
// silenced", "silent-lift acknowledged") and its caption for the operator.
QString actionText(Action action);
QString actionCaption(const QString& storedText);

// Runs change (statements on dm) and writes the action row for the logged-in user
// (LiftGlobal::CurrentUserId, 0 when nobody is logged in) and this computer in one
// transaction. Throws std::runtime_error, with nothing written, when anything fails.
void Record(TDmMain& dm, const QString& table, qint64 key, Action action,
            const std::function<void()>& change = {});

struct Entry
{
    double actionTime = 0; // day number
    QString action;        // stored text
    int idUser = 0;
    QString userLogin; // empty when the user is not known
    QString computerName;
};

// The actions of one record, oldest first. Throws std::runtime_error when the read fails.
QList<Entry> ForRecord(TDmMain& dm, const QString& table, qint64 key);

} // namespace CallActions
