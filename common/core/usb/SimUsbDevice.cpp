/*
 * One simulated board over a connection of its own. open sends the serial number and waits for the
 * status byte. After that, every operation polls the link first: arriving Data is added to a
 * receive buffer and ModemStatus to a cached value. Once the link is seen closed, m_gone stays set
 * and every operation fails. The control lines are kept here and sent as one whole byte on each
 * change.
 */
#include "SimUsbDevice.h"

#include "FTStatus.h"

using UsbSimProtocol::Frame;

std::unique_ptr<SimUsbDevice> SimUsbDevice::open(const QString& serverName, const QString& serial,
                                                 int* status)
{
    std::unique_ptr<SimUsbDevice> device(new SimUsbDevice);
    // Frames that arrive before OpenResult are fed into this device's buffers instead of being
    // dropped.
    auto takeFrame = [&device](const Frame& frame) { device->takeFrame(frame); };
    Frame reply;
    if (!device->m_link.connectTo(serverName)) {
        *status = FTStatus::DeviceNotFound;
        return nullptr;
    }
    if (!device->m_link.send(UsbSimProtocol::Open, serial.toLatin1()) ||
        !device->m_link.waitFor(UsbSimProtocol::OpenResult, &reply, takeFrame) ||
        reply.payload.size() != 1) {
        *status = FTStatus::IoError;
        return nullptr;
    }
    *status = quint8(reply.payload[0]);
    if (*status != FTStatus::Ok)
        return nullptr;
    return device;
}

SimUsbDevice::~SimUsbDevice()
{
    close();
}

void SimUsbDevice::takeFrame(const Frame& frame)
{
    switch (frame.type) {
    case UsbSimProtocol::Data:
        // When everything buffered has been read, the buffer starts over, so it does not grow for
        // as long as data keeps arriving.
        if (m_readPosition == m_received.size()) {
            m_received.clear();
            m_readPosition = 0;
        }
        m_received.append(frame.payload);
        break;
    case UsbSimProtocol::ModemStatus:
        UsbSimProtocol::decodeUInt32(frame.payload, &m_modemStatus);
        break;
    default: // frames of later dialogues are not ours
        break;
    }
}

bool SimUsbDevice::poll()
{
    if (!m_gone && !m_link.poll([this](const Frame& frame) { takeFrame(frame); }))
        m_gone = true;
    return !m_gone;
}

bool SimUsbDevice::setBaudRate(int rate)
{
    return poll() && m_link.send(UsbSimProtocol::BaudRate, UsbSimProtocol::encodeUInt32(rate));
}

int SimUsbDevice::queueStatus()
{
    if (!poll())
        return -1;
    return int(m_received.size() - m_readPosition);
}

bool SimUsbDevice::readByte(char* byte)
{
    // The link is polled only when nothing is buffered, so reads from a filled buffer make no
    // socket calls. Once the device is gone, even buffered bytes are no longer handed out.
    if (m_readPosition == m_received.size() && !poll())
        return false;
    if (m_gone || m_readPosition == m_received.size())
        return false;
    *byte = m_received[m_readPosition++];
    return true;
}

bool SimUsbDevice::writeByte(char byte)
{
    return poll() && m_link.send(UsbSimProtocol::Data, QByteArray(1, byte));
}

bool SimUsbDevice::sendControlLines()
{
    return poll() && m_link.send(UsbSimProtocol::ControlLines, QByteArray(1, char(m_controlLines)));
}

bool SimUsbDevice::setDtr(bool on)
{
    m_controlLines =
        on ? (m_controlLines | UsbSimProtocol::DtrBit) : (m_controlLines & ~UsbSimProtocol::DtrBit);
    return sendControlLines();
}

bool SimUsbDevice::setRts(bool on)
{
    m_controlLines =
        on ? (m_controlLines | UsbSimProtocol::RtsBit) : (m_controlLines & ~UsbSimProtocol::RtsBit);
    return sendControlLines();
}

bool SimUsbDevice::setBitMode(quint8, quint8)
{
    return poll(); // the simulated board has no bit-bang modes
}

bool SimUsbDevice::modemStatus(quint32* bits)
{
    if (!poll())
        return false;
    *bits = m_modemStatus;
    return true;
}

void SimUsbDevice::close()
{
    if (!m_gone)
        m_link.send(UsbSimProtocol::Close);
    m_link.disconnect();
    m_gone = true;
}
