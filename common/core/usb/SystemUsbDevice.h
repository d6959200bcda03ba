/*
 * Serial-port device of the system backend. It is created only through open, which returns null
 * when the port cannot be opened, and the destructor closes it. Once m_gone is set, by a port
 * error or by close, every later call fails.
 */
#pragma once

#include "UsbDevice.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <memory>

// An FTDI device of the kernel driver, opened as a serial port.
class SystemUsbDevice : public UsbDevice
{
public:
    static std::unique_ptr<SystemUsbDevice> open(const QSerialPortInfo& info);
    ~SystemUsbDevice() override;

    bool setBaudRate(int rate) override;
    int queueStatus() override;
    bool readByte(char* byte) override;
    bool writeByte(char byte) override;
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    bool setBitMode(quint8 mask, quint8 mode) override;
    bool modemStatus(quint32* bits) override;
    void close() override;

private:
    explicit SystemUsbDevice(const QSerialPortInfo& info);
    bool poll();

    QSerialPort m_port;
    bool m_gone = false;
};
