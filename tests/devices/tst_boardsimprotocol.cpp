// The simulator's wire protocol, spoken directly: framing, unknown frames, purge and close.

#include "BoardSimulator.h"
#include "FTStatus.h"
#include "UsbSimProtocol.h"
#include "fixture_simbus.h"

#include <QLocalSocket>
#include <QtTest>

using namespace UsbSimProtocol;

namespace {

// A host that speaks the frames itself.
class RawHost
{
public:
    // A host that connects on construction and exchanges frames directly, without the USB device
    // layer in between.
    explicit RawHost(const QString& name)
    {
        m_socket.connectToServer(name);
        QVERIFY(m_socket.waitForConnected(5000));
    }
    void send(char type, const QByteArray& payload = {})
    {
        m_socket.write(encode(type, payload));
        QVERIFY(m_socket.waitForBytesWritten(5000));
    }
    // Tries up to 100 rounds of a 100 ms wait, about ten seconds, and drops frames of any other
    // type on the way. On timeout it returns a default Frame, whose empty payload lets the
    // caller's check fail.
    Frame receive(char type)
    {
        Frame frame;
        for (int round = 0; round < 100; ++round) {
            while (m_reader.next(&frame)) {
                if (frame.type == type)
                    return frame;
            }
            m_socket.waitForReadyRead(100);
            m_reader.append(m_socket.readAll());
        }
        return {};
    }
    // The OpenResult payload is a single status byte; any other size, such as the empty payload
    // from a timeout, gives -1 so the status comparison fails.
    int open(const QString& serial)
    {
        send(Open, serial.toLatin1());
        const Frame reply = receive(OpenResult);
        return reply.payload.size() == 1 ? quint8(reply.payload[0]) : -1;
    }

private:
    QLocalSocket m_socket;
    FrameReader m_reader;
};

} // namespace

class TestBoardSimProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Feeding the stream one byte at a time checks that FrameReader holds partial headers and
    // payloads and yields each frame only once it is complete, in order.
    void framesSurviveAnySplit()
    {
        const QByteArray stream =
            encode(Data, "AT\r") + encode(ControlLines, QByteArray(1, 3)) + encode(Close);
        FrameReader reader;
        QList<Frame> frames;
        for (const char byte : stream) {
            reader.append(QByteArray(1, byte));
            Frame frame;
            while (reader.next(&frame))
                frames.append(frame);
        }
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[0].type, Data);
        QCOMPARE(frames[0].payload, QByteArray("AT\r"));
        QCOMPARE(frames[1].payload, QByteArray(1, 3));
        QCOMPARE(frames[2].type, Close);
        QVERIFY(frames[2].payload.isEmpty());
    }

    void longDataIsSplitIntoFrames()
    {
        // The payload exceeds MaxPayload by 10 bytes, so encode must emit two frames; the single
        // 'y' at index MaxPayload makes the joined comparison catch a byte lost or moved at the
        // split.
        QByteArray payload(MaxPayload + 10, 'x');
        payload[MaxPayload] = 'y';
        FrameReader reader;
        reader.append(encode(Data, payload));
        Frame first, second, none;
        QVERIFY(reader.next(&first));
        QVERIFY(reader.next(&second));
        QVERIFY(!reader.next(&none));
        QCOMPARE(first.payload.size(), MaxPayload);
        QCOMPARE(first.payload + second.payload, payload);
    }

    void deviceListRoundTrip()
    {
        // The empty second entry checks that empty strings survive the round trip.
        const QList<UsbDeviceInfo> devices = {{QStringLiteral("Halvox"), QStringLiteral("HLV0001")},
                                              {QString(), QString()}};
        QList<UsbDeviceInfo> decoded;
        QVERIFY(decodeDeviceList(encodeDeviceList(devices), &decoded));
        QCOMPARE(decoded, devices);
        // Input one byte short, one byte long or empty must all be refused.
        QVERIFY(!decodeDeviceList(encodeDeviceList(devices).chopped(1), &decoded));
        QVERIFY(!decodeDeviceList(encodeDeviceList(devices) + "x", &decoded));
        QVERIFY(!decodeDeviceList(QByteArray(), &decoded));
    }

    // Two hosts on one simulator: an unknown serial gives DeviceNotFound, the same host opening
    // again gives InvalidParameter, and the other host gets DeviceNotOpened while the board is
    // held.
    void openResults()
    {
        BoardSimulator simulator;
        const QString name = uniqueSocketName(QStringLiteral("proto"));
        QVERIFY(simulator.listen(name));
        QVERIFY(simulator.addBoard(QStringLiteral("HLV0001")));
        RawHost first(name), second(name);
        QCOMPARE(first.open(QStringLiteral("HLV0002")), FTStatus::DeviceNotFound);
        QCOMPARE(first.open(QStringLiteral("HLV0001")), FTStatus::Ok);
        QCOMPARE(first.open(QStringLiteral("HLV0001")), FTStatus::InvalidParameter);
        QCOMPARE(second.open(QStringLiteral("HLV0001")), FTStatus::DeviceNotOpened);
        first.send(Close);
        // The simulator handles the Close frame asynchronously, so its state is polled.
        QTRY_VERIFY(!simulator.isOpen(QStringLiteral("HLV0001")));
        QCOMPARE(second.open(QStringLiteral("HLV0001")), FTStatus::Ok);
    }

    void aServedNameIsNotTaken()
    {
        BoardSimulator first, second;
        const QString name = uniqueSocketName(QStringLiteral("proto"));
        QVERIFY(first.listen(name));
        // A second simulator cannot take a name already served, and errorString names it; once the
        // first closes, the name is free again.
        QVERIFY(!second.listen(name));
        QCOMPARE(second.errorString(), QStringLiteral("another simulator serves ") + name);
        QVERIFY(first.isListening());
        first.close();
        QVERIFY(second.listen(name));
    }

    void unknownFramesAreIgnored()
    {
        BoardSimulator simulator;
        const QString name = uniqueSocketName(QStringLiteral("proto"));
        QVERIFY(simulator.listen(name));
        QVERIFY(simulator.addBoard(QStringLiteral("HLV0001")));
        RawHost host(name);
        // A frame of unknown type, sent before open and again between commands, must not disturb
        // the frames around it.
        host.send('Z', "later dialogue");
        QCOMPARE(host.open(QStringLiteral("HLV0001")), FTStatus::Ok);
        // Right after a successful open the simulator reports a modem status of 0.
        QCOMPARE(host.receive(ModemStatus).payload, encodeUInt32(0));
        host.send('Z');
        host.send(Data, "AT\r");
        QCOMPARE(host.receive(Data).payload, QByteArray("OK\r\n"));
    }

    void purgeDropsWhatIsNotYetSent()
    {
        BoardSimulator simulator;
        const QString name = uniqueSocketName(QStringLiteral("proto"));
        const QString serial = QStringLiteral("HLV0001");
        QVERIFY(simulator.listen(name));
        QVERIFY(simulator.addBoard(serial));
        RawHost host(name);
        QCOMPARE(host.open(serial), FTStatus::Ok);
        // A long reply delay keeps the answer to AT pending, so the receive purge has something to
        // drop.
        QVERIFY(simulator.setReplyDelay(serial, 600000));
        host.send(Data, "AT\r");
        QTRY_COMPARE(simulator.pendingReplies(serial), 1);
        host.send(Purge, QByteArray(1, char(PurgeReceive)));
        QTRY_COMPARE(simulator.pendingReplies(serial), 0);

        QVERIFY(simulator.setReplyDelay(serial, 0));
        // "AT@MO" without CR stays unfinished in the board's input; PurgeTransmit discards it, so
        // the next command is read alone. The log shows AT, kept even though its reply was purged,
        // and no fragment of AT@MO.
        host.send(Data, "AT@MO");
        host.send(Purge, QByteArray(1, char(PurgeTransmit)));
        host.send(Data, "AT@MOD?\r");
        QCOMPARE(host.receive(Data).payload, QByteArray("1OK\r\n"));
        QCOMPARE(simulator.commandLog(serial),
                 QStringList({QStringLiteral("AT"), QStringLiteral("AT@MOD?")}));
    }
};

QTEST_GUILESS_MAIN(TestBoardSimProtocol)
#include "tst_boardsimprotocol.moc"
