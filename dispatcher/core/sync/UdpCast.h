#pragma once

#include "DatagramSeal.h"
#include "HostResolver.h"
#include "PeerList.h"
#include "PeerSources.h"
#include "ReplayWindow.h"
#include "SenderRateLimit.h"
#include "UdpDatagram.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QUdpSocket;

// The synchronisation channel between dispatcher workstations: knows the peer computers, sends
// a text to one, to all, to the others or to itself, and answers presence announcements. Every
// datagram is checked before it counts: the rate of its sending address, size, form, the shared
// key when one is set, that it names a known workstation and that it comes from an address of
// that computer. Lives in the main thread; names are resolved in the background.
class TUdpCast : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 26841;
    static constexpr int RefreshPeersIntervalMs = 600000;
    static constexpr qint64 PeerSilenceLimitMs = 1200000;
    // Datagrams read from the socket in one turn of the event loop; the rest wait for the next
    // turn, so that the lines' timers run in between whatever the network sends.
    static constexpr int ReadSliceSize = 32;
    // How far the time of a sealed datagram may be from this computer's time of day.
    static constexpr qint64 SealWindowMs = 300000;
    // A stranger, or an address sending datagrams without a valid seal, is logged once this
    // often.
    static constexpr qint64 RejectLogIntervalMs = 3600000;
    // A name nobody knows makes the small sources (lines, settings, PEERS) be read again at most
    // this often.
    static constexpr qint64 KnownNamesRecheckMs = 10000;
    // After the start the peer sources are read again this often, this many times: the
    // workstations that started at the same moment were not in the database yet at the first
    // reading, and each of them is told "starting" as soon as it is found.
    static constexpr int StartRecheckMs = 1000;
    static constexpr int StartRechecks = 6;

    // Values of the CastText mode.
    enum CastMode
    {
        CastToAll = 0,
        CastToOthers = 1,
        CastToSelf = -1
    };

    // Create. The computer name is LiftGlobal::LocalComputerName, the socket binds to MOVEXA_BIND
    // (all local addresses when unset) and MOVEXA_HOSTS overrides the system resolver; the
    // setters below replace these before Start.
    explicit TUdpCast(QObject* owner, quint16 port = DefaultPort);
    ~TUdpCast() override;

    void setComputerName(const QString& name) { computerName_ = name; }
    void setBindAddress(const QHostAddress& address);
    void setHostMap(const HostResolver::HostMap& map);
    PeerSources& peerSources() { return peerSources_; }
    // The workstations' shared key; empty for none (the channel is then unprotected).
    void setSharedKey(const QByteArray& key) { seal_ = DatagramSeal(key); }
    bool isProtected() const { return seal_.isEnabled(); }
    // Where the sequence numbers seen from each peer are kept, so that a restart does not
    // forget them; in memory only when not set.
    void setReplayFile(const QString& path) { replays_ = ReplayWindow(path); }

    // Listens, fills PeerList from the peer sources and this computer and tells the others
    // "starting". False (see errorString) when this computer's name cannot be used on the
    // network or the port cannot be bound; nothing is sent then.
    bool Start();
    // Tells the others "stopping" and closes the socket; the destructor does it too.
    void Stop();

    bool isListening() const;
    QString errorString() const { return errorString_; }
    QString computerName() const;
    quint16 port() const { return port_; }
    QHostAddress bindAddress() const { return bindAddress_; }
    PeerList& peerList() { return peerList_; }
    HostResolver& resolver() { return *resolver_; }
    QTimer* refreshTimer() const { return refreshTimer_; }
    QTimer* startRecheckTimer() const { return startRecheckTimer_; }
    // Datagrams dropped on receipt (malformed, oversized, wrong source) since creation.
    quint64 droppedDatagrams() const { return dropped_; }
    // Datagrams that passed the checks and were handled.
    quint64 acceptedDatagrams() const { return accepted_; }
    // Datagrams dropped because their sender sent too fast.
    quint64 floodedDatagrams() const { return rateLimit_.dropped(); }

    // A workstation this one takes datagrams from: this computer, one the peer sources name
    // (the database's computers and PEERS) or one the host map names.
    bool isKnownWorkstation(const QString& name);

    // What keeps this workstation from synchronising, for the operator: a channel that could
    // not be opened, peers whose names do not resolve. Empty when nothing does. Each problem is
    // an event line when it appears and when it ends.
    QString SyncWarning() const;

    // Sends kind, this computer's name and the payload to the computer. True when sent, or when
    // it waits for the name to be resolved (a name that then does not resolve loses its place
    // in PeerList, as a failed send does); false on any other error.
    bool SendDatagram(const QString& computer, const QString& payload, CastKind kind);

    // mode CastToOthers: every computer of PeerList but this one; CastToAll: every one;
    // CastToSelf: this one only. A computer whose send fails is removed from PeerList.
    void CastText(const QString& payload, int mode, CastKind kind);

    // Every 10 minutes: forgets computers silent for 20 minutes, takes in the peer sources again
    // and asks everybody (this computer included) for a "runing" answer.
    void RefreshPeers();

    // One of the readings after the start: every newly known workstation joins PeerList and is
    // told "starting".
    void TakeInStartedPeers();

    // Reads the waiting datagrams of the socket, at most ReadSliceSize in one go.
    void DatagramReceived();

    // A request for the database channel, sealed and named like a datagram of this computer.
    QByteArray Envelope(const QString& payload);
    // A request that came through the database, after the checks a datagram passes (its seal
    // and sequence when a key is set, a known sender), except the address, which it has not.
    // Nothing when it fails them; the failure is logged as for datagrams.
    std::optional<UdpDatagram> OpenEnvelope(const QByteArray& data);

    // One datagram as it came from source: checked, then handled as DatagramReceived does.
    void HandleDatagram(const QByteArray& data, const QHostAddress& source);

    // A faulty network for a soak run: for each datagram read, a negative answer drops it, a
    // positive one handles it that many milliseconds later. None in a normal run.
    using ReceiveFault = std::function<int()>;
    void setReceiveFault(ReceiveFault fault) { receiveFault_ = std::move(fault); }

