#pragma once

#include <QByteArray>
#include <QStringList>

// The test terminal's received lines: what the board sends, taken in on each tick of the
// window's timer and kept as the lines of its memo, at most MaxLines of them.
class TerminalLog
{
public:
    static constexpr int MaxLines = 201;

    // rxBuffer: the link's receive buffer, shared with the other windows.
    explicit TerminalLog(QByteArray& rxBuffer) : m_buffer(rxBuffer) {}

    // One tick: appends the received bytes to RxBuffer; a buffer longer than 2 characters
    // first drops the oldest line when more than 200 are held, then, when it ends with "\n",
    // becomes a new line without its last two characters. A buffer grown past the longest
    // reply without a line end is shown as it is, marked, and dropped. True when the lines
    // changed.
    bool take(const QByteArray& received);

    void clear() { m_lines.clear(); }
    const QStringList& lines() const { return m_lines; }

    inline static const QString OverlongMark = QStringLiteral(" <no line end>");

private:
    void add(const QByteArray& text);

    QByteArray& m_buffer;
    QStringList m_lines;
};
