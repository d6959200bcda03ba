/*
 * Tests TUdpCast end to end over loopback sockets. Workstations started through the fixture share
 * one free port, send each other datagrams, and each test checks four things: what reached a
 * workstation's received list, the lastHeard times in its peer list, its accepted, dropped and
 * flooded counters, and the event lines. Tests that compare times create a ManualClock first and
 * compare against clock.nowMs(), so time moves only when a test advances it. Many checks rely on
 * receivedUntilMarker to know that nothing more is still on its way. Some tests skip the socket
 * and call HandleDatagram or OpenEnvelope directly.
 */
#include "fixture_udp.h"

#include "DatagramSeal.h"
#include "SenderRateLimit.h"
#include "UdpCast.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Peer setting that names all three test workstations, so each one started with it knows the other
// two.
const QString allPeers = QStringLiteral("PC1,PC2,PC3");

// Finds the peer by a case-insensitive name match, so "pc2" written in a setting still matches a
// lookup for "PC2".
qint64 lastHeard(TUdpCast& cast, const QString& name)
{
    for (const PeerList::Peer& peer : cast.peerList().peers()) {
        if (peer.name.compare(name, Qt::CaseInsensitive) == 0)
            return peer.lastHeardMs;
    }
    // -1 means the name is not in the list at all, which is distinct from 0, used for a listed
    // peer never heard from.
    return -1;
}

// What arrived before a marker sent after the datagrams of interest; on one path datagrams keep
// their order, so whatever was to come has come when the marker is there.
QStringList receivedUntilMarker(Workstation& from, Workstation& to)
{
    from.cast.SendDatagram(to.cast.computerName(), QStringLiteral("marker"), CastKind::Singlecast);
    QStringList texts;
    bool marked = false;
    // At most 500 rounds with a 10 ms wait when nothing is queued, so a lost marker ends the loop
    // after roughly five seconds instead of hanging the test.
    for (int round = 0; round < 500 && !marked; ++round) {
        if (to.received.isEmpty())
            QTest::qWait(10);
        while (!to.received.isEmpty() && !marked) {
            // Each entry holds one signal's arguments: at(0) is the sender name and at(1) is the
            // payload text.
            const QVariantList signal = to.received.takeFirst();
            const QString text = signal.at(1).toString();
            // Only a "marker" from the expected sender ends the loop; the same text from any other
            // station is collected like any other datagram.
            marked = signal.at(0).toString() == from.cast.computerName() && text == u"marker";
            if (!marked)
                texts << signal.at(0).toString() + u':' + text;
        }
    }
    // A missing marker only produces a warning; the texts gathered so far are still returned.
    if (!marked)
        qWarning("marker never arrived");
    return texts;
}

} // namespace

class TestUdpCast : public QObject
{
    Q_OBJECT

private:
    // Found once for the whole run and used by every workstation, each reached at its own
    // TestAddress on this same port.
    quint16 port = 0;

private slots:
    void initTestCase() { port = FreeUdpPort(); }

