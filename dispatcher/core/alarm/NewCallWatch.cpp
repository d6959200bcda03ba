/*
 * Polls the Volani table for calls newer than the newest key it knows, and announces to this
 * workstation only those that nobody announced within the grace time. noteRequest and Check share
 * three pieces of state. known_ advances only as rows are read, pending_ holds keys read but not
 * yet announced with the time they were read, and announced_ holds keys announced before a reading
 * reached them. The first Check after construction only records the table's current maximum, so
 * calls already present are never announced.
 */
#include "NewCallWatch.h"

#include "Clock.h"
#include "RefreshRequests.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QSqlQuery>
#include <QTimer>

namespace {
// Enough for any burst; more wait for the next reading.
constexpr int MaxKeysPerCheck = 200;
} // namespace

NewCallWatch::NewCallWatch(TDmMain& dm, RefreshRequests& requests, QObject* parent)
    : QObject(parent), dm_(dm), requests_(requests), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("TmrNewCallWatch"));
    timer_->setInterval(CheckIntervalMs);
    connect(timer_, &QTimer::timeout, this, &NewCallWatch::Check);
    connect(&requests_, &RefreshRequests::udpRequestPosted, this, &NewCallWatch::noteRequest);
}

void NewCallWatch::start()
{
    timer_->start();
    Check();
}

void NewCallWatch::noteRequest(const QStringList& request)
{
    if (UdpRequest::Value(request, QStringLiteral("TABLENAME")) != QLatin1String("Volani") ||
        UdpRequest::Value(request, QStringLiteral("NEWRECORD")).isEmpty())
        return;
    const qint64 key = UdpRequest::Value(request, QStringLiteral("KEY")).toLongLong();
    pending_.remove(key);
    // Not read yet: skipped when it is. The newest known key is moved by readings only, so
    // that an older call nobody announced is not jumped over.
    if (known_ >= 0 && key > known_)
        announced_.insert(key);
}

void NewCallWatch::Check()
{
    QSqlQuery query(dm_.ADOConnMain());
    query.setForwardOnly(true);
    if (known_ < 0) {
        if (!query.exec(QStringLiteral("SELECT Max(IdVolani) FROM Volani")) || !query.next())
            return;
        known_ = query.value(0).toLongLong(); // NULL of an empty table reads 0
        return;
    }
    query.prepare(QStringLiteral("SELECT IdVolani FROM Volani WHERE IdVolani > ? ORDER BY "
                                 "IdVolani"));
    query.addBindValue(known_);
    if (!query.exec())
        return;
    const qint64 now = Clock::elapsedMs();
    for (int read = 0; read < MaxKeysPerCheck && query.next(); ++read) {
        const qint64 key = query.value(0).toLongLong();
        // A key announced earlier is dropped from announced_ and is not made pending; any other
        // key starts its grace time now.
        if (!announced_.remove(key))
            pending_.insert(key, now);
        known_ = key;
    }
    query.finish();
    QList<qint64> due;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        // With checks every 5 s and an 8 s grace, a key read at 0 ms is still waiting at 5000 ms
        // and is due at 10000 ms.
        if (now - it.value() >= GraceMs)
            due << it.key();
    }
    std::sort(due.begin(), due.end());
    for (const qint64 key : due) {
        pending_.remove(key);
        // Due keys are handed back in ascending order as a new-record refresh received under this
        // computer's own name.
        requests_.UdpRequestReceived(requests_.computerName(),
                                     UdpRequest::BuildRefresh(requests_.computerName(), QString(),
                                                              QStringLiteral("Volani"), true, key));
    }
}
