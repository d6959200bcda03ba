#pragma once

#include "FT232Exception.h"
#include "UsbDevice.h"

#include <QString>

#include <memory>

// One open USB receiver board (FT232 converter), opened by its serial number on the backend
// chosen at start-up (UsbBackend). Failures of a device that is gone are reported by the
// results below; only opening raises TFT232Exception. Used on the thread that created it.
class TFT232
{
public:
    // Whose texts the open failure carries: the dispatcher's or the setup tool's.
    enum class Texts
    {
        Dispatcher,
        SetupTool
    };

    // Raises TFT232Exception "Zařízení <serial> nelze otevřít" (Dispatcher) or
    // "Device <serial> can not open" (SetupTool) when the device cannot be opened.
    explicit TFT232(const QString& serial, Texts texts = Texts::Dispatcher);
    ~TFT232(); // closes the device, then pauses 10 ms as the driver needs

    TFT232(const TFT232&) = delete;
    TFT232& operator=(const TFT232&) = delete;

    static QString openErrorText(const QString& serial, Texts texts);

    QString serial() const { return m_serial; }
    int status() const { return m_status; } // of the last open or bit-mode call (FTStatus)

    void setBaudRate(int rate);
    bool readByte(char* byte); // true when one byte was read
    bool writeByte(char byte); // true when one byte was written
    int queueStatus();         // bytes in the receive queue; -1 when the query failed
    void dtr(bool clear);      // clears DTR when clear is true, else sets it
    void rts(bool clear);      // clears RTS when clear is true, else sets it
    bool setBitMode(quint8 mask, quint8 mode); // true when status 0
    quint32 modemStatus(bool* ok = nullptr);   // modem status bits; 0 when the query failed
    bool ctsLow();                             // true when bit 0x10 of the modem status is clear

private:
    QString m_serial;
    std::unique_ptr<UsbDevice> m_device;
    int m_status = 0;
};
