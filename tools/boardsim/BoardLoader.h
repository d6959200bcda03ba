#pragma once

#include <QByteArray>
#include <QList>

// What a simulated board's firmware loader does out of the ordinary, for tests and by hand.
// Blocks are counted from 1 in the order the board takes them.
struct LoaderScript
{
    bool answerProbe = true; // "Y" to "w"
    int silentFromBlock = 0; // no answer at all from this block on
    int errorAtBlock = 0;    // "E" after this block's tenth byte
    int resendBlock = 0;     // "P" once, after byte resendByte of this block
    int resendByte = 0;
    int oAfterBlock = 0;      // "O" where this block's "K" is due
    int finishAfterBlock = 0; // "Z" after this block: loading finished early
    bool ackEndBlock = true;  // "K" for the end block
};

// The board's firmware loader, entered by "AT@#": "Y" to the "w" probe, then ten-byte blocks,
// each byte answered ("O" for bytes 1 to 9, "K" for the tenth); the end block (0x55 0xFF …)
// ends it. Lives on the simulator's thread.
class BoardLoader
{
public:
    void begin();
    bool isActive() const { return m_active; }
    QByteArray take(char byte); // the board's answer to one byte, possibly none

    void setScript(const LoaderScript& script) { m_script = script; }
    QList<QByteArray> blocks() const { return m_blocks; } // taken, in order
    void clearBlocks() { m_blocks.clear(); }

private:
    QByteArray blockComplete();

    LoaderScript m_script;
    bool m_active = false;
    bool m_connected = false;
    bool m_resendDone = false;
    QByteArray m_block;
    QList<QByteArray> m_blocks;
};
