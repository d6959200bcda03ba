// A dispatcher workstation (PC1 on 127.0.0.2, a real Movexa process with a simulated receiver
// board) among hosts of the LAN that are not all workstations: the test is PC2 (127.0.0.3), the
// host map also names PC3 (127.0.0.4), and strangers send from 127.0.0.9 and 127.0.0.10. The
// slots build on each other and run in order; the last ones restart PC1 with a shared key, and
// once more with it.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_dispatcherprocess.h"
#include "fixture_udp.h"

#include "BoardSimulator.h"
#include "DatagramSeal.h"
#include "DayNumber.h"
#include "SimBus.h"
#include "TDmMain.h"
#include "UdpRequest.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const QString Board = QStringLiteral("HLV0001");
const QString Hosts = QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4");
const QString LiftPhone = QStringLiteral("602123456");
const QString LiftSerial = QStringLiteral("SN-3456");
const QByteArray SharedKey = QByteArrayLiteral("sdileny-klic-centra");
constexpr int WaitMs = 15000;
// What the acceptance asks of a call that comes during a flood.
constexpr qint64 AlarmWithinMs = 2000;
// Keys of no call, named by the flood.
constexpr qint64 FloodKey = 900001;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray newCallDatagram(const QString& sender, qint64 key)
{
    return UdpDatagram::Build(
        CastKind::Singlecast, sender,
        UdpRequest::BuildRefresh(sender, {}, QStringLiteral("Volani"), true, key));
}

