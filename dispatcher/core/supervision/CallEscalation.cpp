#include "CallEscalation.h"

#include "CallActions.h"
#include "CallRescue.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "RefreshRequests.h"
#include "SupervisionSettings.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace {

// Whole intervals of minutes from since to now, in whole milliseconds so that a call exactly one
// interval old is due.
int intervalsSince(double since, double now, int minutes)
{
    const qint64 elapsedMs = std::llround((now - since) * 86400000.0);
    return elapsedMs <= 0 ? 0
                          : int(std::min<qint64>(elapsedMs / (qint64(minutes) * 60000), 1000000));
}

} // namespace

CallEscalation::CallEscalation(TDmMain& dataModule, RefreshRequests& requests,
                               std::function<int()> currentUser, QObject* parent)
    : QObject(parent), dm_(dataModule), requests_(requests), currentUser_(std::move(currentUser)),
      liveness_(dataModule, requests.computerName()), tmrEscalation_(new QTimer(this))
{
    tmrEscalation_->setObjectName(QStringLiteral("TmrEscalation"));
    tmrEscalation_->setInterval(checkIntervalMs);
    connect(tmrEscalation_, &QTimer::timeout, this, &CallEscalation::Check);
}

CallEscalation::~CallEscalation()
{
    liveness_.Stopped();
}

void CallEscalation::start()
{
    BeatNow();
    tmrEscalation_->start();
}

void CallEscalation::BeatNow()
{
    try {
        liveness_.Beat(currentUser_ ? currentUser_() : 0);
    } catch (const std::exception& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
    }
}

QList<CallEscalation::OpenCall> CallEscalation::openCalls()
{
    // Only the open calls are in the index Volani_OpenCasPrijmu: a few rows, whatever the
    // history holds.
    QSqlQuery query(dm_.ADOConnMain());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT Volani.IdVolani, Volani.CasPrijmu, Volani.IdUserPrevzal, Volani.PrevzatoZ, "
            "Modemy.ComputerName FROM Volani INNER JOIN Modemy ON Volani.IdModem = "
            "Modemy.IdModem WHERE Volani.CasVyrizeni IS NULL AND Volani.CasPrijmu IS NOT NULL")))
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<OpenCall> calls;
    while (query.next())
        calls.append({query.value(0).toLongLong(), query.value(1).toDouble(),
                      query.value(2).toInt(), query.value(3).toString(),
                      query.value(4).toString()});
    return calls;
}

QString CallEscalation::takerGone(const OpenCall& call) const
{
    if (!liveness_.isLive(call.heldAt))
        return GetMsg(liveness_.hasStopped(call.heldAt) ? 1253 : 1252);
    // A workstation not heard of yet is given its minute before anything is judged.
    if (const std::optional<int> user = liveness_.userAt(call.heldAt); user && *user != call.taker)
        return GetMsg(1251);
    return {};
}

QVariant CallEscalation::lastAction(qint64 idVolani, const QStringList& actions)
{
    QStringList marks;
    QVariantList values{idVolani};
    for (const QString& action : actions) {
        marks << QStringLiteral("?");
        values << action;
    }
    const QVariant time = dm_.SelectValue(
        QStringLiteral("SELECT MAX(ActionTime) FROM CallActions WHERE TableName = 'Volani' AND "
                       "RecordKey = ? AND Action IN (%1)")
            .arg(marks.join(u',')),
        values);
    return time.isNull() ? QVariant() : time;
}

std::optional<CallEscalation::Due> CallEscalation::dueFor(const OpenCall& call, int untakenMinutes,
                                                          int takenMinutes, double now)
{
    using CallActions::Action;
    using CallActions::actionText;
    if (call.taker > 0) {
        if (takenMinutes <= 0)
            return std::nullopt;
        // The taking or the latest step: the rescue has not moved since.
        const QVariant last =
            lastAction(call.key, {actionText(Action::Taken), actionText(Action::TakenOver),
                                  actionText(Action::TechnicianDispatched),
                                  actionText(Action::PassengersFreed)});
        const double since = last.isValid() ? last.toDouble() : call.casPrijmu;
        return Due{since, intervalsSince(since, now, takenMinutes), call.taker};
    }
    // A released call alerts at once, then as an untaken call from its release.
    const QVariant released = lastAction(call.key, {actionText(Action::Released)});
    if (released.isValid()) {
        const double since = released.toDouble();
        return Due{since, 1 + (untakenMinutes > 0 ? intervalsSince(since, now, untakenMinutes) : 0),
                   0};
    }
    if (untakenMinutes <= 0)
        return std::nullopt;
    return Due{call.casPrijmu, intervalsSince(call.casPrijmu, now, untakenMinutes), 0};
}

