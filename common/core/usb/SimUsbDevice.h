#pragma once

#include "SimUsbLink.h"
#include "UsbDevice.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A device of the board simulator, opened over its own connection. Bytes from the board are
// buffered here as they arrive; a closed connection means the device was unplugged.
class SimUsbDevice : public UsbDevice
{
public:
    static std::unique_ptr<SimUsbDevice> open(const QString& serverName, const QString& serial,
                                              int* status);
    ~SimUsbDevice() override;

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
    SimUsbDevice() = default;
    bool poll();
    void takeFrame(const UsbSimProtocol::Frame& frame);
    bool sendControlLines();

    SimUsbLink m_link;
    QByteArray m_received;
    qsizetype m_readPosition = 0;
    quint32 m_modemStatus = 0;
    quint8 m_controlLines = 0;
    bool m_gone = false;
};
