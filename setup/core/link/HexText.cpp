/*
 * Converts between single characters and two upper-case hexadecimal digits for the firmware
 * loader; each digit text is read by its first character only.
 */
#include "HexText.h"

namespace {

int digitValue(const QByteArray& text)
{
    if (text.isEmpty())
        return 0;
    // "A7" as the high text counts as "A", giving 10.
    const char digit = text.front();
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return 0;
}

} // namespace

int HexPairToByte(const QByteArray& high, const QByteArray& low)
{
    return 16 * digitValue(high) + digitValue(low);
}

QByteArray ByteToHex(const QByteArray& text)
{
    if (text.size() != 1)
        return {};
    return QByteArray(1, text.front()).toHex().toUpper();
}
