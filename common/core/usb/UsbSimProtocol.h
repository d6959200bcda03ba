#pragma once

#include "UsbDeviceInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Wire protocol between the "sim" USB backend (host side) and the receiver-board simulator,
// over a local stream socket (QLocalSocket / QLocalServer).
//
// Every message is a frame:
//
//     type (1 byte) | payload length (2 bytes, big-endian, 0..65535) | payload
//
// Host -> simulator:
//   'L' ListDevices   empty. Answered by one DeviceList frame.
//   'O' Open          the serial number (Latin-1). Answered by one OpenResult frame; after a
//                     successful open the connection belongs to that device until it closes.
//   'D' Data          bytes written to the device, in order.
//   'C' ControlLines  1 byte: bit 0 DTR set, bit 1 RTS set. The full state, sent on every
//                     change (the recorder's handshake watches RTS).
//   'B' BaudRate      4 bytes, big-endian.
//   'P' Purge         1 byte: bit 0 receive side, bit 1 transmit side. The device drops what
//                     it has not yet sent (replies still waiting for their delay).
//   'X' Close         empty. The device is free again; the host then disconnects.
//
// Simulator -> host:
//   'l' DeviceList    count (2 bytes, big-endian), then per device: description length
//                     (1 byte) and bytes, serial length (1 byte) and bytes, all Latin-1.
//   'o' OpenResult    1 byte status (FTStatus): 0 opened, 2 no such device, 3 already open.
//   'D' Data          bytes the device sends, in order.
//   'M' ModemStatus   4 bytes, big-endian: modem status bits as the driver reports them
//                     (0x10 CTS, 0x20 DSR, 0x40 RI, 0x80 DCD). Sent right after a successful
//                     open and on every change.
//
// A connection carries either one listing (L, l, then closed) or one opened device. A device
// that leaves the bus, or a simulator that stops, closes the connection: the host treats that
// as an unplugged device. Both ends ignore frame types they do not know, so later dialogues
// (firmware loading, recording) add frames without breaking older peers. Data longer than
// one frame holds is split into several Data frames.
namespace UsbSimProtocol {

inline const QString DefaultServerName = QStringLiteral("movexa-boardsim");

enum FrameType : char
{
    ListDevices = 'L',
    Open = 'O',
    Data = 'D',
    ControlLines = 'C',
    BaudRate = 'B',
    Purge = 'P',
    Close = 'X',
    DeviceList = 'l',
    OpenResult = 'o',
    ModemStatus = 'M',
};

enum : quint8
{
    DtrBit = 0x01,
    RtsBit = 0x02
};
enum : quint8
{
    PurgeReceive = 0x01,
    PurgeTransmit = 0x02
};
enum : quint32
{
    CtsBit = 0x10
};

constexpr int MaxPayload = 0xFFFF;

struct Frame
{
    char type = 0;
    QByteArray payload;
};

// One frame, or several Data frames for a long payload of type Data.
QByteArray encode(char type, const QByteArray& payload = {});
QByteArray encodeUInt32(quint32 value);
bool decodeUInt32(const QByteArray& payload, quint32* value);
QByteArray encodeDeviceList(const QList<UsbDeviceInfo>& devices);
bool decodeDeviceList(const QByteArray& payload, QList<UsbDeviceInfo>* devices);

// Cuts a received byte stream into frames; partial frames wait for the rest.
class FrameReader
{
public:
    void append(const QByteArray& bytes);
    bool next(Frame* frame);

private:
    QByteArray m_buffer;
    qsizetype m_position = 0; // start of the first frame not yet taken
};

} // namespace UsbSimProtocol
