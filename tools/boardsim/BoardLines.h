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