signals:
    // The payload of every singlecast datagram that is not a "runing" answer.
    void OnReceive(const QString& sender, const QString& text);
    // SyncWarning changed.
    void syncWarningChanged();
    // A computer joined or left PeerList.
    void peersChanged();

private:
    enum class SendResult
    {
        Sent,
        Waiting,
        Failed
    };
    enum class Verdict
    {
        Accept,
        Reject,
        Wait
    };

    struct Outgoing
    {
        QString computer;
        QByteArray data;
    };
    struct Unverified
    {
        UdpDatagram datagram;
        QHostAddress source;
    };

    QByteArray build(CastKind kind, const QString& payload);
    std::optional<UdpDatagram> checked(const QByteArray& data, const QString& origin);
    bool isFreshSeal(const DatagramSeal::Opened& opened, const QString& sender);
    void logRejected(const QString& key, const QString& text);
    QStringList readKnownNames(bool withEvents);
    SendResult sendData(const QString& computer, const QByteArray& data);
    bool writeTo(const QByteArray& data, const QList<QHostAddress>& addresses);
    bool isBoundToAll() const;
    QHostAddress ownAddress() const;
    bool isOwnAddress(const QHostAddress& source) const;
    Verdict verdict(const QString& sender, const QHostAddress& source);
    void processDatagram(const UdpDatagram& datagram);
    void reject(const UdpDatagram& datagram, const QHostAddress& source);
    void lookupFinished(const QString& name, bool found);
    void setStartProblem(const QString& reason);
    void setPeerProblem(const QString& peer, const QString& reason);
    void notePeers();

    QUdpSocket* socket_;
    QTimer* refreshTimer_;
    QTimer* readTimer_;
    QTimer* startRecheckTimer_;
    int startRechecksLeft_ = 0;
    HostResolver* resolver_;
    PeerList peerList_;
    PeerSources peerSources_;
    QString computerName_;
    QHostAddress bindAddress_;
    QString bindError_;
    quint16 port_;
    bool started_ = false;
    QString errorString_;
    QList<Outgoing> outgoing_;
    QList<Unverified> unverified_;
    QSet<QString> loggedSenders_;
    QHash<QString, qint64> rejectLogged_; // what was logged (stranger, seal) → when
    QSet<QString> knownNames_;            // lower case; only grows
    std::optional<qint64> knownNamesReadMs_;
    SenderRateLimit rateLimit_;
    DatagramSeal seal_;
    ReplayWindow replays_;
    quint64 nextSequence_ = 0;
    QString startProblem_;
    QMap<QString, QString> peerProblems_; // lower-case name → "Name (reason)"
    QStringList lastPeers_;               // PeerList as last announced by peersChanged
    quint64 dropped_ = 0;
    quint64 accepted_ = 0;
    ReceiveFault receiveFault_;
};
