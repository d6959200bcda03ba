/*
 * Runs the loader protocol as a state machine that the caller advances with tick() after start().
 * While the board is not connected, connectTick probes for it. Once it is connected, m_ready
 * switches between sendTick, which writes one byte, and waitTick, which reads the acknowledgement
 * and decides what comes next. m_blockIndex and m_bytePosition, both counted from 1, point at the
 * next byte to send. end() and abort() stop the machine and close the log; after that, tick()
 * returns None without reading.
 */
#include "FirmwareTransfer.h"

#include "HexText.h"
#include "ParvelLink.h"

bool FirmwareTransfer::start(const QList<QByteArray>& blocks, const QString& logPath)
{
    // The log is opened first, so a log that cannot be made leaves the board untouched.
    if (!m_log.open(logPath))
        return false;
    m_blocks = blocks;
    m_link.LastSendOk = m_link.SendText("AT@#\r\n");
    m_link.BlockCount = int(blocks.size());
    m_running = true;
    m_connected = false;
    m_ready = false;
    m_blockIndex = 1;
    m_bytePosition = 1;
    m_waitTicks = m_retries = m_probes = 0;
    m_lastSent.clear();
    m_fate = ByteFate::None;
    return true;
}

void FirmwareTransfer::abort()
{
    m_running = false;
    m_log.close();
}

FirmwareTransfer::Ending FirmwareTransfer::end(Ending ending)
{
    m_running = false;
    if (ending == Ending::ConnectionFailure)
        m_probes = 0;
    m_log.close();
    return ending;
}

FirmwareTransfer::Ending FirmwareTransfer::tick()
{
    if (!m_running)
        return Ending::None;
    const QByteArray received = m_link.ReceiveText();
    m_link.RxBuffer = received;
    if (!received.isEmpty())
        m_log.exchange(m_lastSent, received);
    if (!m_connected)
        return connectTick(received);
    // success only once the board has taken the last block
    if (m_blockIndex > blockCount() && m_ready)
        return end(Ending::Success);
    if (m_ready)
        return sendTick();
    return waitTick(received);
}

FirmwareTransfer::Ending FirmwareTransfer::connectTick(const QByteArray& received)
{
    if (received == "Y") {
        m_connected = true;
        m_ready = true;
        return Ending::None;
    }
    m_link.LastSendOk = m_link.SendText("w");
    // The log shows sent bytes in hexadecimal, and "77" is the "w" just sent.
    m_lastSent = "77";
    // The probe is sent before the count is tested, so 101 "w" bytes go out before the connection
    // is given up.
    if (++m_probes > MaxProbes)
        return end(Ending::ConnectionFailure);
    return Ending::None;
}

FirmwareTransfer::Ending FirmwareTransfer::sendTick()
{
    // Block index and byte position count from 1, hence the -1 on both; mid takes the single byte.
    const QByteArray byte = m_blocks[m_blockIndex - 1].mid(m_bytePosition - 1, 1);
    m_link.LastSendOk = m_link.SendText(byte);
    m_lastSent = ByteToHex(byte);
    if (!m_link.LastSendOk) {
        m_fate = ByteFate::Resend;
        // the same byte again next tick, but not for ever: the board may be gone
        return countWaitTick() ? Ending::None : end(Ending::TimeOut);
    }
    m_ready = false;
    m_waitTicks = 0;
    m_fate = ByteFate::Written;
    // Position 11 means the tenth byte has gone: sending block 3's byte 10 leaves block 4, byte 1
    // next.
    if (++m_bytePosition == 11) {
        m_bytePosition = 1;
        ++m_blockIndex;
    }
    return Ending::None;
}

// Each wait may take 50 ticks. The 51st tick resets the count to 0 and uses up one retry. Retries
// are never reset while a transfer runs, so the eleventh time-out makes this return false. A zero
// count after a true result is how waitTick spots a time-out.
bool FirmwareTransfer::countWaitTick()
{
    if (++m_waitTicks <= MaxWaitTicks)
        return true;
    m_waitTicks = 0;
    return ++m_retries <= MaxRetries;
}

void FirmwareTransfer::resendAwaitedBlock()
{
    // After a block's tenth byte the index has moved on, but the awaited block is the one
    // before: it is the one sent again.
    if (m_bytePosition == 1 && m_blockIndex > 1)
        --m_blockIndex;
    // In the middle of a block, for example after byte 5 of block 2, the index is already right
    // and only the position goes back to 1.
    m_bytePosition = 1;
}

FirmwareTransfer::Ending FirmwareTransfer::waitTick(const QByteArray& received)
{
    if (!countWaitTick())
        return end(Ending::TimeOut);
    if (m_waitTicks == 0) { // the acknowledgement did not come in time
        m_ready = true;
        resendAwaitedBlock();
        m_fate = ByteFate::TimedOut;
    }
    // The same letter means different things depending on the position, which has already moved
    // past the byte sent: it is 2 to 10 after bytes 1 to 9, and 1 after a tenth byte. So "O"
    // mid-block and "K" at a block's end let the next byte go, "K" mid-block restarts the block,
    // "O" after a tenth byte ends with an error, and any other text keeps waiting.
    if (received == "P") {
        m_ready = true;
        m_waitTicks = 0;
        resendAwaitedBlock();
        m_fate = ByteFate::Resend;
    } else if (received.startsWith('Z')) {
        // Pushing the index past the count makes the next tick's success test hold, whatever
        // blocks remain unsent.
        m_blockIndex = blockCount() + 100000; // the board says it has all it needs
        m_ready = true;
    } else if (received == "O" && m_bytePosition > 1) {
        m_ready = true;
    } else if (received == "K" && m_bytePosition == 1) {
        m_ready = true;
    } else if (received == "K") {
        m_ready = true; // "K" inside a block: the block again
        m_bytePosition = 1;
    } else if (received == "O" || received == "E") {
        return end(Ending::Error);
    }
    return Ending::None;
}

// The short status text for each ending; None gives an empty string.
QString FirmwareTransfer::labelText(Ending ending)
{
    switch (ending) {
    case Ending::Success:
        return QStringLiteral("Finish");
    case Ending::ConnectionFailure:
        return QStringLiteral("Error conection");
    case Ending::TimeOut:
        return QStringLiteral("ERROR/TIME");
    case Ending::Error:
        return QStringLiteral("ERROR");
    case Ending::None:
        break;
    }
    return {};
}

QString FirmwareTransfer::message(Ending ending)
{
    switch (ending) {
    case Ending::Success:
        return QStringLiteral("Download firmware to Halvox is successfully complete");
    case Ending::ConnectionFailure:
        return QStringLiteral("Ondrix you must disconned USB and power adapter up to 1 min\r\n"
                              "next, plug in power adapter, connect USB and try again");
    case Ending::TimeOut:
        return QStringLiteral("Error TIMEOUT");
    case Ending::Error:
        return QStringLiteral("Error");
    case Ending::None:
        break;
    }
    return {};
}
