/*
 * Splits the modem's received text into lines and runs each through a state machine that pairs
 * every "+CMGL:" header with the line after it as one GsmSms. Finished messages pile up in
 * m_messages until takeMessages() hands them out, and reset() or discardAll() clear the state
 * between listings.
 */
#include "GsmSmsListing.h"

#include "GsmResultCodes.h"

namespace {
bool isHeader(QStringView line)
{
    return line.startsWith(u"+CMGL:", Qt::CaseInsensitive);
}
} // namespace

void GsmSmsListing::feed(QStringView text)
{
    for (const QChar c : text)
        addCharacter(c);
}

void GsmSmsListing::addCharacter(QChar c)
{
    // m_afterCr survives between feed() calls, so a CR that ends one read and an LF that opens the
    // next make one break, not an extra empty line.
    if (c == u'\n' && m_afterCr) {
        m_afterCr = false;
        return;
    }
    m_afterCr = c == u'\r';
    if (c == u'\r' || c == u'\n') {
        endLine();
        return;
    }
    if (m_line.size() < MaxLineLength)
        m_line.append(c);
}

void GsmSmsListing::endLine()
{
    const QString line = m_line;
    m_line.clear();
    handleLine(line);
}

void GsmSmsListing::handleLine(const QString& line)
{
    const bool afterBlank = m_afterBlankLine;
    // This is updated before the skip below, so a skipped line still counts when Body checks for a
    // result after a blank line.
    m_afterBlankLine = line.isEmpty();
    if (m_skipNextLine) {
        m_skipNextLine = false;
        return;
    }
    switch (m_state) {
    case State::Outside:
        if (isHeader(line))
            startMessage(line);
        return;
    case State::TextPending:
        if (line.isEmpty()) {
            // The text is not yet known to be empty: an unsolicited line may follow the blank, so
            // the decision waits for the next non-empty line.
            m_state = State::BlankAfterHeader;
        } else if (isHeader(line)) {
            finishMessage(QString());
            startMessage(line);
        } else {
            finishMessage(line);
        }
        return;
    case State::BlankAfterHeader:
        if (line.isEmpty())
            return;
        if (GsmResultCodes::isUnsolicitedLine(line)) {
            m_state = State::TextPending;
            m_skipNextLine = GsmResultCodes::isFollowedByMessageLine(line);
        } else if (isHeader(line)) {
            finishMessage(QString());
            startMessage(line);
        } else if (GsmResultCodes::isFinalResultLine(line)) {
            finishMessage(QString());
            m_state = State::Outside;
        } else {
            finishMessage(line);
        }
        return;
    // Lines that are neither a header nor a result after a blank are further text lines and are
    // dropped, because GsmSms keeps only the first.
    case State::Body:
        // The modem frames its final result with a line break before it, which follows the
        // text's own: a result line right after a text line is more of that text.
        if (isHeader(line))
            startMessage(line);
        else if (afterBlank && GsmResultCodes::isFinalResultLine(line))
            m_state = State::Outside;
        return;
    }
}

void GsmSmsListing::startMessage(const QString& header)
{
    m_sawHeader = true;
    m_header = header;
    m_state = State::TextPending;
}

void GsmSmsListing::finishMessage(const QString& text)
{
    // Past MaxMessages no record is built, yet the state still moves on to Body so that the
    // listing's end is still found.
    if (m_messages.size() < MaxMessages)
        m_messages.append(GsmSms::fromListing(m_header, text));
    m_header.clear();
    m_state = State::Body;
}

QList<GsmSms> GsmSmsListing::takeMessages()
{
    QList<GsmSms> messages;
    messages.swap(m_messages);
    return messages;
}

void GsmSmsListing::reset()
{
    m_state = State::Outside;
    m_skipNextLine = false;
    m_sawHeader = false;
    m_header.clear();
    m_messages.clear();
}

void GsmSmsListing::discardAll()
{
    reset();
    m_line.clear();
}