bool CallEscalation::Check()
{
    QHash<qint64, Due> due;
    QList<qint64> releasedCalls;
    try {
        forgetResolvedCalls();
        const int untakenMinutes = SupervisionSettings::escalateMinutes(dm_);
        const int takenMinutes = SupervisionSettings::takenMinutes(dm_);
        // The calls before the beats: a taking that is read was preceded by its taker's beat at
        // his log-in, so he is never taken for gone.
        QList<OpenCall> calls = openCalls();
        liveness_.Beat(currentUser_ ? currentUser_() : 0);
        const double now = DayNumber::now();
        const QString me = liveness_.watcherOf(liveness_.computer());
        for (OpenCall& call : calls) {
            if (liveness_.watcherOf(call.lineComputer) != me)
                continue;
            if (call.taker > 0) {
                const QString reason = takerGone(call);
                if (!reason.isEmpty()) {
                    // Changed by somebody else meanwhile: looked at again next time.
                    if (!CallRescue::Release(dm_, call.key, call.taker, call.heldAt, 0, reason))
                        continue;
                    releasedCalls << call.key;
                    emit released(call.key, reason);
                    call.taker = 0;
                }
            }
            if (const std::optional<Due> next = dueFor(call, untakenMinutes, takenMinutes, now))
                due.insert(call.key, *next);
        }
    } catch (const std::exception& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        emit checkFailed(QString::fromUtf8(error.what()));
        return false;
    }
    // The lists everywhere show the released call untaken.
    for (qint64 key : std::as_const(releasedCalls))
        requests_.SendRefreshRequest({}, QStringLiteral("Volani"), false, key);
    for (auto it = due.cbegin(); it != due.cend(); ++it) {
        const Due& next = it.value();
        const auto sent = sent_.constFind(it.key());
        if (next.count < 1 || (sent != sent_.cend() && sent->since == next.since &&
                               sent->taker == next.taker && sent->count >= next.count))
            continue;
        // At once to everybody: the call has long been written.
        requests_.SendToAllNow(UdpRequest::BuildEscalation(requests_.computerName(), it.key(),
                                                           next.count, next.taker));
    }
    // Resolved calls and those watched elsewhere now leave the watch.
    sent_ = due;
    return true;
}

bool CallEscalation::RequestReceived(const QStringList& request)
{
    const QString count = UdpRequest::Value(request, QStringLiteral("ESCALATION"));
    if (count.isEmpty())
        return false;
    const qint64 key = UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong();
    const int taker = UdpRequest::Value(request, QStringLiteral("TAKER")).toInt();
    // Only a call that is there, still open and held as the request says is escalated: a request
    // about any other is late or forged, and alerts nobody.
    const QVariant open =
        taker > 0 ? dm_.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Volani WHERE IdVolani = "
                                                   "? AND CasVyrizeni IS NULL AND IdUserPrevzal "
                                                   "= ?"),
                                    {key, taker})
                  : dm_.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Volani WHERE IdVolani = "
                                                   "? AND CasVyrizeni IS NULL AND IdUserPrevzal "
                                                   "IS NULL"),
                                    {key});
    if (open.toLongLong() <= 0) {
        escalatedCalls_.remove(key);
        return true;
    }
    if (taker <= 0)
        escalatedCalls_.insert(key);
    if (currentUser_ && currentUser_() > 0)
        emit escalated(key, count.toInt(), taker > 0);
    return true;
}

void CallEscalation::forgetResolvedCalls()
{
    if (escalatedCalls_.isEmpty())
        return;
    // The open calls are the few rows of the index Volani_OpenCasPrijmu.
    QSqlQuery query(dm_.ADOConnMain());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT IdVolani FROM Volani WHERE CasVyrizeni IS NULL AND "
                                   "CasPrijmu IS NOT NULL AND IdUserPrevzal IS NULL")))
        throw std::runtime_error(query.lastError().text().toStdString());
    QSet<qint64> open;
    while (query.next())
        open.insert(query.value(0).toLongLong());
    escalatedCalls_.intersect(open);
}
