/*
 * Drives a serial port without an event loop. Each operation starts with poll, which fails once
 * the port is closed or marked gone, and otherwise lets the port take in what the kernel holds.
 * The errorOccurred handler sets the gone flag from inside port calls, so several methods check it
 * again after such a call. Modem lines are turned into the status bits that the rest of the layer
 * tests, CTS as 0x10.
 */
#include "SystemUsbDevice.h"

namespace {

// Modem status bits as the board's driver reports them
constexpr quint32 CtsBit = 0x10;
constexpr quint32 DsrBit = 0x20;
constexpr quint32 RiBit = 0x40;
constexpr quint32 DcdBit = 0x80;

} // namespace

SystemUsbDevice::SystemUsbDevice(const QSerialPortInfo& info) : m_port(info)
{
    // The port itself is the context object, so the handler runs directly inside the port call
    // that hit the error. m_gone is therefore set before that call returns.
    QObject::connect(
        &m_port, &QSerialPort::errorOccurred, &m_port, [this](QSerialPort::SerialPortError error) {
            // an unplugged device shows as a resource error
            if (error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError ||
                error == QSerialPort::PermissionError)
                m_gone = true;
        });
}

std::unique_ptr<SystemUsbDevice> SystemUsbDevice::open(const QSerialPortInfo& info)
{
    std::unique_ptr<SystemUsbDevice> device(new SystemUsbDevice(info));
    if (!device->m_port.open(QIODevice::ReadWrite))
        return nullptr;
    return device;
}

SystemUsbDevice::~SystemUsbDevice()
{
    close();
}

bool SystemUsbDevice::poll()
{
    if (m_gone || !m_port.isOpen())
        return false;
    // Without an event loop nothing else fetches the bytes the kernel holds.
    if (m_port.bytesAvailable() == 0)
        m_port.waitForReadyRead(0);
    return !m_gone && m_port.isOpen();
}

bool SystemUsbDevice::setBaudRate(int rate)
{
    return poll() && m_port.setBaudRate(rate);
}

int SystemUsbDevice::queueStatus()
{
    if (!poll())
        return -1;
    return int(m_port.bytesAvailable());
}

bool SystemUsbDevice::readByte(char* byte)
{
    return poll() && m_port.getChar(byte);
}

bool SystemUsbDevice::writeByte(char byte)
{
    if (!poll() || m_port.write(&byte, 1) != 1)
        return false;
    // m_gone is checked after flush, because a write to an unplugged device may only report its
    // error there.
    m_port.flush();
    return !m_gone;
}

bool SystemUsbDevice::setDtr(bool on)
{
    return poll() && m_port.setDataTerminalReady(on);
}

bool SystemUsbDevice::setRts(bool on)
{
    return poll() && m_port.setRequestToSend(on);
}

bool SystemUsbDevice::setBitMode(quint8, quint8)
{
    return poll(); // the kernel driver keeps the device in serial mode
}

bool SystemUsbDevice::modemStatus(quint32* bits)
{
    if (!poll())
        return false;
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    if (m_gone)
        return false;
    *bits = (pins.testFlag(QSerialPort::ClearToSendSignal) ? CtsBit : 0) |
            (pins.testFlag(QSerialPort::DataSetReadySignal) ? DsrBit : 0) |
            (pins.testFlag(QSerialPort::RingIndicatorSignal) ? RiBit : 0) |
            (pins.testFlag(QSerialPort::DataCarrierDetectSignal) ? DcdBit : 0);
    return true;
}

void SystemUsbDevice::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_gone = true;
}
