#include "BoardLineAssembler.h"

qsizetype BoardLineAssembler::append(char byte)
{
    qsizetype dropped = 0;
    if (buffer_.size() >= Capacity) {
        // A full buffer without a line end is no line the board could mean.
        const bool keepCr = buffer_.endsWith('\r');
        dropped = buffer_.size() - (keepCr ? 1 : 0);
        buffer_ = keepCr ? QByteArray("\r") : QByteArray();
    }
    buffer_.append(byte);
    return dropped;
}

std::optional<QByteArray> BoardLineAssembler::takeLine()
{
    const qsizetype end = buffer_.indexOf("\r\n");
    if (end < 0)
        return std::nullopt;
    QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 2);
    return line;
}
