#include "RefreshRequests.h"

#include "Clock.h"
#include "StringPacket.h"
#include "UdpCast.h"
#include "UdpRequest.h"

#include <QTimer>

RefreshRequests::RefreshRequests(TUdpCast* udpCast, QObject* parent)
    : QObject(parent), udpCast_(udpCast), tmrSendRefresh_(new QTimer(this)),
      postTimer_(new QTimer(this))
{
    tmrSendRefresh_->setObjectName(QStringLiteral("TmrSendRefresh"));
    tmrSendRefresh_->setInterval(SendRefreshIntervalMs);
    connect(tmrSendRefresh_, &QTimer::timeout, this, &RefreshRequests::TmrSendRefreshTimer);
    postTimer_->setSingleShot(true);
    postTimer_->setInterval(0);
    connect(postTimer_, &QTimer::timeout, this, &RefreshRequests::postWaiting);
    connect(udpCast_, &TUdpCast::OnReceive, this, &RefreshRequests::UdpRequestReceived);
}

void RefreshRequests::start()
{
    tmrSendRefresh_->start();
}

void RefreshRequests::SendRefreshRequest(const QString& dataSetName, const QString& tableName,
                                         bool newRecord, qint64 key)
{
    const QString text =
        UdpRequest::BuildRefresh(udpCast_->computerName(), dataSetName, tableName, newRecord, key);
    pendingRefreshes_.append({text, Clock::elapsedMs()});
    sendToSelf(text);
    // A new record alarms the others at once: the caller has committed it, so it can be read
    // when the datagram arrives. The copy above still goes out later for earlier versions.
    if (newRecord)
        sendToOthers(UdpRequest::WithCopyFollows(text));
}

void RefreshRequests::SendAfterScrollRequest(const QString& dataSetName)
{
    sendToSelf(UdpRequest::BuildAfterScroll(dataSetName));
}

void RefreshRequests::SendToAllNow(const QString& text)
{
    sendToSelf(text);
    sendToOthers(text);
}

void RefreshRequests::sendToOthers(const QString& text)
{
    udpCast_->CastText(text, TUdpCast::CastToOthers, CastKind::Singlecast);
    if (databaseChannel_)
        databaseChannel_(text);
}

QString RefreshRequests::computerName() const
{
    return udpCast_->computerName();
}

void RefreshRequests::sendToSelf(const QString& text)
{
    // Straight into the queue, not through this computer's own socket: a flood that fills the
    // socket's buffer must not cost the alarm of a call this computer has just written.
    receive(udpCast_->computerName(), text, Way::Self);
}

void RefreshRequests::UdpRequestReceived(const QString& sender, const QString& text)
{
    receive(sender, text, Way::Datagram);
}

void RefreshRequests::DatabaseRequestReceived(const QString& sender, const QString& text)
{
    if (sender.compare(udpCast_->computerName(), Qt::CaseInsensitive) == 0)
        return;
    receive(sender, text, Way::Database);
}

bool RefreshRequests::pairedWithEarlier(QList<Arrival>& arrivals, const QString& text, int side)
{
    // Each arrival one side cancels one earlier arrival of the same request the other side.
    const qint64 now = Clock::elapsedMs();
    while (!arrivals.isEmpty() && (now - arrivals.constFirst().atMs > OtherWayWindowMs ||
                                   arrivals.size() >= MaxRememberedArrivals))
        arrivals.removeFirst();
    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        if (arrivals[i].side != side && arrivals[i].text == text) {
            arrivals.removeAt(i);
            return true;
        }
    }
    arrivals.append({text, side, now});
    return false;
}

void RefreshRequests::receive(const QString& sender, const QString& text, Way way)
{
    std::optional<QStringList> request = UdpRequest::Parse(text);
    if (!request)
        return;
    // The same request from the other computers comes once by datagram and once through the
    // database when both work, and a new record's once at once and once a few seconds later.
    if (way != Way::Self &&
        pairedWithEarlier(wayArrivals_, request->join(QStringLiteral("\r\n")), int(way))) {
        ++duplicates_;
        return;
    }
    const bool copyFollows = request->contains(UdpRequest::CopyFollowsLine);
    if (copyFollows)
        *request = UdpRequest::WithoutCopyFollows(*request);
    const QString key = request->join(QStringLiteral("\r\n"));
    if (way != Way::Self && !UdpRequest::Value(*request, QStringLiteral("NEWRECORD")).isEmpty() &&
        pairedWithEarlier(copyArrivals_, key, copyFollows ? 1 : 0)) {
        ++duplicates_;
        return;
    }
    if (waitingTexts_.contains(key)) {
        ++merged_;
        return;
    }
    if (sender.compare(udpCast_->computerName(), Qt::CaseInsensitive) == 0) {
        waiting_.insert(ownWaiting_++, std::move(*request));
    } else {
        if (waiting_.size() - ownWaiting_ >= MaxWaitingRequests) {
            ++dropped_;
            return;
        }
        waiting_.append(std::move(*request));
    }
    waitingTexts_.insert(key);
    // Handed on from the event loop, after the datagram's handling has returned.
    if (!postTimer_->isActive())
        postTimer_->start();
}

void RefreshRequests::postWaiting()
{
    for (int posted = 0; posted < RequestsPerTurn && !waiting_.isEmpty(); ++posted) {
        const QStringList request = waiting_.takeFirst();
        if (ownWaiting_ > 0)
            --ownWaiting_;
        waitingTexts_.remove(request.join(QStringLiteral("\r\n")));
        emit udpRequestPosted(request);
    }
    // The rest after the timers due meanwhile (the lines' input first).
    if (!waiting_.isEmpty() && !postTimer_->isActive())
        postTimer_->start();
}

void RefreshRequests::TmrSendRefreshTimer()
{
    // The elapsed clock: a time of day set back must not hold the others' alarm.
    const qint64 now = Clock::elapsedMs();
    for (qsizetype i = 0; i < pendingRefreshes_.size();) {
        if (now - pendingRefreshes_[i].createdMs < OthersDelayMs) {
            ++i;
            continue;
        }
        const QString text = pendingRefreshes_.takeAt(i).text;
        PostStringPacket(QStringLiteral("TmrSendRefresh: \"") + text + u'"');
        sendToOthers(text);
        emit sentLater(text);
    }
}
