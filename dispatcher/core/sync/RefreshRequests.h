#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class TUdpCast;

// The data module's request layer: announces changed rows to every workstation (this one at
// once, the others 5 to 6 seconds later; a new record to the others at once as well, marked so
// that the later copy, kept for workstations of earlier versions, is handled once) and hands
// well-formed requests that arrive to the main window. Requests wait in a queue that is handed on a
// few at a time, this computer's own first; a request equal to one still waiting is the same work
// and is merged into it. Workstations on one server database also reach each other through it
// (NOTIFY/LISTEN), for those whose datagrams cannot: a request that arrives both ways is handed on
// once.
class RefreshRequests : public QObject
{
    Q_OBJECT

public:
    static constexpr int SendRefreshIntervalMs = 1000;
    static constexpr qint64 OthersDelayMs = 5001;
    // Requests handed on in one turn of the event loop.
    static constexpr int RequestsPerTurn = 4;
    // Requests of other computers that may wait; more are dropped (this computer's own never).
    static constexpr qsizetype MaxWaitingRequests = 256;
    // How long a request that came one way waits to be matched by its copy coming the other.
    static constexpr qint64 OtherWayWindowMs = 30000;
    static constexpr qsizetype MaxRememberedArrivals = 1024;

    struct PendingRefresh
    {
        QString text;         // the request lines (kept "in double quotes" only in the event line)
        qint64 createdMs = 0; // Clock::elapsedMs()
    };

    // Receives what udpCast's OnReceive delivers. TmrSendRefresh stays off until start().
    explicit RefreshRequests(TUdpCast* udpCast, QObject* parent = nullptr);

    // The second way to the other workstations: sends a request text through the database.
    void setDatabaseChannel(std::function<void(const QString&)> send)
    {
        databaseChannel_ = std::move(send);
    }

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

    // A request that came through the database from sender, after the channel's checks; this
    // computer's own are ignored (they were handed on when sent).
    void DatabaseRequestReceived(const QString& sender, const QString& text);

    qsizetype waitingRequests() const { return waiting_.size(); }
    // Requests merged into an equal one that was waiting, and requests dropped for a full queue.
    quint64 mergedRequests() const { return merged_; }
    quint64 droppedRequests() const { return dropped_; }
    // Requests dropped because their copy had come the other way, or early, already.
    quint64 duplicateRequests() const { return duplicates_; }

    // Every second: sends each request at least OthersDelayMs old to the other computers.
    void TmrSendRefreshTimer();

signals:
    // The request lines NAME=VALUE, emitted from the event loop after the datagram's handling
    // has returned; the receiver's copy is its own.
    void udpRequestPosted(const QStringList& request);
    // The delayed copy of a request has gone to the other computers.
    void sentLater(const QString& text);

private:
    enum class Way
    {
        Self,
        Datagram,
        Database
    };
    struct Arrival
    {
        QString text;
        int side; // the way, or whether a copy follows
        qint64 atMs;
    };

    void receive(const QString& sender, const QString& text, Way way);
    static bool pairedWithEarlier(QList<Arrival>& arrivals, const QString& text, int side);
    void sendToOthers(const QString& text);
    void sendToSelf(const QString& text);
    void postWaiting();

    TUdpCast* udpCast_;
    QTimer* tmrSendRefresh_;
    QTimer* postTimer_;
    QList<PendingRefresh> pendingRefreshes_;
    QList<QStringList> waiting_;
    QSet<QString> waitingTexts_;
    qsizetype ownWaiting_ = 0; // the first ownWaiting_ of waiting_ are this computer's
    quint64 merged_ = 0;
    quint64 dropped_ = 0;
    quint64 duplicates_ = 0;
    std::function<void(const QString&)> databaseChannel_;
    // From other computers, oldest first: by way, and new records by early or later copy.
    QList<Arrival> wayArrivals_;
    QList<Arrival> copyArrivals_;
};
