/*
 * Decides when the receive buffer holds a whole board reply or has grown too long, and renders raw
 * board bytes either as one-line log text or as display lines with code page 1250 letters.
 */
#include "ReplyFraming.h"

#include "CodePage.h"

#include <QStringList>

#include <array>

namespace ReplyFraming {
namespace {

bool isPrintable(char byte)
{
    return byte >= 0x20 && byte < 0x7f;
}

QString hexByte(char byte)
{
    return QStringLiteral("<%1>").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
}

// A board speaks code page 1250: its Czech texts are shown as letters. Positions the code page
// leaves empty stay codes.
QString displayByte(char byte)
{
    if (isPrintable(byte))
        return QString(QLatin1Char(byte));
    if (quint8(byte) < 0x80)
        return hexByte(byte);
    // Built once on first use: each code 0x80 to 0xFF becomes its converted character, or its
    // "<XX>" form when the conversion gives anything but one character or gives "?".
    static const std::array<QString, 128> upper = [] {
        std::array<QString, 128> table;
        for (int code = 0x80; code <= 0xff; ++code) {
            const QString character = CodePage::fromCp1250(QByteArray(1, char(code)));
            table[std::size_t(code - 0x80)] =
                character.size() == 1 && character != QLatin1String("?") ? character
                                                                         : hexByte(char(code));
        }
        return table;
    }();
    return upper[std::size_t(quint8(byte) - 0x80)];
}

} // namespace

bool isComplete(const QByteArray& buffer)
{
    // The size check keeps a bare "\n" or "\r\n" from counting as a reply.
    return buffer.size() > 2 && buffer.endsWith('\n');
}

bool isOverlong(const QByteArray& buffer)
{
    return buffer.size() > MaxReplyLength && !isComplete(buffer);
}

QString printable(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes) {
        if (byte == '\r')
            text += QStringLiteral("\\r");
        else if (byte == '\n')
            text += QStringLiteral("\\n");
        else if (isPrintable(byte))
            text += QLatin1Char(byte);
        else
            text += hexByte(byte);
    }
    return text;
}

QStringList displayLines(const QByteArray& bytes)
{
    // Starting with one empty line makes "A\r\nB" give "A" and "B"; a trailing break leaves a
    // final empty line.
    QStringList lines{QString()};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\r' || byte == '\n') {
            // CR LF is one break, while LF CR counts as two.
            if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.append(QString());
        } else {
            lines.last() += displayByte(byte);
        }
    }
    return lines;
}

} // namespace ReplyFraming
