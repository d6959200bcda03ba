#pragma once

#include "UsbBackend.h"

#include <QSerialPortInfo>

// USB serial devices of the kernel's FTDI driver (/dev/ttyUSB*), with the description and
// serial number that udev (or sysfs) reports for them.
class SystemUsbBackend : public UsbBackend
{
public:
    QString name() const override { return QStringLiteral("system"); }
    int listDevices(QList<UsbDeviceInfo>* devices) override;
    std::unique_ptr<UsbDevice> open(const QString& serial, int* status) override;

private:
    static QList<QSerialPortInfo> ftdiPorts();
};
