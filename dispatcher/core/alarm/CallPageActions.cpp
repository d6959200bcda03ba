/*
 * Turns the calls page's buttons into actions on a call identified by key. select remembers the
 * key, and choose snapshots the call's fields into a Chosen. Each prepare-and-act pair then works
 * from that snapshot, asking the database afresh where the list may be stale. Taking, steps and
 * resolving go through CallList, while dialling back goes through a CallBackTarget and only for
 * calls received on this computer.
 */
#include "CallPageActions.h"

#include "CallBack.h"
#include "CallList.h"
#include "DayNumber.h"
#include "LiftGlobal.h"

CallPageActions::CallPageActions(CallList& calls, QObject* parent) : QObject(parent), calls_(calls)
{
}

void CallPageActions::select(int row)
{
    // An invalid row gives key 0, which locate never finds, so the selection becomes empty.
    selectedKey_ = calls_.key(row);
}

int CallPageActions::selectedRow() const
{
    return calls_.locate(selectedKey_);
}

CallPageActions::Chosen CallPageActions::choose() const
{
    const int row = selectedRow();
    // A key no longer listed gives a default Chosen whose key 0 makes valid() false.
    if (row < 0)
        return {};
    Chosen call;
    call.key = selectedKey_;
    call.open = calls_.isOpenCall(row);
    call.casPrijmu = calls_.value(row, CallList::CasPrijmu).toDouble();
    call.described = calls_.describe(row);
    call.ulice = calls_.value(row, CallList::Ulice).toString();
    call.obec = calls_.value(row, CallList::Obec).toString();
    call.firma = calls_.value(row, CallList::Firma).toString();
    call.computerName = calls_.value(row, CallList::ComputerName).toString();
    call.deviceName = calls_.value(row, CallList::DeviceName).toString();
    call.telefonniCislo = calls_.value(row, CallList::TelefonniCislo).toString();
    return call;
}

CallPageActions::TakePlan CallPageActions::PrepareTake(const Chosen& call) const
{
    TakePlan plan;
    if (!call.valid() || !call.open)
        return plan;
    const CallRescue::Taker taker = CallRescue::TakerOf(calls_.dm(), call.key);
    // No plan is made when the call is gone, resolved meanwhile, or already held by the logged-in
    // user.
    if (!taker.exists || taker.resolved ||
        (taker.taken() && taker.idUser == LiftGlobal::CurrentUserId))
        return plan;
    plan.take = true;
    // The present taker (0 for nobody) is kept so that Take can detect a change made after the
    // question.
    plan.expectedTaker = taker.idUser;
    // Only a call held by someone else gets a question, naming that taker's login, computer and
    // time of taking.
    if (taker.taken())
        plan.question =
            GetMsg(1207) +
            QStringLiteral("%1 (%2, %3)")
                .arg(taker.login, taker.computer, DayNumber::formatDateTime(taker.time)) +
            QStringLiteral("\n") + GetMsg(1208) + QStringLiteral("\n\n") + call.described;
    return plan;
}

CallRescue::TakeResult CallPageActions::Take(const Chosen& call, const TakePlan& plan)
{
    const CallRescue::TakeResult result = calls_.TakeCallOfKey(call.key, plan.expectedTaker);
    // callTaken is emitted whatever the result, AlreadyYours included; a throw from TakeCallOfKey
    // skips it.
    emit callTaken(call.key);
    return result;
}

CallPageActions::StepPlan CallPageActions::PrepareStep(const Chosen& call,
                                                       CallActions::Action step) const
{
    StepPlan plan;
    if (!call.valid())
        return plan;
    // The database, not the list, says whether the call is resolved: another workstation may
    // have resolved it a moment ago.
    if (step == CallActions::Action::AlarmEnded &&
        CallRescue::TakerOf(calls_.dm(), call.key).resolved) {
        plan.refusal = GetMsg(1230) + QStringLiteral("\n\n") + call.described;
        return plan;
    }
    // Only dispatching a technician needs the client's contact.
    if (step == CallActions::Action::TechnicianDispatched)
        plan.client = CallRescue::ClientContact(calls_.dm(), call.key);
    const QString stored = CallActions::actionText(step);
    // correcting becomes true when any audit entry already carries this step's stored text.
    for (const CallActions::Entry& entry :
         CallActions::ForRecord(calls_.dm(), QStringLiteral("Volani"), call.key))
        plan.correcting = plan.correcting || entry.action == stored;
    return plan;
}

void CallPageActions::RecordStep(const Chosen& call, CallActions::Action step, double stepTime,
                                 const QString& technician, const QString& telephone)
{
    // Only a dispatched technician gets a detail; every other step records an empty one.
    const QString detail = step == CallActions::Action::TechnicianDispatched
                               ? CallRescue::TechnicianDetail(technician, telephone)
                               : QString();
    calls_.RecordStepOfKey(call.key, step, stepTime, detail);
}

QString CallPageActions::TechnicianSmsText(const Chosen& call)
{
    return CallRescue::TechnicianSmsText(call.casPrijmu, call.ulice, call.obec, call.firma);
}

QString CallPageActions::ResolveQuestion(const Chosen& call)
{
    return GetMsg(1007) + QStringLiteral("\n\n") + call.described;
}

void CallPageActions::Resolve(const Chosen& call)
{
    calls_.CloseCallOfKey(call.key);
}

bool CallPageActions::BeginNote()
{
    return calls_.BeginEdit(selectedRow());
}

CallPageActions::CallBackResult CallPageActions::DialBack(const Chosen& call,
                                                          CallBackTarget* target, QString* number)
{
    // Calls received on another workstation's line are refused before the number is built, so
    // *number is left untouched.
    if (call.computerName.compare(LiftGlobal::LocalComputerName, Qt::CaseInsensitive) != 0)
        return CallBackResult::OtherComputer;
    *number = CallBack::Number(call.telefonniCislo);
    // A null target is treated like a board that no line has.
    if (!target || !target->QueueCallBack(call.deviceName, CallBack::Commands(*number)))
        return CallBackResult::NoBoard;
    return CallBackResult::Dialling;
}

void CallPageActions::DialBackStarted(const Chosen& call)
{
    calls_.CallBackStartedOfKey(call.key);
}