// Well-formed requests from one address at a high rate on a thread of its own, until stopped or
// for at most maxMs.
class Flood
{
public:
    Flood(const QHostAddress& from, quint16 port, const QList<QByteArray>& datagrams, int maxMs)
    {
        thread_ = std::thread([=, this] {
            QUdpSocket socket;
            if (!socket.bind(from, 0))
                return;
            QElapsedTimer timer;
            timer.start();
            const QHostAddress target(QStringLiteral("127.0.0.2"));
            while (!stop_ && timer.elapsed() < maxMs) {
                for (int i = 0; i < 20; ++i) {
                    if (socket.writeDatagram(datagrams[sent_ % datagrams.size()], target, port) > 0)
                        ++sent_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Flood() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    qint64 sent() const { return sent_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

} // namespace

class TestUntrustedNetwork : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    quint16 port = 0;
    std::unique_ptr<DispatcherFixture> database;
    std::unique_ptr<SimBus> bus;
    std::unique_ptr<DispatcherProcess> pc1;
    std::unique_ptr<Workstation> pc2;
    int line = 0;
    int lift = 0;

    QProcessEnvironment environment(const QByteArray& key)
    {
        QProcessEnvironment env =
            WorkstationEnvironment(root.path(), QStringLiteral("PC1"), QStringLiteral("127.0.0.2"),
                                   database->databasePath(), Hosts, port);
        env.insert("MOVEXA_PEER_REFRESH_MS", "1000");
        // The calls this test writes are announced by nobody on purpose: the database watch
        // would announce them; this is about what the channel does with strangers.
        env.insert("MOVEXA_NEW_CALL_WATCH_MS", "0");
        env.insert("MOVEXA_USB", "sim");
        env.insert("MOVEXA_USB_SIM", bus->name());
        env.remove("MOVEXA_SYNC_KEY");
        if (!key.isEmpty())
            env.insert("MOVEXA_SYNC_KEY", QString::fromUtf8(key));
        return env;
    }

    bool startPc1(const QByteArray& key)
    {
        pc1 = std::make_unique<DispatcherProcess>(QStringLiteral("PC1"), environment(key));
        pc1->start(QStringLiteral(MOVEXA_EXE));
        const auto started = pc1->waitFor(
            "started",
            [](const TraceLine& line) { return line.value("listening") == QLatin1String("1"); },
            WaitMs);
        return started.has_value();
    }

    bool boardReady()
    {
        return bus->simulator().isOpen(Board) &&
               bus->simulator().commandLog(Board).contains(QStringLiteral("AT@MOD?"));
    }

    // The request lines about the call from index from on, up to the marker's line: PC2 sends
    // a refresh of the marker call after whatever was sent before, and datagrams of one path
    // keep their order.
    QList<TraceLine> requestsBefore(qsizetype from, qint64 marker, qint64 call)
    {
        pc2->cast.SendDatagram(QStringLiteral("PC1"),
                               UdpRequest::BuildRefresh("PC2", {}, "Volani", false, marker),
                               CastKind::Singlecast);
        const auto markerLine = pc1->waitFor(
            "request", [marker](const TraceLine& line) { return line.number("key") == marker; },
            WaitMs, from);
        if (!markerLine)
            qWarning("the marker request never came");
        QList<TraceLine> lines;
        pc1->waitFor(
            "request",
            [&](const TraceLine& line) {
                if (line.number("key") == call)
                    lines << line;
                return line.number("key") == marker;
            },
            0, from);
        return lines;
    }

    qint64 addCall() { return AlarmRows::addCall(*database, line, lift, DayNumber::now()); }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        port = FreeUdpPort();
        database = std::make_unique<DispatcherFixture>();
        lift = AlarmRows::addLiftWithClient(*database, LiftPhone, QStringLiteral("Brno"),
                                            QStringLiteral("Výtahy Morava"));
        database->dm().ExecuteSql(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, "
            "LengthRinging, Baud, DataBits, StopBits, Parity, DstComputer) VALUES (?, 'PC1', 0, "
            "0, ?, 6, 9600, 8, 1, 0, '')",
            {QStringLiteral("Halvox ") + Board, Board});
        line = database->scalar("SELECT max(IdModem) FROM Modemy").toInt();
        bus = std::make_unique<SimBus>();
        QVERIFY(bus->simulator().addBoard(Board));
        QVERIFY(startPc1({}));
        QTRY_VERIFY_WITH_TIMEOUT(boardReady(), WaitMs);
        QTest::qWait(300); // the board's answer to the last set-up command
        pc2 = StartWorkstation(QStringLiteral("PC2"), port, QStringLiteral("PC1"));
        QVERIFY(pc2->cast.isListening());
    }

    void cleanupTestCase()
    {
        pc2.reset();
        if (pc1)
            QVERIFY(pc1->stop());
        pc1.reset();
        bus.reset();
        database.reset();
    }

    // A host that is no workstation floods PC1 with well-formed new-call requests, in its own
    // name and in PC2's; a call that comes on the board meanwhile is alarmed at once.
    void floodDelaysNoCall()
    {
        const QHostAddress stranger(QStringLiteral("127.0.0.9"));
        Flood flood(stranger, port,
                    {newCallDatagram(QStringLiteral("127.0.0.9"), FloodKey),
                     newCallDatagram(QStringLiteral("PC2"), FloodKey + 1)},
                    8000);
        QTRY_VERIFY(flood.sent() > 5000);
        const qsizetype from = pc1->traceCount();
        const qint64 placed = nowMs();
        QVERIFY(bus->simulator().placeCall(Board, LiftPhone, LiftSerial));
        const auto alarmed = pc1->waitFor(
            "request",
            [](const TraceLine& line) {
                return line.value("table") == QLatin1String("Volani") &&
                       line.value("new") == QLatin1String("1") &&
                       line.value("alarm") == QLatin1String("1");
            },
            WaitMs, from);
        const qint64 sent = flood.sent();
        flood.stop();
        QVERIFY(alarmed);
        QCOMPARE(alarmed->number("key"),
                 database->scalar("SELECT max(IdVolani) FROM Volani").toLongLong());
        QVERIFY2(alarmed->t - placed <= AlarmWithinMs,
                 qPrintable(QStringLiteral("alarmed %1 ms after the call, %2 datagrams sent")
                                .arg(alarmed->t - placed)
                                .arg(sent)));
        QCOMPARE(alarmed->value("page"), QStringLiteral("TaShtCall"));
        // None of the flood came through, and it was one event.
        QVERIFY(!pc1->waitFor(
            "request", [](const TraceLine& line) { return line.number("key") >= FloodKey; }, 0,
            from));
        QCOMPARE(pc1->linesWith(QStringLiteral("127.0.0.9 přichází příliš mnoho datagramů")), 1);
    }

    // A stranger naming itself by its address is no workstation: its new call raises nothing,
    // and it is logged once.
    void strangersNewRecordRaisesNoAlarm()
    {
        const qint64 call = addCall();
        const qsizetype from = pc1->traceCount();
        const QHostAddress stranger(QStringLiteral("127.0.0.10"));
        for (int i = 0; i < 3; ++i)
            SendRaw(newCallDatagram(QStringLiteral("127.0.0.10"), call), stranger,
                    TestAddress("PC1"), port);
        QCOMPARE(requestsBefore(from, call - 1, call).size(), qsizetype(0));
        QCOMPARE(pc1->linesWith(QStringLiteral("neznámého počítače 127.0.0.10 z adresy "
                                               "127.0.0.10")),
                 1);
        // The same request from PC2 is acted on.
        pc2->cast.SendDatagram(QStringLiteral("PC1"),
                               UdpRequest::BuildRefresh("PC2", {}, "Volani", true, call),
                               CastKind::Singlecast);
        const auto line = pc1->waitFor(
            "request", [call](const TraceLine& line) { return line.number("key") == call; }, WaitMs,
            from);
        QVERIFY(line);
        QCOMPARE(line->number("call"), call);
    }

    // Anybody can send a broadcast "stopping" with PC2's address: PC2 stays a peer.
    void broadcastStoppingLeavesThePeer()
    {
        SendRaw("broadcast\r\nPC2\r\nstopping\r\n", TestAddress("PC2"), TestAddress("PC1"), port);
        QTest::qWait(200);
        const qsizetype from = pc1->traceCount();
        const auto peers = pc1->waitFor(
            "peers", [](const TraceLine&) { return true; }, WaitMs, from);
        QVERIFY(peers);
        QVERIFY2(peers->fields.contains("PC2"), qPrintable(peers->fields.keys().join(u' ')));
        QVERIFY(peers->value("PC2") != QLatin1String("never"));
    }

    // With the shared key: a request sealed by PC2 is acted on; one sealed under another key,
    // or a recorded one sent again, is dropped.
    void sharedKeyDropsForgedAndReplayedRequests()
    {
        QVERIFY(pc1->stop());
        pc2.reset();
        QVERIFY(startPc1(SharedKey));
        pc2 = std::make_unique<Workstation>(QStringLiteral("PC2"), port, QStringLiteral("PC1"));
        pc2->cast.setSharedKey(SharedKey);
        QVERIFY(pc2->cast.Start());

        const qint64 right = addCall();
        qsizetype from = pc1->traceCount();
        QVERIFY(pc2->cast.SendDatagram(QStringLiteral("PC1"),
                                       UdpRequest::BuildRefresh("PC2", {}, "Volani", true, right),
                                       CastKind::Singlecast));
        const auto acted = pc1->waitFor(
            "request", [right](const TraceLine& line) { return line.number("key") == right; },
            WaitMs, from);
        QVERIFY(acted);
        QCOMPARE(acted->value("alarm"), QStringLiteral("1"));
        QCOMPARE(acted->number("call"), right);

        // PC3 is a workstation of the host map; the test seals its datagrams by hand.
        const quint64 sequence = quint64(nowMs()) * 1000;
        const qint64 forged = addCall();
        from = pc1->traceCount();
        SendRaw(DatagramSeal("another-key")
                    .Seal(newCallDatagram(QStringLiteral("PC3"), forged), sequence, nowMs()),
                TestAddress("PC3"), TestAddress("PC1"), port);
        SendRaw(newCallDatagram(QStringLiteral("PC3"), forged), TestAddress("PC3"),
                TestAddress("PC1"), port);
        QCOMPARE(requestsBefore(from, right, forged).size(), qsizetype(0));

        const qint64 replayed = addCall();
        const QByteArray recorded = DatagramSeal(SharedKey).Seal(
            newCallDatagram(QStringLiteral("PC3"), replayed), sequence + 1, nowMs());
        from = pc1->traceCount();
        SendRaw(recorded, TestAddress("PC3"), TestAddress("PC1"), port);
        QCOMPARE(requestsBefore(from, right, replayed).size(), qsizetype(1));
        from = pc1->traceCount();
        SendRaw(recorded, TestAddress("PC3"), TestAddress("PC1"), port);
        QCOMPARE(requestsBefore(from, right, replayed).size(), qsizetype(0));
    }

    // A sealed datagram recorded before PC1 restarts is still a repeat after it: the numbers
    // seen are kept in PC1's data folder, readable by PC1's user only.
    void replayAfterRestartIsDropped()
    {
        const qint64 call = addCall();
        const QByteArray recorded = DatagramSeal(SharedKey).Seal(
            newCallDatagram(QStringLiteral("PC3"), call), quint64(nowMs()) * 1000, nowMs());
        qsizetype from = pc1->traceCount();
        SendRaw(recorded, TestAddress("PC3"), TestAddress("PC1"), port);
        QCOMPARE(requestsBefore(from, call - 1, call).size(), qsizetype(1));

        QVERIFY(pc1->stop());
        QVERIFY(startPc1(SharedKey));
        from = pc1->traceCount();
        SendRaw(recorded, TestAddress("PC3"), TestAddress("PC1"), port);
        QCOMPARE(requestsBefore(from, call - 1, call).size(), qsizetype(0));
        QTRY_COMPARE(pc1->linesWith(QStringLiteral("za počítač PC3 zahozen (opakovaný")),
                     qsizetype(1));
        const QFileInfo seen(root.filePath(QStringLiteral("PC1/data/SyncSequences.txt")));
        QVERIFY(seen.exists());
        QCOMPARE(seen.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
};

QTEST_MAIN(TestUntrustedNetwork)
#include "tst_untrustednetwork.moc"
