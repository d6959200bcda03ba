#pragma once

#include <QByteArray>

// The hexadecimal conversions of the firmware loader and its log. Texts hold one byte a
// character.

// 16 × high + low, each the digit value of the text's first character: "0" to "9" and "A" to
// "F" (upper case only); any other character, and an empty text, counts as 0.
int HexPairToByte(const QByteArray& high, const QByteArray& low);

// A text of exactly one character gives its code as two upper-case digits ("0D"); any other
// text gives empty text.
QByteArray ByteToHex(const QByteArray& text);
