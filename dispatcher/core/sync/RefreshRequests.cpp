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
    udpCast_->CastText(text, TUdpCast::CastToOthers, CastKind::Singlecast);
}

QString RefreshRequests::computerName() const
{
    return udpCast_->computerName();
}

void RefreshRequests::sendToSelf(const QString& text)
{
    // Straight into the queue, not through this computer's own socket: a flood that fills the
    // socket's buffer must not cost the alarm of a call this computer has just written.
    UdpRequestReceived(udpCast_->computerName(), text);
}

void RefreshRequests::UdpRequestReceived(const QString& sender, const QString& text)
{
    std::optional<QStringList> request = UdpRequest::Parse(text);
    if (!request)
        return;
    const QString key = request->join(QStringLiteral("\r\n"));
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
        udpCast_->CastText(text, TUdpCast::CastToOthers, CastKind::Singlecast);
    }
}
