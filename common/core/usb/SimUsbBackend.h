#pragma once

#include "UsbBackend.h"

// Devices of the receiver-board simulator reached over the local socket serverName.
class SimUsbBackend : public UsbBackend
{
public:
    explicit SimUsbBackend(const QString& serverName) : m_serverName(serverName) {}

    QString name() const override { return QStringLiteral("sim"); }
    QString serverName() const { return m_serverName; }
    int listDevices(QList<UsbDeviceInfo>* devices) override;
    std::unique_ptr<UsbDevice> open(const QString& serial, int* status) override;

private:
    QString m_serverName;
};
