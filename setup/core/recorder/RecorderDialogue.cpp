/*
 * Drives the board's recording handshake over the shared link. request() raises RTS, empties
 * pending input and sends the record command. Each tick() then adds the received text to the
 * link's receive buffer and turns a complete reply into an Event. "WAIT RTS" moves the dialogue
 * from waiting to recording and clears RTS. finish() or cancel() raises RTS again.
 */
#include "RecorderDialogue.h"

#include "ParvelLink.h"
#include "ReplyFraming.h"

void RecorderDialogue::setRts(bool set)
{
    // The device takes the opposite level, so setRts(true) passes false to rts(). Without a device
    // nothing is sent.
    if (m_link.Device)
        m_link.Device->rts(!set);
}

void RecorderDialogue::request()
{
    setRts(true);
    m_waiting = true;
    m_recording = false;
    m_silenceTicks = 0;
    m_link.DrainReceiveQueue();
    m_link.LastSendOk = m_link.SendText("AT@OGRIE\r\n");
}

RecorderDialogue::Event RecorderDialogue::tick()
{
    if (!m_waiting)
        return Event::None;
    QByteArray& buffer = m_link.RxBuffer;
    buffer += m_link.ReceiveText();
    if (ReplyFraming::isComplete(buffer)) {
        const QByteArray reply = buffer;
        // A complete reply that matches neither string below is dropped and still counts as a
        // silent tick.
        buffer.clear();
        if (reply == "WAIT RTS\r\n") {
            m_waiting = false;
            m_recording = true;
            setRts(false);
            return Event::StartPlaying;
        }
        if (reply == "ERR\r\n") {
            m_waiting = false;
            setRts(true);
            return Event::RecordImpossible;
        }
    } else if (ReplyFraming::isOverlong(buffer)) {
        buffer.clear(); // no reply of the board
    }
    // Every tick without the answer counts, so that half a line or chatter cannot hold the
    // window for ever.
    if (++m_silenceTicks <= MaxSilenceTicks)
        return Event::None;
    // The count is pre-incremented, so ticks 1 to 42 return None and the 43rd resets the board and
    // ends the wait.
    m_link.LastSendOk = m_link.SendText("AT@RESET\r\n");
    m_waiting = false;
    setRts(true);
    return Event::NoAnswer;
}

void RecorderDialogue::finish()
{
    m_recording = false;
    setRts(true);
}

void RecorderDialogue::cancel()
{
    m_waiting = false;
    if (m_recording)
        finish();
}
