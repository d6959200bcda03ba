#pragma once

#include "GsmReaction.h"
#include "GsmSmsListing.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

// The AT dialogue of one GSM modem line: takes the received chunks, whatever their size and
// wherever they were cut, and tells the line what to do (GsmReaction). Knows neither the
// database nor the line list; the line keeps the command queue and passes the awaited answer.
//
// The received text not yet consumed (RxText) is kept with every line break as one CR
// (NormalizeLineBreaks) and examined whole after each chunk, so "RING" and registration reports
// are seen again with every chunk until it is consumed. It is consumed when an answer matched,
// when a CLIP was handled, and by clearRxText().
//
// Matching: the current command counts as answered when RxText ends with its answer, ignoring
// case. Unsolicited lines (GsmResultCodes, with the message line of a "+CMT") are looked past, so
// a ring, a registration or new-message report that arrives between or after the lines of an
// answer does not hide it; and while an SMS listing is still open (GsmSmsListing), a text line
// reading "OK" is no answer. A final error result ("ERROR", "+CMS ERROR", "+CME ERROR") ends the
// command as well: the reaction names it, and the queue goes on (a refused "AT+CPMS="SM"" with
// the bare "AT+CPMS=SM" first).
//
// "RING" counts only as a line of its own, never inside a text such as "SPRING TEST".
//
// A CLIP consumes the "RING" lines and its own line only (the rest of that line is dropped as it
// arrives); the other text stays, so an answer received in the same chunk is not lost.
// When an answer matches, RxText keeps only a last line that has not ended yet.
//
// Bound: RxText holds at most MaxRxTextLength characters. Beyond that its oldest lines are
// dropped; a single line longer than that, still without a line end, keeps only its last
// MaxRxTextLength characters. The listing has its own bounds (GsmSmsListing).
//
// Received bytes are read as UTF-8 (a character cut between two chunks is joined; bytes that are
// no UTF-8 become U+FFFD).
class GsmDialogue
{
public:
    static constexpr int MaxRxTextLength = 4096;

    explicit GsmDialogue(QString modemName = {}, QString pin = {});

    void setModemName(const QString& modemName) { m_modemName = modemName; }
    void setPin(const QString& pin) { m_pin = pin; }

    // One chunk as read from the port. current: the command whose answer is awaited, or none
    // while the queue is idle or its command is not sent yet. An empty chunk changes nothing and
    // gives an empty reaction.
    GsmReaction receive(const QByteArray& chunk, const std::optional<GsmCommand>& current);

    // RxText := empty (periodic query, supervision); a listing in progress is forgotten.
    void clearRxText();

    // A command was written: what came before it was handled on its own as it arrived (rings,
    // CLIPs, registration reports) and answers nothing, so its complete lines are dropped; only a
    // line still arriving stays.
    void commandSent();

    const QString& rxText() const { return m_rxText; }

private:
    void appendToRxText(QStringView text);
    void boundRxText();
    void handleClip(GsmReaction& reaction);
    std::optional<QString> takeClip();
    void removeRingLines();
    void handleAnswer(GsmReaction& reaction, const GsmCommand& current);
    void handleListing(GsmReaction& reaction);
    void handleRegistrationAnswer(GsmReaction& reaction, const GsmCommand& current,
                                  const QString& answer);
    // RxText without its unsolicited lines; the last line may still be unfinished.
    QString answerText() const;
    void consumeAnsweredText();

    QString m_modemName;
    QString m_pin;
    QString m_rxText;
    bool m_skipRestOfLine = false;
    GsmSmsListing m_listing;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
