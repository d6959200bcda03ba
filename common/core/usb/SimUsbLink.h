#pragma once

#include "UsbSimProtocol.h"

#include <QLocalSocket>
#include <QString>

#include <functional>

// One connection of the "sim" backend to the board simulator: sends frames and takes the
// simulator's frames in without relying on an event loop, so that a caller polling from a
// timer sees new bytes at once and is never held up for long.
class SimUsbLink
{
public:
    using FrameHandler = std::function<void(const UsbSimProtocol::Frame&)>;

    static constexpr int ReplyTimeoutMs = 5000; // a local simulator answers at once

    bool connectTo(const QString& serverName);
    bool send(char type, const QByteArray& payload = {});

    // Waits for a frame of that type; earlier frames of other types go to others.
    bool waitFor(char type, UsbSimProtocol::Frame* frame, const FrameHandler& others);

    // Takes in what has arrived, without waiting; false once the connection is gone.
    bool poll(const FrameHandler& handler);

    void disconnect();

private:
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    void readArrived();

    QLocalSocket m_socket;
    UsbSimProtocol::FrameReader m_reader;
};
