#pragma once

#include <QByteArray>

#include <optional>

// Assembles the bytes of a receiver board into its text lines, which end in CR LF. Works on the
// line's receive buffer (UsbRxBuffer), which never holds more than Capacity bytes: the reader
// takes each line out as soon as its CR LF is in (lineComplete), so a burst of many lines loses
// nothing; only a run of Capacity bytes without a line end is dropped, keeping a trailing CR
// that may begin the next CR LF.
class BoardLineAssembler
{
public:
    static constexpr qsizetype Capacity = 2048;

    explicit BoardLineAssembler(QByteArray& buffer) : buffer_(buffer) {}

    // Stores one byte; returns how many held bytes had to be dropped to make room (0 normally).
    qsizetype append(char byte);

    // The last byte stored completed a line.
    bool lineComplete() const { return buffer_.endsWith("\r\n"); }

    // Removes the first complete line and its CR LF from the buffer; none while no CR LF is held.
    std::optional<QByteArray> takeLine();

    // Bytes held plus one, as UsbRxCount counts them.
    int rxCount() const { return int(buffer_.size()) + 1; }

private:
    QByteArray& buffer_;
};
