#include "CallEscalation.h"

#include "DayNumber.h"
#include "RefreshRequests.h"
#include "SupervisionSettings.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cmath>
#include <stdexcept>

CallEscalation::CallEscalation(TDmMain& dataModule, RefreshRequests& requests,
                               std::function<bool()> userLoggedIn, QObject* parent)
    : QObject(parent), dm_(dataModule), requests_(requests), userLoggedIn_(std::move(userLoggedIn)),
      tmrEscalation_(new QTimer(this))
{
    tmrEscalation_->setObjectName(QStringLiteral("TmrEscalation"));
    tmrEscalation_->setInterval(checkIntervalMs);
    connect(tmrEscalation_, &QTimer::timeout, this, &CallEscalation::Check);
}

void CallEscalation::start()
{
    tmrEscalation_->start();
}

bool CallEscalation::Check()
{
    QHash<qint64, int> due;
    try {
        forgetResolvedCalls();
        const int minutes = SupervisionSettings::escalateMinutes(dm_);
        if (minutes <= 0) {
            sent_.clear();
            return true;
        }
        const double now = DayNumber::now();
        // Only the open calls are in the index Volani_OpenCasPrijmu: a few rows, whatever the
        // history holds.
        QSqlQuery query(dm_.ADOConnMain());
        query.setForwardOnly(true);
        query.prepare(QStringLiteral(
            "SELECT Volani.IdVolani, Volani.CasPrijmu FROM Volani INNER JOIN Modemy ON "
            "Volani.IdModem = Modemy.IdModem WHERE Volani.CasVyrizeni IS NULL AND "
            "Volani.CasPrijmu IS NOT NULL AND Volani.CasPrevzeti IS NULL AND "
            "UPPER(Modemy.ComputerName) = UPPER(?)"));
        query.addBindValue(requests_.computerName());
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        const qint64 intervalMs = qint64(minutes) * 60000;
        while (query.next()) {
            // Whole milliseconds, so that a call exactly one interval old is due.
            const qint64 openMs = std::llround((now - query.value(1).toDouble()) * 86400000.0);
            const qint64 count = openMs / intervalMs;
            if (count >= 1)
                due.insert(query.value(0).toLongLong(), int(std::min<qint64>(count, 1000000)));
        }
    } catch (const std::exception& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        emit checkFailed(QString::fromUtf8(error.what()));
        return false;
    }
    for (auto it = due.cbegin(); it != due.cend(); ++it) {
        if (sent_.value(it.key()) >= it.value())
            continue;
        // At once to everybody: the call has long been written.
        requests_.SendToAllNow(
            UdpRequest::BuildEscalation(requests_.computerName(), it.key(), it.value()));
    }
    // Resolved calls leave the watch.
    sent_ = due;
    return true;
}

bool CallEscalation::RequestReceived(const QStringList& request)
{
    const QString count = UdpRequest::Value(request, QStringLiteral("ESCALATION"));
    if (count.isEmpty())
        return false;
    const qint64 key = UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong();
    // Only a call that is there, still open and taken by nobody is escalated: a request about
    // any other is late or forged, and alerts nobody.
    const QVariant open = dm_.SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM Volani WHERE IdVolani = ? AND CasVyrizeni IS NULL "
                       "AND CasPrevzeti IS NULL"),
        {key});
    if (open.toLongLong() <= 0) {
        escalatedCalls_.remove(key);
        return true;
    }
    escalatedCalls_.insert(key);
    if (userLoggedIn_ && userLoggedIn_())
        emit escalated(key, count.toInt());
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
                                   "CasPrijmu IS NOT NULL AND CasPrevzeti IS NULL")))
        throw std::runtime_error(query.lastError().text().toStdString());
    QSet<qint64> open;
    while (query.next())
        open.insert(query.value(0).toLongLong());
    escalatedCalls_.intersect(open);
}