    // PC2 and PC3 start first, so PC1's "starting" meets listeners that are already up.
    void startingReachesThePeersOfTheSources()
    {
        ManualClock clock;
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc3 = StartWorkstation(QStringLiteral("PC3"), port, allPeers);
        QVERIFY(pc2->cast.isListening() && pc3->cast.isListening());
        // PC2 first hears PC3's "starting"; clearing it lets the next count see only PC1's.
        QTRY_COMPARE(pc2->received.size(), 1); // "starting" of PC3
        pc2->received.clear();
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, QStringLiteral("pc2, PC3"));
        QVERIFY(pc1->cast.isListening());
        // The list keeps names as the setting spells them, trimmed of blanks, and appends this
        // computer's own name last.
        QCOMPARE(pc1->cast.peerList().names(), (QStringList{"pc2", "PC3", "PC1"}));
        QTRY_COMPARE(pc2->received.size(), 1);
        QCOMPARE(pc2->received.first(), (QVariantList{"PC1", "starting"}));
        QTRY_COMPARE(pc3->received.size(), 1);
        // PC2 marks PC1 as heard at the manual clock's current time on receiving its "starting".
        QCOMPARE(lastHeard(pc2->cast, QStringLiteral("PC1")), clock.nowMs());
        // "starting" is no request: the request layer ends it.
        QCoreApplication::processEvents();
        QVERIFY(pc2->posted.isEmpty());
        // Nobody heard PC1 talk to itself.
        QVERIFY(receivedUntilMarker(*pc1, *pc1).isEmpty());
    }

    void castTextModes_data()
    {
        // Each row pairs a CastText mode with the stations that must receive the text.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("receivers");
        QTest::newRow("others") << int(TUdpCast::CastToOthers) << QStringList{"PC2", "PC3"};
        QTest::newRow("all") << int(TUdpCast::CastToAll) << QStringList{"PC1", "PC2", "PC3"};
        QTest::newRow("self") << int(TUdpCast::CastToSelf) << QStringList{"PC1"};
    }
    void castTextModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, receivers);
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc3 = StartWorkstation(QStringLiteral("PC3"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // One call only; each station's list is then read up to a marker from PC1, which follows
        // "hello" on the same path.
        pc1->cast.CastText(QStringLiteral("hello"), mode, CastKind::Singlecast);
        for (Workstation* station : {pc1.get(), pc2.get(), pc3.get()}) {
            const QStringList got = receivedUntilMarker(*pc1, *station);
            const bool expected = receivers.contains(station->cast.computerName());
            QCOMPARE(got.contains(QStringLiteral("PC1:hello")), expected);
        }
        // Casting removes no peer: all three names remain.
        QCOMPARE(pc1->cast.peerList().names().size(), 3);
    }

    void refreshPeersIsAnsweredAndNotAnsweredByItself()
    {
        ManualClock clock;
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc3 = StartWorkstation(QStringLiteral("PC3"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // PC2 must have both "starting" signals before the clear, or a late one would be counted
        // later.
        QTRY_COMPARE(pc2->received.size(), 2); // "starting" of PC3 and PC1
        pc2->received.clear();
        // Moving the clock 1000 ms past the start makes the compared times belong only to the
        // refresh traffic.
        clock.advanceMs(1000);
        pc1->cast.RefreshPeers();
        // The others answer "runing", and PC1's own broadcast reaches PC1.
        QTRY_COMPARE(lastHeard(pc1->cast, QStringLiteral("PC2")), clock.nowMs());
        QTRY_COMPARE(lastHeard(pc1->cast, QStringLiteral("PC3")), clock.nowMs());
        QTRY_COMPARE(lastHeard(pc1->cast, QStringLiteral("PC1")), clock.nowMs());
        // PC2 heard PC1's refresh broadcast at the new time, not only its earlier "starting".
        QCOMPARE(lastHeard(pc2->cast, QStringLiteral("PC1")), clock.nowMs());
        // Broadcasts and "runing" answers go no further than the transport.
        QCOMPARE(receivedUntilMarker(*pc2, *pc1), QStringList());
        QCOMPARE(receivedUntilMarker(*pc1, *pc2), QStringList());
    }

    void ownBroadcastIsNotAnswered()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        const quint64 before = pc1->cast.acceptedDatagrams();
        // Injects PC1's own "runing" broadcast as if it had come from PC1's address.
        pc1->cast.HandleDatagram("broadcast\r\nPC1\r\nruning\r\n", TestAddress("PC1"));
        QCOMPARE(pc1->cast.acceptedDatagrams(), before + 1);
        // An answer to itself would arrive before this marker.
        QCOMPARE(receivedUntilMarker(*pc1, *pc1), QStringList());
        // Exactly two accepted: the injected broadcast and the marker; an answer to itself would
        // have made three.
        QCOMPARE(pc1->cast.acceptedDatagrams(), before + 2);
    }

    void stoppingIsAnnouncedAndSenderKept()
    {
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // Waits for PC1's "starting" before clearing, so the next signal counted is its
        // "stopping".
        QTRY_COMPARE(pc2->received.size(), 1);
        pc2->received.clear();
        // Destroying the workstation makes it announce "stopping" to its peers.
        pc1.reset();
        QTRY_COMPARE(pc2->received.size(), 1);
        QCOMPARE(pc2->received.first(), (QVariantList{"PC1", "stopping"}));
        // "stopping" does not remove the sender from the receiver's list.
        QVERIFY(pc2->cast.peerList().contains(QStringLiteral("PC1")));
    }

    // Anybody on the network can send a broadcast "stopping" in a peer's name.
    void broadcastStoppingLeavesThePeer()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        const quint64 before = pc1->cast.acceptedDatagrams();
        SendRaw("broadcast\r\nPC2\r\nstopping\r\n", TestAddress("PC2"), TestAddress("PC1"), port);
        // The spoofed datagram is accepted and counted, yet the next line shows PC2 still listed.
        QTRY_COMPARE(pc1->cast.acceptedDatagrams(), before + 1);
        QCOMPARE(pc1->cast.peerList().names(), QStringList({"PC1", "PC2", "PC3"}));
    }

    // Only the database's computers, PEERS and the host map are workstations; a stranger is
    // dropped, logged once an hour, and never joins PeerList. A name added to PEERS counts soon.
    void strangerIsDroppedAndLoggedOncePerHour()
    {
        ManualClock clock;
        EventLines events;
        // Empty peer setting and, on the next line, an empty host map, so only this computer's own
        // name is known.
        Workstation pc1(QStringLiteral("PC1"), port, QString());
        pc1.cast.setHostMap({});
        QVERIFY(pc1.cast.Start());
        const QHostAddress stranger(QStringLiteral("127.0.0.9"));
        // A REFRESH request naming the stranger's address as sender; it is fed three times from
        // that address.
        const QByteArray newCall = "singlecast\r\n127.0.0.9\r\nUDPREQUEST=REFRESH\r\n"
                                   "TABLENAME=Volani\r\nKEY=1\r\nNEWRECORD=1\r\n";
        for (int i = 0; i < 3; ++i)
            pc1.cast.HandleDatagram(newCall, stranger);
        pc1.cast.HandleDatagram("singlecast\r\nPC2\r\nhello\r\n", TestAddress("PC2"));
        // Four drops: the stranger's three copies plus the PC2 hello, since here PC2 comes from no
        // source.
        QCOMPARE(pc1.cast.droppedDatagrams(), quint64(4));
        QCOMPARE(pc1.cast.acceptedDatagrams(), quint64(0));
        QCoreApplication::processEvents(); // the event lines are posted
        // Two lines, one per rejected sender; the stranger's repeats add none.
        QCOMPARE(events.lines.size(), 2);
        QVERIFY(events.lines[0].contains(QStringLiteral(" 127.0.0.9 ")));
        QVERIFY(events.lines[1].contains(QStringLiteral(" PC2 ")));
        QCOMPARE(pc1.cast.peerList().names(), QStringList{"PC1"});

        // After exactly RejectLogIntervalMs the same stranger is logged again, making three lines.
        clock.advanceMs(TUdpCast::RejectLogIntervalMs);
        pc1.cast.HandleDatagram(newCall, stranger);
        QCoreApplication::processEvents(); // the event lines are posted
        QCOMPARE(events.lines.size(), 3);

        const QByteArray hello = "singlecast\r\nlocalhost\r\nhello\r\n";
        // The setting changes after Start; the clock moves by KnownNamesRecheckMs between two
        // identical hellos, and exactly one of them must arrive.
        pc1.peersSetting = QStringLiteral("localhost");
        pc1.cast.HandleDatagram(hello, QHostAddress(QHostAddress::LocalHost));
        clock.advanceMs(TUdpCast::KnownNamesRecheckMs);
        pc1.cast.HandleDatagram(hello, QHostAddress(QHostAddress::LocalHost));
        QTRY_COMPARE(pc1.received.size(), 1);
        QCOMPARE(pc1.received.first(), (QVariantList{"localhost", "hello"}));
        // PC3 appears in no source here, so it is still no workstation.
        QVERIFY(!pc1.cast.isKnownWorkstation(QStringLiteral("PC3")));
    }

    // One address sending at full rate: a burst is taken, the rest dropped with one event, and
    // the sender is heard again once it slows down.
    void floodIsLimitedPerSenderWithOneEvent()
    {
        ManualClock clock;
        EventLines events;
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        const QByteArray hello = "singlecast\r\nPC2\r\nhello\r\n";
        // All 1000 arrive at one manual-clock instant, so the sender's allowance never refills
        // during the loop.
        for (int i = 0; i < 1000; ++i)
            pc1->cast.HandleDatagram(hello, TestAddress("PC2"));
        // With burst B, B datagrams are taken and 1000 − B counted as flooded; for example B = 20
        // would give 980.
        const quint64 burst = SenderRateLimit::defaultBurst;
        QCOMPARE(pc1->cast.acceptedDatagrams(), burst);
        QCOMPARE(pc1->cast.floodedDatagrams(), 1000 - burst);
        QCOMPARE(pc1->received.size(), qsizetype(burst));
        QCoreApplication::processEvents(); // the event lines are posted
        // The whole flood produces a single event line, naming PC2's address.
        QCOMPARE(events.lines.size(), 1);
        QVERIFY(events.lines.first().contains(TestAddress("PC2").toString()));
        // Another workstation is not held up by it.
        pc1->cast.HandleDatagram("singlecast\r\nPC3\r\nhello\r\n", TestAddress("PC3"));
        QCOMPARE(pc1->cast.acceptedDatagrams(), burst + 1);

        // One second later PC2 gets exactly defaultPerSecond more out of the 100 sent.
        clock.advanceMs(1000);
        for (int i = 0; i < 100; ++i)
            pc1->cast.HandleDatagram(hello, TestAddress("PC2"));
        QCOMPARE(pc1->cast.acceptedDatagrams(), burst + 1 + SenderRateLimit::defaultPerSecond);
        QCoreApplication::processEvents(); // the event lines are posted
        // Still one line: a sender that stays over its limit is not logged again.
        QCOMPARE(events.lines.size(), 1);
        // After floodQuietMs of quiet, the next overflow starts a new flood.
        clock.advanceMs(SenderRateLimit::floodQuietMs);
        // Twice the burst in one instant exceeds the limit again, which yields a second event
        // line.
        for (int i = 0; i < 2 * SenderRateLimit::defaultBurst; ++i)
            pc1->cast.HandleDatagram(hello, TestAddress("PC2"));
        QCoreApplication::processEvents(); // the event lines are posted
        QCOMPARE(events.lines.size(), 2);
    }

    // What waits in the socket is read a slice at a time, the rest on the next turn.
    void socketIsReadInSlices()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // Two full slices plus 5, so reading the socket takes three turns.
        const int count = 2 * TUdpCast::ReadSliceSize + 5;
        for (int i = 0; i < count; ++i)
            SendRaw("singlecast\r\nPC2\r\nn" + QByteArray::number(i) + "\r\n", TestAddress("PC2"),
                    TestAddress("PC1"), port);
        // A direct call reads one slice synchronously; the rest is read as the event loop runs.
        pc1->cast.DatagramReceived();
        QCOMPARE(pc1->received.size(), TUdpCast::ReadSliceSize);
        QTRY_COMPARE(pc1->received.size(), count);
        // The last payload arrives with the highest number, so none were lost or reordered.
        QCOMPARE(pc1->received.last().at(1).toString(), QStringLiteral("n%1").arg(count - 1));
    }

    // With a shared key every datagram is sealed; one without a valid seal, sealed under another
    // key, too old or sent again is dropped.
    void sealedChannel_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("accepted");
        QTest::newRow("right") << QByteArray("k3y") << qint64(0) << 1 << 1;
        QTest::newRow("replayed") << QByteArray("k3y") << qint64(0) << 3 << 1;
        QTest::newRow("other key") << QByteArray("other") << qint64(0) << 1 << 0;
        QTest::newRow("unsealed") << QByteArray() << qint64(0) << 1 << 0;
        // One millisecond outside SealWindowMs, either in the past or in the future.
        QTest::newRow("late") << QByteArray("k3y") << TUdpCast::SealWindowMs + 1 << 1 << 0;
        QTest::newRow("early") << QByteArray("k3y") << -TUdpCast::SealWindowMs - 1 << 1 << 0;
    }
    void sealedChannel()
    {
        QFETCH(QByteArray, key);
        QFETCH(qint64, ageMs);
        QFETCH(int, copies);
        QFETCH(int, accepted);
        ManualClock clock;
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // The key is set after Start; from then on isProtected reports true and unsealed input is
        // refused.
        pc1->cast.setSharedKey("k3y");
        QVERIFY(pc1->cast.isProtected());
        const QByteArray datagram = UdpDatagram::Build(CastKind::Singlecast, "PC2", "hello");
        // Sealed with sequence number 7 at the row's age, under the row's key.
        const QByteArray sealed = DatagramSeal(key).Seal(datagram, 7, clock.nowMs() - ageMs);
        for (int i = 0; i < copies; ++i)
            pc1->cast.HandleDatagram(sealed, TestAddress("PC2"));
        QCOMPARE(pc1->cast.acceptedDatagrams(), quint64(accepted));
        QCOMPARE(pc1->received.size(), accepted);
        if (accepted)
            QCOMPARE(pc1->received.first(), (QVariantList{"PC2", "hello"}));
        // A late copy that overtook nothing is still a repeat; the next number is taken.
        pc1->cast.HandleDatagram(DatagramSeal("k3y").Seal(datagram, 8, clock.nowMs()),
                                 TestAddress("PC2"));
        // Sequence 8 under the right key at the current time is accepted in every row, so the
        // count rises by exactly one.
        QCOMPARE(pc1->cast.acceptedDatagrams(), quint64(accepted + 1));
    }

    // A request through the database passes the checks of a datagram but the address: with a
    // key only when sealed under it and new, and in any case only from a known workstation.
    void databaseEnvelope_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("sealKey");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("opened");
        QTest::newRow("no key") << QByteArray() << QByteArray() << "PC2" << 1 << 1;
        QTest::newRow("no key, stranger") << QByteArray() << QByteArray() << "PC9" << 1 << 0;
        QTest::newRow("sealed") << QByteArray("k3y") << QByteArray("k3y") << "PC2" << 1 << 1;
        QTest::newRow("replayed") << QByteArray("k3y") << QByteArray("k3y") << "PC2" << 3 << 1;
        QTest::newRow("unsealed") << QByteArray("k3y") << QByteArray() << "PC2" << 1 << 0;
        QTest::newRow("other key") << QByteArray("k3y") << QByteArray("other") << "PC2" << 1 << 0;
        QTest::newRow("sealed stranger")
            << QByteArray("k3y") << QByteArray("k3y") << "PC9" << 1 << 0;
    }
    void databaseEnvelope()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, sealKey);
        QFETCH(QString, sender);
        QFETCH(int, copies);
        QFETCH(int, opened);
        ManualClock clock;
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        pc1->cast.setSharedKey(key);
        // A second TUdpCast that is never started; it only builds envelopes under the row's sender
        // name and seal key.
        TUdpCast pc2(nullptr);
        pc2.setComputerName(sender);
        pc2.setSharedKey(sealKey);
        const QString request = QStringLiteral("UDPREQUEST=REFRESH\r\nKEY=5");
        const QByteArray envelope = pc2.Envelope(request);
        int count = 0;
        // The same envelope bytes are opened repeatedly; with a key, only the first copy may open.
        for (int i = 0; i < copies; ++i) {
            const std::optional<UdpDatagram> datagram = pc1->cast.OpenEnvelope(envelope);
            if (!datagram)
                continue;
            ++count;
            QCOMPARE(datagram->sender, sender);
            QCOMPARE(datagram->payloadText(), request);
        }
        QCOMPARE(count, opened);
        // The bare request, as the channel once carried it, is never taken.
        QVERIFY(!pc1->cast.OpenEnvelope(request.toUtf8()));
    }

    // Two workstations with the same key talk as before; the seal adds one line.
    void sealedWorkstationsTalk()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // Constructed without starting, so its key can be set before its "starting" goes out.
        Workstation pc2(QStringLiteral("PC2"), port, allPeers);
        pc1->cast.setSharedKey("k3y");
        pc2.cast.setSharedKey("k3y");
        QVERIFY(pc2.cast.Start());
        QTRY_COMPARE(pc1->received.size(), 1);
        QCOMPARE(pc1->received.first(), (QVariantList{"PC2", "starting"}));
        pc1->cast.RefreshPeers();
        // Without a ManualClock the exact time is unknown; greater than 0 shows PC2 was heard.
        QTRY_VERIFY(lastHeard(pc1->cast, QStringLiteral("PC2")) > 0);
        QVERIFY(pc1->cast.SendDatagram(QStringLiteral("PC2"), QStringLiteral("hello"),
                                       CastKind::Singlecast));
        QTRY_COMPARE(pc2.received.size(), 1);
        QCOMPARE(pc2.received.first(), (QVariantList{"PC1", "hello"}));
        // No drops on either side: each seal passed the other's checks.
        QCOMPARE(pc1->cast.droppedDatagrams() + pc2.cast.droppedDatagrams(), quint64(0));
    }

    void unresolvableNameIsDroppedWithoutBlocking()
    {
        const QString ghost = QStringLiteral("no-such-workstation.invalid");
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, ghost);
        // Start sent "starting" to the ghost: the send waits for the resolver, not the caller.
        QVERIFY(pc1->cast.peerList().contains(ghost));
        QVERIFY(pc1->cast.resolver().find(ghost).pending);
        // Once resolution fails the name leaves the list, while this computer's own name stays.
        QTRY_VERIFY(!pc1->cast.peerList().contains(ghost));
        QVERIFY(pc1->cast.peerList().contains(QStringLiteral("PC1")));
    }

    // A workstation that the host map does not name is found by the system resolver, both to
    // send to it and to accept what it sends.
    void systemResolvedWorkstation()
    {
        // Named "localhost", bound to the loopback address, with PC1 as its only peer.
        Workstation local(QStringLiteral("localhost"), port, QStringLiteral("PC1"));
        local.cast.setBindAddress(QHostAddress(QHostAddress::LocalHost));
        QVERIFY(local.cast.Start());
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, QStringLiteral("localhost"));
        // Right after Start, resolving "localhost" is still pending, because the system resolver
        // answers asynchronously.
        QVERIFY(pc1->cast.resolver().find(QStringLiteral("localhost")).pending);
        QTRY_COMPARE(local.received.size(), 1);
        QCOMPARE(local.received.first(), (QVariantList{"PC1", "starting"}));

        QVERIFY(local.cast.SendDatagram(QStringLiteral("PC1"), QStringLiteral("hello"),
                                        CastKind::Singlecast));
        QTRY_COMPARE(pc1->received.size(), 1);
        // PC1 accepts the datagram because the resolved address matches the source address; no
        // drop is counted.
        QCOMPARE(pc1->received.first(), (QVariantList{"localhost", "hello"}));
        QCOMPARE(pc1->cast.droppedDatagrams(), quint64(0));
    }

    void purgeAfterTwentyMinutesOfSilence()
    {
        ManualClock clock;
        // PC1 knows PC3 only from its setting; PC2 joins PC1's list by being heard.
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, QStringLiteral("PC3"));
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, QStringLiteral("PC1"));
        QTRY_VERIFY(pc1->cast.peerList().contains(QStringLiteral("PC2")));
        pc1->cast.peerList().add(QStringLiteral("PC4")); // known, never heard from
        pc2.reset();                                     // its "stopping" is the last word
        // Two signals: PC2's "starting" and its "stopping".
        QTRY_COMPARE(pc1->received.size(), 2);
        const qint64 lastWord = lastHeard(pc1->cast, QStringLiteral("PC2"));
        QCOMPARE(lastWord, clock.nowMs());

        // At exactly PeerSilenceLimitMs PC2 stays, while PC4, never heard from, is purged on this
        // refresh.
        clock.advanceMs(TUdpCast::PeerSilenceLimitMs);
        pc1->cast.RefreshPeers();
        QVERIFY(pc1->cast.peerList().contains(QStringLiteral("PC2")));
        QVERIFY(!pc1->cast.peerList().contains(QStringLiteral("PC4")));

        // One millisecond more puts PC2 past the limit.
        clock.advanceMs(1);
        pc1->cast.RefreshPeers();
        QVERIFY(!pc1->cast.peerList().contains(QStringLiteral("PC2")));
        // The sources bring back what they name, as never heard from; this computer stays.
        QCOMPARE(lastHeard(pc1->cast, QStringLiteral("PC3")), 0);
        QVERIFY(pc1->cast.peerList().contains(QStringLiteral("PC1")));
    }

    void peerSourcesReadDatabaseAndSetting()
    {
        // The inner block ends db and query before removeDatabase, which needs the connection
        // unused.
        QTemporaryDir dir;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "peers");
            db.setDatabaseName(dir.filePath(QStringLiteral("Movexa.db")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The rows cover a duplicate, a NULL, a padded lowercase name, an empty string and a
            // name with a blank.
            for (const char* statement :
                 {"CREATE TABLE Modemy (IdModem INTEGER PRIMARY KEY, ComputerName TEXT)",
                  "CREATE TABLE Settings (IdModem INTEGER PRIMARY KEY, ComputerName TEXT)",
                  "CREATE TABLE Udalosti (Cas REAL, ComputerName TEXT)",
                  "INSERT INTO Modemy (ComputerName) VALUES ('PC1'), ('PC1'), (NULL), ('PC2')",
                  "INSERT INTO Settings (ComputerName) VALUES (' pc2 '), ('PC3'), ('')",
                  "INSERT INTO Udalosti (ComputerName) VALUES ('PC4'), ('bad name'), ('PC1')"})
                QVERIFY2(query.exec(QLatin1String(statement)), statement);

            PeerSources sources;
            sources.setDatabase(db);
            sources.setSettingGetter([](const QString& key) {
                return key == QStringLiteral("PEERS") ? QStringLiteral("PC9, ,pc4,x;y") : QString();
            });
            // Names are trimmed, invalid ones such as "bad name" and "x;y" are dropped, and
            // duplicates collapse case-insensitively, keeping the first spelling seen ("PC2",
            // "PC4").
            QCOMPARE(sources.ComputerNames(), (QStringList{"PC1", "PC2", "PC3", "PC4", "PC9"}));

            // A source that fails leaves the others.
            QVERIFY(query.exec(QStringLiteral("DROP TABLE Settings")));
            // Dropping Settings removes only PC3; the query on the missing table fails alone.
            QCOMPARE(sources.ComputerNames(), (QStringList{"PC1", "PC2", "PC4", "PC9"}));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peers"));
        // With no database and no setting getter, the result is an empty list.
        QCOMPARE(PeerSources().ComputerNames(), QStringList());
    }

    void forgedDatagramsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("loggedSender"); // empty: dropped without an event line
        QByteArray oversized = "singlecast\r\nPC2\r\nUDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\n";
        // The KEY line alone holds 8192 digits.
        oversized += "KEY=" + QByteArray(8192, '1') + "\r\n";
        QTest::newRow("oversized") << oversized << "127.0.0.3"
                                   << "";
        QTest::newRow("truncated")
            << QByteArray("singlecast\r\nPC2\r\nUDPREQUEST=REFRESH\r\nKE") << "127.0.0.3"
            << "";
        QTest::newRow("two lines") << QByteArray("singlecast\r\nPC2\r\n") << "127.0.0.3"
                                   << "";
        QTest::newRow("empty") << QByteArray() << "127.0.0.3"
                               << "";
        QTest::newRow("binary") << QByteArray::fromHex("000102ff0d0a50433200fe0d0a0d0a")
                                << "127.0.0.3"
                                << "";
        QTest::newRow("implausible sender")
            << QByteArray("singlecast\r\nPC 2\r\nstarting\r\n") << "127.0.0.3"
            << "";
        // A valid request naming PC2 but sent from another address is dropped and logged under
        // PC2.
        QTest::newRow("foreign sender from wrong address")
            << QByteArray("singlecast\r\nPC2\r\nUDPREQUEST=REFRESH\r\nTABLENAME=Volani\r\n"
                          "KEY=1\r\nNEWRECORD=1\r\n")
            << "127.0.0.4"
            << "PC2";
        // This computer's own name arriving from a foreign address.
        QTest::newRow("own name from another address")
            << QByteArray("broadcast\r\nPC1\r\nstopping\r\n") << "127.0.0.3"
            << "PC1";
        // A sender that no resolver can turn into an address.
        QTest::newRow("sender nobody resolves")
            << QByteArray("broadcast\r\nghost-pc.invalid\r\nruning\r\n") << "127.0.0.5"
            << "ghost-pc.invalid";
    }
    void forgedDatagramsAreDropped()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, from);
        QFETCH(QString, loggedSender);
        EventLines events;
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);

        SendRaw(data, QHostAddress(from), TestAddress("PC1"), port);
        // Exactly one drop, waited for because the datagram travels through the socket.
        QTRY_COMPARE(pc1->cast.droppedDatagrams(), quint64(1));
        QCoreApplication::processEvents();
        QVERIFY(pc1->received.isEmpty());
        QCOMPARE(pc1->cast.peerList().names(), QStringList({"PC1", "PC2", "PC3"}));
        // A forged datagram never marks any peer as heard.
        for (const PeerList::Peer& peer : pc1->cast.peerList().peers())
            QCOMPARE(peer.lastHeardMs, 0);
        if (loggedSender.isEmpty()) {
            QVERIFY(events.lines.isEmpty());
        } else {
            QCOMPARE(events.lines.size(), 1);
            // The line carries the claimed name between blanks, and also the source address.
            QVERIFY(events.lines.first().contains(u' ' + loggedSender + u' '));
            QVERIFY(events.lines.first().contains(from));
        }

        // The channel goes on: the true PC2 is heard.
        SendRaw("singlecast\r\nPC2\r\nhello\r\n", TestAddress("PC2"), TestAddress("PC1"), port);
        QTRY_COMPARE(pc1->received.size(), 1);
        QCOMPARE(pc1->received.first(), (QVariantList{"PC2", "hello"}));
    }

    // A workstation of an earlier version on a Czech system names itself in code page 1250; a
    // name in UTF-8 and one in 1250 are the same workstation.
    void senderInCodePage1250IsHeard()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        HostResolver::HostMap hosts = TestHostMap();
        hosts.insert(QStringLiteral("dispečink"), QHostAddress(QStringLiteral("127.0.0.5")));
        pc1->cast.setHostMap(hosts);
        SendRaw("singlecast\r\nDISPE\xc8INK\r\nUDPREQUEST=REFRESH\r\nDATASET=AQbeUsers\r\n",
                QHostAddress(QStringLiteral("127.0.0.5")), TestAddress("PC1"), port);
        SendRaw("singlecast\r\nDISPE\xc4\x8cINK\r\nhello\r\n",
                QHostAddress(QStringLiteral("127.0.0.5")), TestAddress("PC1"), port);
        QTRY_COMPARE(pc1->received.size(), 2);
        // Both spellings map to one uppercase name; the payload's lines are joined with CR LF and
        // the final one is dropped.
        QCOMPARE(pc1->received[0],
                 (QVariantList{QStringLiteral("DISPEČINK"),
                               QStringLiteral("UDPREQUEST=REFRESH\r\nDATASET=AQbeUsers")}));
        QCOMPARE(pc1->received[1], (QVariantList{QStringLiteral("DISPEČINK"), "hello"}));
        // No drop: the sender's address matches the map entry for either spelling.
        QCOMPARE(pc1->cast.droppedDatagrams(), quint64(0));
        QVERIFY(pc1->cast.peerList().contains(QStringLiteral("DISPEČINK")));
    }

    void wrongAddressIsLoggedOncePerSender()
    {
        EventLines events;
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        const QByteArray forged = "singlecast\r\nPC2\r\nstarting\r\n";
        // Three forged PC2 datagrams come from PC3's address, and one PC3 datagram from PC2's:
        // four drops in all.
        for (int i = 0; i < 3; ++i)
            SendRaw(forged, TestAddress("PC3"), TestAddress("PC1"), port);
        SendRaw("singlecast\r\nPC3\r\nstarting\r\n", TestAddress("PC2"), TestAddress("PC1"), port);
        QTRY_COMPARE(pc1->cast.droppedDatagrams(), quint64(4));
        // Two lines, one per claimed sender, however many copies were sent.
        QTRY_COMPARE(events.lines.size(), 2);
        // One more turn of the event loop shows that no late third line follows.
        QCoreApplication::processEvents();
        QCOMPARE(events.lines.size(), 2);
    }

    void datagramOfTheLimitIsTakenAndLargerSendsRefused()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        auto pc2 = StartWorkstation(QStringLiteral("PC2"), port, allPeers);
        QTRY_COMPARE(pc1->received.size(), 1);
        pc1->received.clear();
        // The bytes a datagram needs with an empty payload; the 'x' characters are one byte each,
        // so largest fills the datagram to exactly MaxSize.
        const qsizetype overhead = UdpDatagram::Build(CastKind::Singlecast, "PC2", "").size();
        const QString largest(UdpDatagram::MaxSize - overhead, u'x');
        QVERIFY(pc2->cast.SendDatagram(QStringLiteral("PC1"), largest, CastKind::Singlecast));
        QTRY_COMPARE(pc1->received.size(), 1);
        QCOMPARE(pc1->received.first().at(1).toString(), largest);

        // One more character makes SendDatagram return false instead of sending.
        QVERIFY(
            !pc2->cast.SendDatagram(QStringLiteral("PC1"), largest + u'x', CastKind::Singlecast));
        // A text too long is the caller's fault, not the peers': nobody leaves the list.
        pc2->cast.CastText(largest + u'x', TUdpCast::CastToAll, CastKind::Singlecast);
        QCOMPARE(pc2->cast.peerList().names().size(), 3);
    }

    void startFailsOnATakenPortAndBadName()
    {
        auto pc1 = StartWorkstation(QStringLiteral("PC1"), port, allPeers);
        // Same name and same port as the running PC1, so its Start cannot bind.
        Workstation twin(QStringLiteral("PC1"), port, allPeers);
        QVERIFY(!twin.cast.Start());
        QVERIFY(!twin.cast.isListening());
        // A workstation that failed to start neither listens nor sends.
        QVERIFY(!twin.cast.SendDatagram(QStringLiteral("PC2"), QStringLiteral("x"),
                                        CastKind::Singlecast));

        // A name with a blank fails Start even on a free address, and errorString quotes the name.
        Workstation badName(QStringLiteral("PC 5"), port, allPeers);
        badName.cast.setBindAddress(QHostAddress(QStringLiteral("127.0.0.5")));
        QVERIFY(!badName.cast.Start());
        QVERIFY(badName.cast.errorString().contains(QStringLiteral("PC 5")));
    }
};

QTEST_GUILESS_MAIN(TestUdpCast)
#include "tst_udpcast.moc"
