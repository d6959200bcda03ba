/*
 * Carries the workstations' text messages over one UDP socket. Outgoing payloads are built into
 * datagrams, sealed with a sequence number and the time of day when the seal is enabled, and sent
 * to the names in the peer list. Names are resolved through HostResolver, and a datagram waits in
 * outgoing_ while its lookup runs. Incoming datagrams are read a slice at a time, then pass the
 * per-address rate limit, the checks in checked, and verdict, which matches the source address
 * against the claimed sender's addresses; those waiting for a lookup sit in unverified_ until
 * lookupFinished. Start must bind before anything is sent, Stop clears both queues, and problems
 * are gathered for SyncWarning.
 */
#include "UdpCast.h"

#include "Clock.h"
#include "LiftGlobal.h"
#include "StringPacket.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

namespace {

// These are the control payloads. "starting" goes to the others at Start and to names found during
// the start rechecks, "runing" is broadcast at each refresh and answered singly, and "stopping"
// goes out at Stop. A singlecast "runing" is never passed to OnReceive; the other two are passed
// on like any text.
const QString starting = QStringLiteral("starting");
const QString runing = QStringLiteral("runing");
const QString stopping = QStringLiteral("stopping");

// Bounds on what an unknown sender can make this computer hold or log.
constexpr qsizetype maxUnverified = 64;
// When outgoing_ is full, sendData reports Failed, so CastText takes that peer out of the list.
constexpr qsizetype maxOutgoing = 256;
constexpr qsizetype maxLoggedSenders = 256;
constexpr qsizetype maxRejectLogged = 256;
// A sender whose address did not match is looked up again when the answer is older than this,
// so that a workstation that changed its address is not shut out until the next refresh.
constexpr qint64 recheckAfterMs = 60000;

// Silence and re-check limits run on the elapsed clock, whatever the time of day does.
qint64 nowMs()
{
    return Clock::elapsedMs();
}

bool containsAddress(const QList<QHostAddress>& addresses, const QHostAddress& address)
{
    for (const QHostAddress& candidate : addresses) {
        if (candidate.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

} // namespace

TUdpCast::TUdpCast(QObject* owner, quint16 port)
    : QObject(owner), socket_(new QUdpSocket(this)), refreshTimer_(new QTimer(this)),
      readTimer_(new QTimer(this)), startRecheckTimer_(new QTimer(this)),
      resolver_(new HostResolver(this)), bindAddress_(QHostAddress::Any), port_(port),
      // Microseconds of the time of day: a workstation started again never goes back below
      // the numbers its peers have seen from it.
      nextSequence_(quint64(Clock::utcNow().toMSecsSinceEpoch()) * 1000)
{
    refreshTimer_->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer_->setInterval(RefreshPeersIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &TUdpCast::RefreshPeers);
    // The reader re-arms this timer to continue reading after the event loop's next turn.
    readTimer_->setSingleShot(true);
    readTimer_->setInterval(0);
    connect(readTimer_, &QTimer::timeout, this, &TUdpCast::DatagramReceived);
    startRecheckTimer_->setObjectName(QStringLiteral("startRecheckTimer"));
    startRecheckTimer_->setInterval(StartRecheckMs);
    connect(startRecheckTimer_, &QTimer::timeout, this, &TUdpCast::TakeInStartedPeers);
    connect(socket_, &QUdpSocket::readyRead, this, &TUdpCast::DatagramReceived);
    connect(resolver_, &HostResolver::lookupFinished, this, &TUdpCast::lookupFinished);

    // A bad address does not stop construction. It is kept in bindError_ so that Start refuses,
    // unless setBindAddress replaces it first.
    const QString bind = qEnvironmentVariable("MOVEXA_BIND").trimmed();
    if (!bind.isEmpty() && !bindAddress_.setAddress(bind))
        bindError_ = QStringLiteral("MOVEXA_BIND is no address: ") + bind;
    resolver_->setHostMap(HostResolver::ParseHostMap(qEnvironmentVariable("MOVEXA_HOSTS")));
}

TUdpCast::~TUdpCast()
{
    Stop();
}

void TUdpCast::setBindAddress(const QHostAddress& address)
{
    bindAddress_ = address;
    bindError_.clear();
}

void TUdpCast::setHostMap(const HostResolver::HostMap& map)
{
    resolver_->setHostMap(map);
}

QString TUdpCast::computerName() const
{
    return computerName_.isEmpty() ? LiftGlobal::LocalComputerName : computerName_;
}

bool TUdpCast::isListening() const
{
    // Both the started flag and a bound socket are required. Every send path checks this, so
    // nothing is written before Start or after Stop.
    return started_ && socket_->state() == QAbstractSocket::BoundState;
}

bool TUdpCast::Start()
{
    if (started_)
        return true;
    const QString name = computerName();
    // The name and the bind address are checked before binding, so a refused start leaves the port
    // free and started_ false.
    if (!IsPlausibleComputerName(name)) {
        errorString_ = QStringLiteral("computer name not usable on the network: ") + name;
        setStartProblem(errorString_);
        return false;
    }
    if (!bindError_.isEmpty()) {
        errorString_ = bindError_;
        setStartProblem(errorString_);
        return false;
    }
    // Not shared: a second workstation on the same address and port must fail, not steal.
    if (!socket_->bind(bindAddress_, port_, QAbstractSocket::DontShareAddress)) {
        errorString_ = socket_->errorString();
        setStartProblem(QStringLiteral("UDP port %1 na adrese %2 nelze otevřít: %3")
                            .arg(port_)
                            .arg(bindAddress_.toString(), errorString_));
        return false;
    }
    // started_ is set before the first CastText, because CastText sends nothing unless isListening
    // is true.
    started_ = true;
    errorString_.clear();
    setStartProblem({});
    for (const QString& peer : readKnownNames(true))
        peerList_.add(peer);
    // This computer's own name is added so that CastToSelf and CastToAll reach it through
    // ownAddress.
    peerList_.add(name);
    CastText(starting, CastToOthers, CastKind::Singlecast);
    refreshTimer_->start();
    // TakeInStartedPeers then runs StartRechecks times, once every StartRecheckMs, to pick up
    // workstations that appear in the sources shortly after this one starts.
    startRechecksLeft_ = StartRechecks;
    startRecheckTimer_->start();
    notePeers();
    return true;
}

void TUdpCast::Stop()
{
    if (!started_)
        return;
    // "stopping" is cast before the socket closes, since CastText needs a listening socket. The
    // peer list is kept across a restart; the queued datagrams are not.
    CastText(stopping, CastToOthers, CastKind::Singlecast);
    refreshTimer_->stop();
    readTimer_->stop();
    startRecheckTimer_->stop();
    socket_->close();
    started_ = false;
    outgoing_.clear();
    unverified_.clear();
}

QByteArray TUdpCast::build(CastKind kind, const QString& payload)
{
    const QByteArray datagram = UdpDatagram::Build(kind, computerName(), payload);
    if (!seal_.isEnabled())
        return datagram;
    // Each sealed datagram takes the next sequence number, and receivers check it together with
    // the time in isFreshSeal.
    return seal_.Seal(datagram, nextSequence_++, Clock::utcNow().toMSecsSinceEpoch());
}

bool TUdpCast::SendDatagram(const QString& computer, const QString& payload, CastKind kind)
{
    const QByteArray data = build(kind, payload);
    if (!isListening() || data.size() > UdpDatagram::MaxSize)
        return false;
    // A send that waits for a name lookup counts as success here.
    return sendData(computer, data) != SendResult::Failed;
}

void TUdpCast::CastText(const QString& payload, int mode, CastKind kind)
{
    const QByteArray data = build(kind, payload);
    // Neither a closed channel nor a text too long is the fault of a peer: nobody is dropped.
    if (!isListening() || data.size() > UdpDatagram::MaxSize)
        return;
    const QString self = computerName();
    for (const QString& peer : peerList_.names()) {
        const bool isSelf = peer.compare(self, Qt::CaseInsensitive) == 0;
        if ((mode == CastToOthers && isSelf) || (mode == CastToSelf && !isSelf))
            continue;
        // Only a Failed send removes a peer; a send that is waiting for a lookup keeps it.
        if (sendData(peer, data) == SendResult::Failed)
            peerList_.remove(peer);
    }
    notePeers();
}

TUdpCast::SendResult TUdpCast::sendData(const QString& computer, const QByteArray& data)
{
    // A datagram to this computer's own name skips resolution and goes to ownAddress.
    if (computer.compare(computerName(), Qt::CaseInsensitive) == 0)
        return writeTo(data, {ownAddress()}) ? SendResult::Sent : SendResult::Failed;
    if (!IsPlausibleComputerName(computer)) {
        setPeerProblem(computer, QStringLiteral("není platné jméno počítače"));
        return SendResult::Failed;
    }
    const HostResolver::Answer answer = resolver_->find(computer);
    if (!answer.addresses.isEmpty())
        return writeTo(data, answer.addresses) ? SendResult::Sent : SendResult::Failed;
    // An answer marked fixed with no addresses fails at once instead of starting a lookup.
    if (answer.fixed || outgoing_.size() >= maxOutgoing)
        return SendResult::Failed;
    // Resolving may take seconds; the datagram waits for the answer instead of the main thread.
    outgoing_.append({computer, data});
    resolver_->lookup(computer);
    return SendResult::Waiting;
}

bool TUdpCast::writeTo(const QByteArray& data, const QList<QHostAddress>& addresses)
{
    // An address of the family the socket is bound to; on all addresses IPv4 comes first.
    QHostAddress v4;
    QHostAddress v6;
    for (const QHostAddress& address : addresses) {
        bool isIPv4 = false;
        // toIPv4Address also accepts an IPv4-mapped IPv6 address, which is then sent as plain
        // IPv4.
        const quint32 ipv4 = address.toIPv4Address(&isIPv4);
        if (isIPv4 && v4.isNull())
            v4 = QHostAddress(ipv4);
        else if (!isIPv4 && v6.isNull() && address.protocol() == QAbstractSocket::IPv6Protocol)
            v6 = address;
    }
    const auto family = bindAddress_.protocol();
    // Bound to AnyIPv4 or to an IPv4 address, only the IPv4 candidate is used, and the same holds
    // for IPv6. Bound to Any, IPv4 is preferred and IPv6 is the fallback. When no candidate of the
    // needed family exists, the send fails.
    const QHostAddress target = family == QAbstractSocket::IPv4Protocol   ? v4
                                : family == QAbstractSocket::IPv6Protocol ? v6
                                : v4.isNull()                             ? v6
                                                                          : v4;
    if (target.isNull())
        return false;
    // An explicit address and port keep the bound address as the source of the datagram.
    return socket_->writeDatagram(data, target, port_) == data.size();
}

bool TUdpCast::isBoundToAll() const
{
    return bindAddress_ == QHostAddress::Any || bindAddress_ == QHostAddress::AnyIPv4 ||
           bindAddress_ == QHostAddress::AnyIPv6;
}

QHostAddress TUdpCast::ownAddress() const
{
    // Bound to all addresses, own datagrams go to loopback of the matching family; bound to one
    // address, they go to that address.
    if (bindAddress_ == QHostAddress::AnyIPv6)
        return QHostAddress(QHostAddress::LocalHostIPv6);
    return isBoundToAll() ? QHostAddress(QHostAddress::LocalHost) : bindAddress_;
}

bool TUdpCast::isOwnAddress(const QHostAddress& source) const
{
    // Bound to one address, every own datagram leaves from it; bound to all, from any of them.
    if (!isBoundToAll())
        return source.isEqual(bindAddress_, QHostAddress::TolerantConversion);
    return source.isLoopback() || containsAddress(QNetworkInterface::allAddresses(), source);
}

void TUdpCast::RefreshPeers()
{
    // Peers silent longer than PeerSilenceLimitMs are dropped first. Names from the sources are
    // then added back, so only peers that no source names stay out.
    peerList_.purge(nowMs(), PeerSilenceLimitMs);
    resolver_->refresh(peerList_.names());
    for (const QString& peer : readKnownNames(true))
        peerList_.add(peer);
    // This computer stays in the list even when no source names it, so that its own requests
    // keep reaching it.
    peerList_.add(computerName());
    CastText(runing, CastToAll, CastKind::Broadcast);
    notePeers();
}

void TUdpCast::TakeInStartedPeers()
{
    // The count is decremented before the check, so the timer stops after its StartRechecks-th
    // run, and that run still does its work.
    if (--startRechecksLeft_ <= 0)
        startRecheckTimer_->stop();
    if (!isListening())
        return;
    for (const QString& peer : readKnownNames(true)) {
        // Only names that add reports as new get a "starting"; a name whose send fails is taken
        // out again.
        if (peerList_.add(peer) && !SendDatagram(peer, starting, CastKind::Singlecast))
            peerList_.remove(peer);
    }
    notePeers();
}

void TUdpCast::DatagramReceived()
{
    // At most ReadSliceSize datagrams are handled per turn.
    for (int read = 0; read < ReadSliceSize && socket_->hasPendingDatagrams(); ++read) {
        // One byte more than allowed tells an oversized datagram from one of exactly the limit.
        const QNetworkDatagram datagram = socket_->receiveDatagram(UdpDatagram::MaxSize + 1);
        if (!datagram.isValid())
            break;
        // A test hook: a positive value delays handling of a copy of the datagram by that many
        // milliseconds, a negative one drops it, and zero handles it now.
        if (const int fault = receiveFault_ ? receiveFault_() : 0; fault != 0) {
            if (fault > 0)
                QTimer::singleShot(
                    fault, this, [this, data = datagram.data(), source = datagram.senderAddress()] {
                        HandleDatagram(data, source);
                    });
            continue;
        }
        HandleDatagram(datagram.data(), datagram.senderAddress());
    }
    // The rest after the timers due meanwhile: a flood never holds up the lines' input.
    if (isListening() && socket_->hasPendingDatagrams() && !readTimer_->isActive())
        readTimer_->start();
}

bool TUdpCast::isKnownWorkstation(const QString& name)
{
    if (name.compare(computerName(), Qt::CaseInsensitive) == 0)
        return true;
    const QString key = name.toLower();
    // The host map and the names read earlier are consulted before any database read.
    if (resolver_->hostMap().contains(key) || knownNames_.contains(key))
        return true;
    // A workstation set up since the last reading is found soon; a stream of strangers reads
    // the database no more often than this.
    const qint64 now = nowMs();
    // Before the first reading, knownNamesReadMs_ is empty, so the first stranger always triggers
    // a reading.
    if (knownNamesReadMs_ && now - *knownNamesReadMs_ < KnownNamesRecheckMs)
        return false;
    // This reading leaves out the events table to keep lookups for strangers cheap.
    readKnownNames(false);
    return knownNames_.contains(key);
}

QStringList TUdpCast::readKnownNames(bool withEvents)
{
    const QStringList names = peerSources_.ComputerNames(withEvents);
    // Names are only ever added: a reading that fails (a server away) or leaves the events out
    // must not turn the workstations into strangers.
    for (const QString& name : names)
        knownNames_.insert(name.toLower());
    knownNamesReadMs_ = nowMs();
    return names;
}

bool TUdpCast::isFreshSeal(const DatagramSeal::Opened& opened, const QString& sender)
{
    // The sealed time may be off by up to SealWindowMs in either direction. A datagram outside
    // that window is refused before replays_ records its sequence number.
    const qint64 skew = Clock::utcNow().toMSecsSinceEpoch() - opened.timeMs;
    if (skew > SealWindowMs || skew < -SealWindowMs)
        return false;
    return replays_.accept(sender, opened.sequence);
}

void TUdpCast::logRejected(const QString& key, const QString& text)
{
    const qint64 now = nowMs();
    const auto it = rejectLogged_.constFind(key);
    if (it != rejectLogged_.cend() && now - it.value() < RejectLogIntervalMs)
        return;
    // Once 256 keys are held, expired ones are removed. If the table is still full, this message
    // is not logged, which keeps memory bounded.
    if (it == rejectLogged_.cend() && rejectLogged_.size() >= maxRejectLogged) {
        rejectLogged_.removeIf([now](const QHash<QString, qint64>::iterator entry) {
            return now - entry.value() >= RejectLogIntervalMs;
        });
        if (rejectLogged_.size() >= maxRejectLogged)
            return;
    }
    rejectLogged_.insert(key, now);
    PostStringPacket(text);
}

std::optional<UdpDatagram> TUdpCast::checked(const QByteArray& data, const QString& origin)
{
    // Open is applied whatever isEnabled says; the freshness check below runs only when the seal
    // is enabled.
    const std::optional<DatagramSeal::Opened> opened = seal_.Open(data);
    if (!opened) {
        ++dropped_;
        logRejected(QStringLiteral("seal ") + origin,
                    QStringLiteral("UDP: datagram %1 bez platného podpisu sdíleným klíčem zahozen")
                        .arg(origin));
        return std::nullopt;
    }
    std::optional<UdpDatagram> datagram = UdpDatagram::Parse(opened->datagram);
    if (!datagram) {
        ++dropped_;
        return std::nullopt;
    }
    // The sender must be known before the freshness check, so that a stranger's sequence numbers
    // never enter replays_ or its file.
    if (!isKnownWorkstation(datagram->sender)) {
        ++dropped_;
        logRejected(QStringLiteral("stranger ") + datagram->sender.toLower() + u' ' + origin,
                    QStringLiteral("UDP: datagram od neznámého počítače %1 %2 zahozen (není v "
                                   "databázi ani v PEERS)")
                        .arg(datagram->sender, origin));
        return std::nullopt;
    }
    if (seal_.isEnabled() && !isFreshSeal(*opened, datagram->sender)) {
        ++dropped_;
        logRejected(QStringLiteral("replay ") + origin,
                    QStringLiteral("UDP: datagram %1 za počítač %2 zahozen (opakovaný nebo s "
                                   "časem mimo povolenou odchylku)")
                        .arg(origin, datagram->sender));
        return std::nullopt;
    }
    return datagram;
}

// The database channel gets the same framing and sealing as a singlecast datagram, taking a
// sequence number like any other.
QByteArray TUdpCast::Envelope(const QString& payload)
{
    return build(CastKind::Singlecast, payload);
}

std::optional<UdpDatagram> TUdpCast::OpenEnvelope(const QByteArray& data)
{
    const std::optional<UdpDatagram> datagram =
        checked(data, QStringLiteral("z databáze (NOTIFY)"));
    // A database message has no source address to verify, so it relies on checked alone and must
    // be a singlecast.
    if (!datagram || datagram->kind != QStringLiteral("singlecast"))
        return std::nullopt;
    return datagram;
}

void TUdpCast::HandleDatagram(const QByteArray& data, const QHostAddress& source)
{
    const QString address = source.toString();
    // The limit is keyed by the source address and applied before any seal or parsing work.
    switch (rateLimit_.take(address, nowMs())) {
    case SenderRateLimit::Decision::Accept:
        break;
    case SenderRateLimit::Decision::DropFirst:
        PostStringPacket(QStringLiteral("UDP: z adresy %1 přichází příliš mnoho datagramů, "
                                        "zahazují se ty nad %2 za sekundu")
                             .arg(address)
                             .arg(SenderRateLimit::defaultPerSecond));
        [[fallthrough]];
    case SenderRateLimit::Decision::Drop:
        ++dropped_;
        return;
    }
    const std::optional<UdpDatagram> datagram =
        checked(data, QStringLiteral("z adresy ") + address);
    if (!datagram)
        return;
    switch (verdict(datagram->sender, source)) {
    case Verdict::Accept:
        processDatagram(*datagram);
        break;
    case Verdict::Reject:
        reject(*datagram, source);
        break;
    case Verdict::Wait:
        // Datagrams waiting for a lookup are bounded; past 64, new ones are dropped without a
        // lookup.
        if (unverified_.size() >= maxUnverified) {
            ++dropped_;
            break;
        }
        unverified_.append({*datagram, source});
        resolver_->lookup(datagram->sender);
        break;
    }
}

TUdpCast::Verdict TUdpCast::verdict(const QString& sender, const QHostAddress& source)
{
    // A datagram claiming this computer's name is accepted only from one of its own addresses.
    if (sender.compare(computerName(), Qt::CaseInsensitive) == 0)
        return isOwnAddress(source) ? Verdict::Accept : Verdict::Reject;
    const HostResolver::Answer answer = resolver_->find(sender);
    if (containsAddress(answer.addresses, source))
        return Verdict::Accept;
    if (answer.fixed)
        return Verdict::Reject;
    if (answer.pending)
        return Verdict::Wait;
    const bool freshAnswer = answer.finishedMs != 0 && nowMs() - answer.finishedMs < recheckAfterMs;
    // With no address match and no lookup pending, a lookup finished less than recheckAfterMs ago
    // rejects. For example, an answer from 20 s ago rejects, while one from 70 s ago, or no answer
    // at all, waits and triggers a new lookup.
    return freshAnswer ? Verdict::Reject : Verdict::Wait;
}

void TUdpCast::processDatagram(const UdpDatagram& datagram)
{
    ++accepted_;
    // An accepted datagram refreshes the sender's last-heard time, which is what purge measures
    // silence against.
    peerList_.touch(datagram.sender, nowMs());
    notePeers();
    const QString first = datagram.payload.value(0);
    if (datagram.kind == QStringLiteral("singlecast")) {
        if (first != runing)
            emit OnReceive(datagram.sender, datagram.payloadText());
    } else if (datagram.kind == QStringLiteral("broadcast")) {
        // A "stopping" that comes as a broadcast removes nobody: a source address is easily
        // forged, and a workstation taken out of the list would hear of no call.
        if (datagram.sender != computerName())
            SendDatagram(datagram.sender, runing, CastKind::Singlecast);
    }
}

void TUdpCast::reject(const UdpDatagram& datagram, const QHostAddress& source)
{
    ++dropped_;
    const QString key = datagram.sender.toLower();
    // An address mismatch is logged once per sender, for up to 256 senders; later ones are only
    // counted.
    if (loggedSenders_.contains(key) || loggedSenders_.size() >= maxLoggedSenders)
        return;
    loggedSenders_.insert(key);
    PostStringPacket(QStringLiteral("UDP: datagram z adresy %1 za počítač %2 zahozen (adresa "
                                    "nepatří tomuto počítači)")
                         .arg(source.toString(), datagram.sender));
}

void TUdpCast::lookupFinished(const QString& name, bool found)
{
    // The queue is emptied and rebuilt, so datagrams for other names keep their order.
    const QList<Outgoing> waitingOut = std::exchange(outgoing_, {});
    for (const Outgoing& out : waitingOut) {
        if (out.computer.compare(name, Qt::CaseInsensitive) != 0) {
            outgoing_.append(out);
            continue;
        }
        // A name that does not resolve is a failed send: the computer leaves PeerList, and the
        // operator learns that this workstation does not reach it.
        if (!found)
            setPeerProblem(out.computer, QStringLiteral("jméno nelze přeložit na adresu"));
        // A send is also dropped when the name resolved but the socket has stopped or the write
        // fails, and the peer leaves the list.
        if (!found || !isListening() || !writeTo(out.data, resolver_->find(name).addresses))
            peerList_.remove(out.computer);
    }
    notePeers();
    if (found)
        setPeerProblem(name, {});
    const QList<Unverified> waitingIn = std::exchange(unverified_, {});
    for (const Unverified& in : waitingIn) {
        // Entries for other names, and every entry while the socket is not listening, are put back
        // unchanged.
        if (in.datagram.sender.compare(name, Qt::CaseInsensitive) != 0 || !isListening()) {
            unverified_.append(in);
            continue;
        }
        // Another verdict follows the fresh answer: a match is processed, a mismatch is rejected,
        // and a wait remains only while another lookup for the name is pending.
        switch (verdict(in.datagram.sender, in.source)) {
        case Verdict::Accept:
            processDatagram(in.datagram);
            break;
        case Verdict::Reject:
            reject(in.datagram, in.source);
            break;
        case Verdict::Wait:
            unverified_.append(in);
            break;
        }
    }
}

void TUdpCast::notePeers()
{
    QStringList peers = peerList_.names();
    // peersChanged fires only when the list of names actually differs from the one last reported.
    if (peers == lastPeers_)
        return;
    lastPeers_ = std::move(peers);
    emit peersChanged();
}

void TUdpCast::setStartProblem(const QString& reason)
{
    // An unchanged reason neither logs nor signals. An empty reason clears the problem silently
    // but still signals.
    if (reason == startProblem_)
        return;
    startProblem_ = reason;
    if (!reason.isEmpty())
        PostStringPacket(QStringLiteral("UDP: tato stanice se nesynchronizuje s ostatními: ") +
                         reason);
    emit syncWarningChanged();
}

void TUdpCast::setPeerProblem(const QString& peer, const QString& reason)
{
    const QString key = peer.toLower();
    if (reason.isEmpty()) {
        // Clearing a peer that had no problem does nothing, so a successful lookup posts no
        // "reachable again" message.
        if (peerProblems_.remove(key) == 0)
            return;
        PostStringPacket(QStringLiteral("UDP: počítač %1 je opět dosažitelný, synchronizace "
                                        "s ním běží.")
                             .arg(peer));
    } else {
        const QString problem = peer + QStringLiteral(" (") + reason + QLatin1Char(')');
        // The same reason for the same peer is logged only once.
        if (peerProblems_.value(key) == problem)
            return;
        peerProblems_.insert(key, problem);
        PostStringPacket(QStringLiteral("UDP: tato stanice se nesynchronizuje s počítačem ") +
                         problem +
                         QStringLiteral("; jména stanic musí být v DNS nebo v "
                                        "MOVEXA_HOSTS."));
    }
    emit syncWarningChanged();
}

QString TUdpCast::SyncWarning() const
{
    QStringList lines;
    if (!startProblem_.isEmpty())
        lines << QStringLiteral("Tato stanice se nesynchronizuje s ostatními: ") + startProblem_;
    // With no problems at all, SyncWarning returns an empty string.
    if (!peerProblems_.isEmpty())
        lines << QStringLiteral("Tato stanice se nesynchronizuje s: ") +
                     QStringList(peerProblems_.values()).join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}
