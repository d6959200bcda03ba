#include "BoardLoader.h"

namespace {

constexpr int BlockSize = 10;

bool isEndBlock(const QByteArray& block)
{
    return block.startsWith('\x55') && block.mid(1) == QByteArray(BlockSize - 1, '\xff');
}

} // namespace

void BoardLoader::begin()
{
    m_active = true;
    m_connected = false;
    m_resendDone = false;
    m_block.clear();
}

QByteArray BoardLoader::take(char byte)
{
    if (!m_active)
        return {};
    const int number = int(m_blocks.size()) + 1; // the block being received
    if (m_script.silentFromBlock > 0 && number >= m_script.silentFromBlock)
        return {};
    if (m_block.isEmpty() && m_blocks.isEmpty() && byte == 'w') {
        // Probes go on until the host has seen a "Y" alone; until the first block byte every
        // "w" is a probe.
        if (!m_script.answerProbe)
            return {};
        m_connected = true;
        return "Y";
    }
    if (!m_connected)
        return {}; // the line end of "AT@#" is not for the loader
    m_block.append(byte);
    if (m_block.size() < BlockSize) {
        if (!m_resendDone && number == m_script.resendBlock &&
            m_block.size() == m_script.resendByte) {
            m_resendDone = true;
            m_block.clear();
            return "P";
        }
        return "O";
    }
    return blockComplete();
}

QByteArray BoardLoader::blockComplete()
{
    const QByteArray block = m_block;
    m_block.clear();
    const int number = int(m_blocks.size()) + 1;
    if (number == m_script.errorAtBlock)
        return "E";
    if (!m_resendDone && number == m_script.resendBlock && m_script.resendByte == BlockSize) {
        m_resendDone = true;
        return "P";
    }
    m_blocks.append(block);
    if (number == m_script.oAfterBlock)
        return "O";
    if (isEndBlock(block)) {
        m_active = false;
        return m_script.ackEndBlock ? QByteArray("K") : QByteArray();
    }
    if (number == m_script.finishAfterBlock) {
        m_active = false;
        return "Z";
    }
    return "K";
}
