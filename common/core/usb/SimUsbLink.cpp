/*
 * Wraps a local socket with blocking waits instead of signals. Bytes are pulled from the socket
 * into a FrameReader, and whole frames are handed on one by one. waitFor blocks for up to
 * ReplyTimeoutMs, while poll never blocks. Both report a closed connection as failure.
 */
#include "SimUsbLink.h"

#include <QDeadlineTimer>

bool SimUsbLink::connectTo(const QString& serverName)
{
    m_socket.connectToServer(serverName);
    return m_socket.waitForConnected(ReplyTimeoutMs);
}

bool SimUsbLink::send(char type, const QByteArray& payload)
{
    if (!isConnected())
        return false;
    const QByteArray bytes = UsbSimProtocol::encode(type, payload);
    if (m_socket.write(bytes) != bytes.size())
        return false;
    m_socket.flush();
    return isConnected();
}

void SimUsbLink::readArrived()
{
    if (m_socket.bytesAvailable() > 0)
        m_reader.append(m_socket.readAll());
}

bool SimUsbLink::waitFor(char type, UsbSimProtocol::Frame* frame, const FrameHandler& others)
{
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    for (;;) {
        readArrived();
        // Frames before the wanted one go to others in arrival order. Frames after it stay in the
        // reader for the next call.
        while (m_reader.next(frame)) {
            if (frame->type == type)
                return true;
            others(*frame);
        }
        if (!isConnected() || deadline.hasExpired())
            return false;
        // The wait is at least 1 ms, so it never turns into a zero-length check just before the
        // deadline.
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool SimUsbLink::poll(const FrameHandler& handler)
{
    // A zero timeout only looks at the socket: it reads what the kernel holds, or notices
    // that the simulator has closed the connection.
    if (isConnected())
        m_socket.waitForReadyRead(0);
    readArrived();
    UsbSimProtocol::Frame frame;
    while (m_reader.next(&frame))
        handler(frame);
    return isConnected();
}

void SimUsbLink::disconnect()
{
    if (isConnected()) {
        m_socket.flush();
        m_socket.disconnectFromServer();
    }
    m_socket.abort();
}
