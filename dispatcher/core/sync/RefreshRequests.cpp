#include "RefreshRequests.h"

#include "Clock.h"
#include "StringPacket.h"
#include "UdpCast.h"
#include "UdpRequest.h"

#include <QTimer>

RefreshRequests::RefreshRequests(TUdpCast* udpCast, QObject* parent)
    : QObject(parent), udpCast_(udpCast), tmrSendRefresh_(new QTimer(this))
{
    tmrSendRefresh_->setObjectName(QStringLiteral("TmrSendRefresh"));
    tmrSendRefresh_->setInterval(SendRefreshIntervalMs);
    connect(tmrSendRefresh_, &QTimer::timeout, this, &RefreshRequests::TmrSendRefreshTimer);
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
    if (udpCast_->SendDatagram(udpCast_->computerName(), text, CastKind::Singlecast))
        return;
    // Without the network this workstation still has to see its own records.
    QMetaObject::invokeMethod(
        this, [this, text] { UdpRequestReceived(udpCast_->computerName(), text); },
        Qt::QueuedConnection);
}

void RefreshRequests::UdpRequestReceived(const QString& sender, const QString& text)
{
    Q_UNUSED(sender);
    std::optional<QStringList> request = UdpRequest::Parse(text);
    if (!request)
        return;
    QMetaObject::invokeMethod(
        this, [this, lines = std::move(*request)] { emit udpRequestPosted(lines); },
        Qt::QueuedConnection);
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
