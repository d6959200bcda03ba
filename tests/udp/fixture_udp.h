#pragma once

#include "HostResolver.h"
#include "RefreshRequests.h"
#include "UdpCast.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

// A UDP port free on every loopback address the tests use, so that test runs in parallel with
// other programs never meet the real port.
quint16 FreeUdpPort();

// PC1=127.0.0.2;PC2=127.0.0.3;PC3=127.0.0.4, as MOVEXA_HOSTS would give it.
HostResolver::HostMap TestHostMap();
QHostAddress TestAddress(const QString& computer);

// The program clock held at a fixed instant and moved forward by hand.
class ManualClock
{
public:
    ManualClock();
    ~ManualClock();
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }
    qint64 nowMs() const { return now_.toMSecsSinceEpoch(); }

private:
    QDateTime now_;
};

// Collects the event lines posted with PostStringPacket.
class EventLines : public QObject
{
public:
    EventLines();
    ~EventLines() override;
    QStringList lines;
};

// One workstation of a test: its channel on its loopback address and its request layer, with
// spies on what reaches the layers above. peers is its PEERS setting.
struct Workstation
{
    Workstation(const QString& name, quint16 port, const QString& peers);

    TUdpCast cast;
    RefreshRequests requests;
    QSignalSpy received;
    QSignalSpy posted;
    QString peersSetting;
};

std::unique_ptr<Workstation> StartWorkstation(const QString& name, quint16 port,
                                              const QString& peers);

// Sends raw bytes from a socket bound to the given loopback address.
void SendRaw(const QByteArray& data, const QHostAddress& from, const QHostAddress& to,
             quint16 port);
