/*
 * Collects the board's bytes in the receive buffer it shares with the link. Each finished line, or
 * an overlong unfinished one, becomes memo lines, and the memo is capped at MaxLines.
 */
#include "TerminalLog.h"

#include "ReplyFraming.h"

bool TerminalLog::take(const QByteArray& received)
{
    QByteArray& buffer = m_buffer;
    buffer += received;
    // Up to two bytes, even a bare CR LF, wait for the next tick and never trim the log.
    if (buffer.size() <= 2)
        return false;
    bool changed = false;
    // With 201 lines held the oldest goes first, so this tick reports a change even when no line
    // is added.
    if (m_lines.size() > MaxLines - 1) {
        m_lines.removeFirst();
        changed = true;
    }
    if (buffer.endsWith('\n')) {
        add(buffer.chopped(2));
        buffer.clear();
        return true;
    }
    if (ReplyFraming::isOverlong(buffer)) {
        add(buffer);
        m_lines.last() += OverlongMark;
        buffer.clear();
        return true;
    }
    return changed;
}

void TerminalLog::add(const QByteArray& text)
{
    m_lines += ReplyFraming::displayLines(text);
    // several lines in one tick must not let the memo grow without end
    while (m_lines.size() > MaxLines)
        m_lines.removeFirst();
}
