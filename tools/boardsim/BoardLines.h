#pragma once

#include <QtGlobal>

// What the host has done to a simulated board's link: open or not, its control lines and
// baud rate (the recorder's handshake watches RTS).
struct BoardLines
{
    bool open = false;
    bool dtr = false;
    bool rts = false;
    quint32 baudRate = 0;
};

// One change of the RTS line as the board saw it, at milliseconds of the simulator's clock
// (the recording handshake clears RTS while the message plays).
struct RtsChange
{
    qint64 atMs = 0;
    bool set = false;
};
