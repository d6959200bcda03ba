/*
 * Converts between text and GSM 7-bit septets by table lookup, and between septets and their
 * packed octets by bit arithmetic. decode and encode work on one septet per byte; unpack and pack
 * move septets to and from the packed form. A received text is therefore unpacked and then
 * decoded, and a text to send is encoded and then packed.
 */
#include "GsmAlphabet.h"

#include <array>

namespace GsmAlphabet {
namespace {
constexpr char16_t escape = 0x1B;

// The basic table; 0x1B is the escape to the extension table.
constexpr std::array<char16_t, 128> basic{
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç',  u'\n', u'Ø', u'ø', u'\r', u'Å',
    u'å', u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ',  u'Θ',  u'Ξ', 0x1B, u'Æ',  u'æ',
    u'ß', u'É', u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(',  u')', u'*', u'+',  u',',
    u'-', u'.', u'/', u'0', u'1', u'2', u'3', u'4', u'5', u'6',  u'7',  u'8', u'9', u':',  u';',
    u'<', u'=', u'>', u'?', u'¡', u'A', u'B', u'C', u'D', u'E',  u'F',  u'G', u'H', u'I',  u'J',
    u'K', u'L', u'M', u'N', u'O', u'P', u'Q', u'R', u'S', u'T',  u'U',  u'V', u'W', u'X',  u'Y',
    u'Z', u'Ä', u'Ö', u'Ñ', u'Ü', u'§', u'¿', u'a', u'b', u'c',  u'd',  u'e', u'f', u'g',  u'h',
    u'i', u'j', u'k', u'l', u'm', u'n', u'o', u'p', u'q', u'r',  u's',  u't', u'u', u'v',  u'w',
    u'x', u'y', u'z', u'ä', u'ö', u'ñ', u'ü', u'à',
};

struct Extension
{
    char septet;
    char16_t character;
};
constexpr std::array<Extension, 10> extension{{
    {0x0A, u'\f'},
    {0x14, u'^'},
    {0x28, u'{'},
    {0x29, u'}'},
    {0x2F, u'\\'},
    {0x3C, u'['},
    {0x3D, u'~'},
    {0x3E, u']'},
    {0x40, u'|'},
    {0x65, u'€'},
}};
} // namespace

QString decode(const QByteArray& septets)
{
    QString text;
    text.reserve(septets.size());
    for (qsizetype i = 0; i < septets.size(); ++i) {
        // Only the low seven bits count, so a byte with its top bit set still indexes within the
        // 128-entry table.
        const int value = septets[i] & 0x7F;
        if (value != escape) {
            text.append(QChar(basic[value]));
            continue;
        }
        if (++i == septets.size())
            break; // an escape at the very end stands for nothing
        const int next = septets[i] & 0x7F;
        // An escape followed by another escape gives a space. A septet found in the extension
        // table replaces the basic character, so 0x1B 0x65 decodes to '€'.
        char16_t character = basic[next] == escape ? u' ' : basic[next];
        for (const Extension& entry : extension) {
            if (entry.septet == next)
                character = entry.character;
        }
        text.append(QChar(character));
    }
    return text;
}

QByteArray encode(const QString& text)
{
    QByteArray septets;
    for (const QChar c : text) {
        bool found = false;
        for (int value = 0; value < int(basic.size()) && !found; ++value) {
            // The escape's own slot is skipped, so no character encodes to a lone escape.
            if (basic[value] == c.unicode() && value != escape) {
                septets.append(char(value));
                found = true;
            }
        }
        // The extension table is searched only when the basic table had no match. Text arrives as
        // UTF-16 units, so a character outside the basic multilingual plane becomes two '?'.
        for (const Extension& entry : extension) {
            if (!found && entry.character == c.unicode()) {
                septets.append(char(escape));
                septets.append(entry.septet);
                found = true;
            }
        }
        if (!found)
            septets.append('?');
    }
    return septets;
}

QByteArray unpack(const QByteArray& octets, int first, int count)
{
    QByteArray septets;
    septets.reserve(count);
    for (int i = first; i < first + count; ++i) {
        // Septet i starts at bit i*7 of the stream. For i = 1 that is bit 7: its low bit is the
        // top bit of octet 0 and its other six bits are the low bits of octet 1.
        const qsizetype bit = qsizetype(i) * 7;
        const qsizetype octet = bit / 8;
        const int shift = int(bit % 8);
        const unsigned low = octet < octets.size() ? quint8(octets[octet]) : 0;
        const unsigned high = octet + 1 < octets.size() ? quint8(octets[octet + 1]) : 0;
        septets.append(char(((low >> shift) | (high << (8 - shift))) & 0x7F));
    }
    return septets;
}

QByteArray pack(const QByteArray& septets, int fillBits)
{
    // Rounds up to whole octets: eight septets without fill bits take 56 bits, seven octets; with
    // one fill bit they take 57 bits, eight octets.
    QByteArray octets((fillBits + septets.size() * 7 + 7) / 8, '\0');
    for (qsizetype i = 0; i < septets.size(); ++i) {
        const qsizetype bit = fillBits + i * 7;
        const unsigned value = quint8(septets[i]) & 0x7F;
        octets[bit / 8] = char(quint8(octets[bit / 8]) | quint8(value << (bit % 8)));
        // A septet starting at bit offset 0 or 1 of an octet fits inside it; from offset 2 on, its
        // top bits spill into the next octet.
        if (bit % 8 > 1)
            octets[bit / 8 + 1] =
                char(quint8(octets[bit / 8 + 1]) | quint8(value >> (8 - bit % 8)));
    }
    return octets;
}

} // namespace GsmAlphabet
