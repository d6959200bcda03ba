#pragma once

#include "FirmwareLog.h"

#include <QByteArray>
#include <QList>

class ParvelLink;

// The transfer of firmware blocks into the board's loader, one tick of the 5 ms timer at a
// time: "AT@#", "w" probes until "Y", then one byte per tick, each awaited ("O" for bytes 1
// to 9, "K" for the tenth), "P" and time-outs sending the awaited block again, "E" ending it.
// The last block's "K" is awaited before success; a byte that cannot be written counts
// towards the time-out, so a board unplugged mid-transfer ends it.
class FirmwareTransfer
{
public:
    static constexpr int MaxProbes = 100;   // "w" bytes without "Y"
    static constexpr int MaxWaitTicks = 50; // ticks for one acknowledgement
    static constexpr int MaxRetries = 10;   // time-outs in one transfer

    enum class Ending
    {
        None,
        Success,
        ConnectionFailure,
        TimeOut,
        Error
    };

    // How the last byte fared, shown in the status label's colour.
    enum class ByteFate
    {
        None,
        Written, // money green
        Resend,  // blue: not written, or the board asked for the block again
        TimedOut // fuchsia
    };

    explicit FirmwareTransfer(ParvelLink& link) : m_link(link) {}

    // Sends "AT@#\r\n", opens the log (logPath) and begins probing. False when the log
    // cannot be made; nothing is sent then.
    bool start(const QList<QByteArray>& blocks, const QString& logPath);
    Ending tick();
    void abort(); // the window closes mid-transfer: nothing more is sent, the log is closed

    bool isRunning() const { return m_running; }
    bool isConnected() const { return m_connected; }
    int blockIndex() const { return m_blockIndex; } // from 1
    int bytePosition() const { return m_bytePosition; }
    int blockCount() const { return int(m_blocks.size()); }
    int probes() const { return m_probes; }
    int retries() const { return m_retries; }
    ByteFate lastFate() const { return m_fate; }
    QString logPath() const { return m_log.path(); }

    static QString labelText(Ending ending);
    static QString message(Ending ending);

private:
    Ending connectTick(const QByteArray& received);
    Ending sendTick();
    Ending waitTick(const QByteArray& received);
    void resendAwaitedBlock();
    bool countWaitTick(); // false when the retries are used up
    Ending end(Ending ending);

    ParvelLink& m_link;
    FirmwareLog m_log;
    QList<QByteArray> m_blocks;
    bool m_running = false;
    bool m_connected = false;
    bool m_ready = false;
    int m_blockIndex = 1;
    int m_bytePosition = 1;
    int m_waitTicks = 0;
    int m_retries = 0;
    int m_probes = 0;
    QByteArray m_lastSent;
    ByteFate m_fate = ByteFate::None;
};
