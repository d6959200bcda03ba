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

bool RefreshRequests::cameOtherWay(const QString& text, Way way)
{
    // The same request from the other computers comes once by datagram and once through the
    // database when both work; each arrival one way cancels one arrival the other way.
    const qint64 now = Clock::elapsedMs();
    while (!arrivals_.isEmpty() && (now - arrivals_.constFirst().atMs > OtherWayWindowMs ||
                                    arrivals_.size() >= MaxRememberedArrivals))
        arrivals_.removeFirst();
    for (qsizetype i = 0; i < arrivals_.size(); ++i) {
        if (arrivals_[i].way != way && arrivals_[i].text == text) {
            arrivals_.removeAt(i);
            return true;
        }
    }
    arrivals_.append({text, way, now});
    return false;
}

void RefreshRequests::receive(const QString& sender, const QString& text, Way way)
{
    std::optional<QStringList> request = UdpRequest::Parse(text);
    if (!request)
        return;
    const QString key = request->join(QStringLiteral("\r\n"));
    if (way != Way::Self && cameOtherWay(key, way)) {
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
    }
}
