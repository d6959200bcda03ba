/*
 * Provides fixtures for the UDP tests. They cover a port free on all the test's loopback
 * addresses, a fixed name-to-address map for PC1 to PC3, and a clock held still and moved by hand.
 * There is also a collector for posted event lines, and a workstation that wires a cast channel to
 * its request layer with spies on both. ManualClock and EventLines install process-wide hooks in
 * their constructors and remove them in their destructors. Their lifetime therefore bounds the
 * hook.
 */
#include "fixture_udp.h"

#include "Clock.h"
#include "StringPacket.h"

#include <QTest>
#include <QUdpSocket>

quint16 FreeUdpPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            continue;
        const quint16 port = probe.localPort();
        bool free = true;
        for (const char* address : {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.1"}) {
            QUdpSocket other;
            free = free && other.bind(QHostAddress(QLatin1String(address)), port,
                                      QAbstractSocket::DontShareAddress);
        }
        if (free)
            return port;
    }
    qFatal("no free UDP port on the loopback addresses");
}

HostResolver::HostMap TestHostMap()
{
    return HostResolver::ParseHostMap(QStringLiteral("PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4"));
}

QHostAddress TestAddress(const QString& computer)
{
    // Map keys are lowercase, so "PC1" and "pc1" both give 127.0.0.2. An unknown name gives a
    // default-constructed QHostAddress.
    return TestHostMap().value(computer.toLower());
}

ManualClock::ManualClock() : now_(QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC))
{
    // The lambda captures this, so the clock must outlive every read of the program clock until
    // the destructor resets the source.
    Clock::setSource([this] { return now_; });
}

ManualClock::~ManualClock()
{
    Clock::resetSource();
}

EventLines::EventLines()
{
    SetStringPacketReceiver(
        this, [this](std::unique_ptr<TStringPacket> packet) { lines << packet->text; });
}

EventLines::~EventLines()
{
    SetStringPacketReceiver(nullptr, {});
}

// The cast is passed its port, and requests is built on the cast. One spy records the cast's
// OnReceive and the other records the request layer's udpRequestPosted.
Workstation::Workstation(const QString& name, quint16 port, const QString& peers)
    : cast(nullptr, port), requests(&cast), received(&cast, &TUdpCast::OnReceive),
      posted(&requests, &RefreshRequests::udpRequestPosted), peersSetting(peers)
{
    cast.setComputerName(name);
    cast.setBindAddress(TestAddress(name));
    cast.setHostMap(TestHostMap());
    // The getter captures this, so a later change to peersSetting changes what the channel reads
    // for PEERS. Every other key reads as empty.
    cast.peerSources().setSettingGetter([this](const QString& key) {
        return key == QStringLiteral("PEERS") ? peersSetting : QString();
    });
}

std::unique_ptr<Workstation> StartWorkstation(const QString& name, quint16 port,
                                              const QString& peers)
{
    auto workstation = std::make_unique<Workstation>(name, port, peers);
    // A failed start only warns and still returns the workstation, so a test can go on with a
    // channel that has no socket.
    if (!workstation->cast.Start())
        qWarning("%s did not start: %s", qPrintable(name),
                 qPrintable(workstation->cast.errorString()));
    return workstation;
}

void SendRaw(const QByteArray& data, const QHostAddress& from, const QHostAddress& to, quint16 port)
{
    QUdpSocket socket;
    // QVERIFY and QCOMPARE return from this void function on failure. They mark the running test
    // failed, but the caller keeps going.
    QVERIFY(socket.bind(from, 0));
    QCOMPARE(socket.writeDatagram(data, to, port), qint64(data.size()));
}
