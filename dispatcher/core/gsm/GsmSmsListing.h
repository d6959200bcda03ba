#pragma once

#include "GsmSms.h"

#include <QList>
#include <QString>
#include <QStringView>

// Reads the SMS listing of "AT+CMGL" out of a modem's received text, top down and line by line.
//
// Lines are kept as the modem framed them (CR LF, lone CR or lone LF end a line; a CR LF split
// between two reads is one break), because an empty line carries meaning here: the line after a
// header is the message's text even when it is empty or reads "OK". Only a blank line right
// after a header is looked past: when an unsolicited line (GsmResultCodes) follows it, both were
// slipped in by the modem and the text is still to come (after the message line of a "+CMT" or
// the like); when a header or a final result follows, the text was empty. The listing ends at a
// final result that stands where the modem puts one: after a blank line (the modem's CR LF
// before its result follows the CR LF that ends a text), never right after a text line, so an
// SMS with a later line "OK" does not end it, even when a read ends right there.
//
// Lines above the topmost header (the command's echo, unsolicited lines, the tail of a listing
// whose start was discarded) belong to no message and are ignored. Every header gives exactly one
// message, and takeMessages() hands each out once, so no message is registered twice.
//
// Bounds: a line longer than MaxLineLength keeps its first MaxLineLength characters and the rest
// up to its line end is dropped; beyond MaxMessages further messages of the same listing are
// skipped (they stay on the SIM and come with the next listing).
class GsmSmsListing
{
public:
    static constexpr int MaxLineLength = 2048;
    static constexpr int MaxMessages = 255;

    void feed(QStringView text);

    // A header was read and the final result of its listing has not arrived yet.
    bool isOpen() const { return m_state != State::Outside; }
    bool sawHeader() const { return m_sawHeader; }

    // The complete messages read since the last take or reset, in listed order.
    QList<GsmSms> takeMessages();

    // Forgets the listing; a line still being received stays and is read on.
    void reset();
    // Also forgets the line being received.
    void discardAll();

private:
    enum class State
    {
        Outside,          // no listing, or its final result was read
        TextPending,      // a header was read, its text line is next
        BlankAfterHeader, // a blank line followed the header: empty text or a slipped-in line
        Body,             // further lines of a text, up to the next header or the final result
    };

    void addCharacter(QChar c);
    void endLine();
    void handleLine(const QString& line);
    void startMessage(const QString& header);
    void finishMessage(const QString& text);

    State m_state = State::Outside;
    bool m_sawHeader = false;
    bool m_afterBlankLine = false;
    bool m_skipNextLine = false; // the message line of an unsolicited "+CMT" and the like
    QString m_header;
    QList<GsmSms> m_messages;

    QString m_line;
    bool m_afterCr = false;
};
