#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class TUdpCast;

// The data module's request layer: announces changed rows to every workstation (this one at
// once, the others 5 to 6 seconds later, when the writer's own transaction is surely visible)
// and hands well-formed requests that arrive to the main window.
class RefreshRequests : public QObject
{
    Q_OBJECT

public:
    static constexpr int SendRefreshIntervalMs = 1000;
    static constexpr qint64 OthersDelayMs = 5001;

    struct PendingRefresh
    {
        QString text; // the request lines (kept "in double quotes" only in the event line)
        qint64 createdMs = 0; // Clock::elapsedMs()
    };

    // Receives what udpCast's OnReceive delivers. TmrSendRefresh stays off until start().
    explicit RefreshRequests(TUdpCast* udpCast, QObject* parent = nullptr);

    // Enables TmrSendRefresh.
    void start();
    QTimer* TmrSendRefresh() const { return tmrSendRefresh_; }
    const QList<PendingRefresh>& PendingRefreshes() const { return pendingRefreshes_; }

    // Empty dataSetName or tableName leave their line out.
    void SendRefreshRequest(const QString& dataSetName, const QString& tableName, bool newRecord,
                            qint64 key);

    // A request about a record written long ago: to this computer and to all others at once.
    void SendToAllNow(const QString& text);
    QString computerName() const;

    // AFTERSCROLL with DATASET, to this computer only.
    void SendAfterScrollRequest(const QString& dataSetName);

    // OnReceive of TUdpCast: a well-formed REFRESH or AFTERSCROLL goes on as udpRequestPosted;
    // anything else ("starting", "stopping", damaged requests) ends here.
    void UdpRequestReceived(const QString& sender, const QString& text);

    // Every second: sends each request at least OthersDelayMs old to the other computers.
    void TmrSendRefreshTimer();

signals:
    // The request lines NAME=VALUE, emitted from the event loop after the datagram's handling
    // has returned; the receiver's copy is its own.
    void udpRequestPosted(const QStringList& request);

private:
    void sendToSelf(const QString& text);

    TUdpCast* udpCast_;
    QTimer* tmrSendRefresh_;
    QList<PendingRefresh> pendingRefreshes_;
};
