#pragma once

#include <QByteArray>
#include <QString>

// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038), as SMS carry it:
// septets, packed eight into seven octets. The dispatcher reads SMS with it; the GSM modem
// simulator writes them.
namespace GsmAlphabet {

// Septets (one value 0 to 127 per byte) as text; the escape 0x1B takes the next septet from the
// extension table (a value without a place there stands for its character of the basic table).
QString decode(const QByteArray& septets);

// Text as septets; characters of the extension table take two, characters of neither table
// become "?".
QByteArray encode(const QString& text);

// count septets from the packed octets, starting at septet number first (after a user data
// header, whose fill bits bring the text to a septet boundary). Octets missing at the end read
// as zero bits.
QByteArray unpack(const QByteArray& octets, int first, int count);

// Septets packed into octets, beginning after fillBits zero bits.
QByteArray pack(const QByteArray& septets, int fillBits = 0);

} // namespace GsmAlphabet
