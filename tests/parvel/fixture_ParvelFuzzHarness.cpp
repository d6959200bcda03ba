/*
 * Fuzz checks for the hexadecimal helpers, the reply framing and the terminal log;
 * RunParvelFuzzInput runs them in turn on the same input and returns the first failure text.
 */
#include "fixture_ParvelFuzzHarness.h"

#include "HexText.h"
#include "ReplyFraming.h"
#include "TerminalLog.h"

#include <QStringList>

namespace {

// Accepts only printable ASCII, 0x20 to 0x7e.
bool isPlainText(const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x20 || character.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// Letters of any script, but no control character (C0, DEL, C1).
bool hasNoControl(const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x20 ||
            (character.unicode() >= 0x7f && character.unicode() < 0xa0))
            return false;
    }
    return true;
}

// Reads the input as character pairs; an odd last character is left unpaired, and each character
// goes in as its own one-character array.
QString checkHex(const QByteArray& input)
{
    for (qsizetype i = 0; i + 1 < input.size(); i += 2) {
        const int value = HexPairToByte(input.mid(i, 1), input.mid(i + 1, 1));
        if (value < 0 || value > 255)
            return QStringLiteral("HexPairToByte out of range");
        const QByteArray hex = ByteToHex(input.mid(i, 1));
        if (hex.size() != 2 || HexPairToByte(hex.left(1), hex.mid(1)) != quint8(input[i]))
            return QStringLiteral("ByteToHex does not read back");
    }
    // ByteToHex is expected to give an empty result for two characters at once.
    if (!ByteToHex(input.left(2)).isEmpty() && input.size() >= 2)
        return QStringLiteral("ByteToHex of two characters");
    return {};
}

QString checkFraming(const QByteArray& input)
{
    if (!isPlainText(ReplyFraming::printable(input)))
        return QStringLiteral("printable() let a control byte through");
    for (const QString& line : ReplyFraming::displayLines(input)) {
        if (!hasNoControl(line))
            return QStringLiteral("displayLines() let a control byte through");
    }
    if (ReplyFraming::isComplete(input) && ReplyFraming::isOverlong(input))
        return QStringLiteral("complete and over-long at once");
    return {};
}

QString checkTerminal(const QByteArray& input)
{
    // The first byte picks a chunk size of 1 to 64: 0x45 (69) gives 1 + 69 % 64 = 6. The byte
    // itself is never fed, since the loop starts at 1.
    const int chunk = input.isEmpty() ? 1 : 1 + quint8(input[0]) % 64;
    QByteArray buffer;
    TerminalLog log(buffer);
    for (qsizetype at = 1; at < input.size(); at += chunk) {
        log.take(input.mid(at, chunk));
        if (buffer.size() > ReplyFraming::MaxReplyLength)
            return QStringLiteral("receive buffer past its bound");
        if (log.lines().size() > TerminalLog::MaxLines)
            return QStringLiteral("more lines than the memo keeps");
    }
    for (const QString& line : log.lines()) {
        // A line ending in OverlongMark is checked without that mark.
        if (!hasNoControl(line.left(line.size() - (line.endsWith(TerminalLog::OverlongMark)
                                                       ? TerminalLog::OverlongMark.size()
                                                       : 0))))
            return QStringLiteral("terminal line with a control byte");
    }
    return {};
}

} // namespace

QString RunParvelFuzzInput(const QByteArray& input)
{
    // The checks run in this order, and the first failure skips the rest.
    for (const auto check : {checkHex, checkFraming, checkTerminal}) {
        const QString failure = check(input);
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}
