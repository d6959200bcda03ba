#pragma once

#include <QtGlobal>

// One opened USB serial device of a backend. Every operation reports failure (device
// unplugged, simulator gone) by its result; once a device has failed it stays failed.
// Used on the thread that opened it.
class UsbDevice
{
public:
    virtual ~UsbDevice() = default;

    virtual bool setBaudRate(int rate) = 0;
    virtual int queueStatus() = 0; // bytes waiting in the receive queue; -1 when the query failed
    virtual bool readByte(char* byte) = 0;
    virtual bool writeByte(char byte) = 0;
    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    virtual bool setBitMode(quint8 mask, quint8 mode) = 0;
    virtual bool modemStatus(quint32* bits) = 0;
    virtual void close() = 0;
};
