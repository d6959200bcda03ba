// The PDUs of the simulator's stored messages (3GPP TS 23.040): an SMS-DELIVER for a received
// message, an SMS-SUBMIT for one stored for sending, behind the service centre's address.
#include "GsmModemSimulator.h"

#include "GsmAlphabet.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// User data may hold at most this many octets; for 7-bit text that is 140 * 8 / 7 = 160 septets.
constexpr int MaxUserDataOctets = 140;

// Every PDU built by pduOf() starts with this number as the service centre's address.
const QString serviceCentre = QStringLiteral("+420603052000");

// Digits two to an octet, low digit first, "F" filling the last.
QByteArray semiOctets(const QString& digits)
{
    // Example: "12345" gives the octets 0x21, 0x43, 0xF5. A character that is not a digit has
    // digitValue() -1, which the mask turns into F.
    QByteArray octets;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int low = digits[i].digitValue();
        const int high = i + 1 < digits.size() ? digits[i + 1].digitValue() : 0x0F;
        octets.append(char((high & 0x0F) << 4 | (low & 0x0F)));
    }
    return octets;
}

bool isNumber(const QString& address)
{
    // An empty string and a lone "+" also match, so they are written as numbers with no digits.
    static const QRegularExpression number(QStringLiteral("^\\+?[0-9]*$"));
    return number.match(address).hasMatch();
}

// Length in semi-octets, type of address, digits; letters go as an alphanumeric address.
QByteArray address(const QString& text)
{
    // Letters are encoded in the GSM alphabet, at most 11 characters, and packed. The length byte
    // counts the semi-octets the septets use: 5 septets are 35 bits, so (35 + 3) / 4 = 9.
    if (!isNumber(text)) {
        const QByteArray septets = GsmAlphabet::encode(text.left(11));
        const int usedSemiOctets = int(septets.size() * 7 + 3) / 4;
        return QByteArray(1, char(usedSemiOctets)) + char(0xD0) + GsmAlphabet::pack(septets);
    }
    // The length counts digits without the plus, and 0x91 marks an international number. Example:
    // "+123" gives 03 91 21 F3.
    const bool international = text.startsWith(u'+');
    const QString digits = international ? text.mid(1) : text;
    return QByteArray(1, char(digits.size())) + char(international ? 0x91 : 0x81) +
           semiOctets(digits);
}

// "yy/mm/dd,hh:mm:ss±zz" as seven octets of swapped digits; no stamp reads as 1 January 2000.
QByteArray timeStamp(const QString& stamp)
{
    // Only the digits are used, so the separators may be any characters.
    QString digits = stamp;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // With fewer than 12 digits the whole stamp is replaced, and the zone becomes 0.
    if (digits.size() < 12)
        digits = QStringLiteral("000101000000");
    QByteArray octets;
    // Year, month, day, hour, minute and second each take one octet with tens in the low nibble:
    // "24" becomes 0x42.
    for (int i = 0; i < 6; ++i) {
        const int tens = digits[2 * i].digitValue();
        const int units = digits[2 * i + 1].digitValue();
        octets.append(char(units << 4 | tens));
    }
    // The zone is the two digits after the seconds. Index 17 is the sign's place in
    // "yy/mm/dd,hh:mm:ss±zz", and 0x08 in the tens nibble marks a negative zone. Example: "-08"
    // gives 0x88.
    const int zone = digits.size() >= 14 ? digits.mid(12, 2).toInt() : 0;
    const bool west = stamp.size() > 17 && stamp[17] == u'-';
    octets.append(char((zone % 10) << 4 | (zone / 10) | (west ? 0x08 : 0)));
    return octets;
}

// Big-endian UTF-16 units, so a surrogate pair takes four octets.
QByteArray ucs2(const QString& text)
{
    QByteArray units;
    for (const QChar c : text) {
        units.append(char(c.unicode() >> 8));
        units.append(char(c.unicode() & 0xFF));
    }
    return units;
}

// User data length and user data, with the concatenation header when the message is a part.
QByteArray userData(const GsmModemSimulator::StoredSms& sms)
{
    using Coding = GsmModemSimulator::Coding;
    QByteArray header;
    // For a part, the header holds the concatenation element: IEI 00 with an 8-bit reference, or
    // IEI 08 with a 16-bit one. Then come the count and the number, and finally the header length
    // in front. The result is 6 or 7 octets.
    if (sms.partCount > 0) {
        header = sms.longReference ? QByteArray::fromHex("0804") + char(sms.partReference >> 8) +
                                         char(sms.partReference & 0xFF)
                                   : QByteArray::fromHex("0003") + char(sms.partReference & 0xFF);
        header += char(sms.partCount);
        header += char(sms.partNumber);
        header.prepend(char(header.size()));
    }
    if (sms.coding == Coding::Default) {
        const QByteArray septets = GsmAlphabet::encode(sms.text);
        // Septet text after the header starts on a septet boundary. A 6-octet header takes (48 +
        // 6) / 7 = 7 septets, leaving 49 - 48 = 1 fill bit. A 7-octet header takes 8 septets and
        // needs no fill.
        const int headerSeptets = int(header.size() * 8 + 6) / 7;
        const int fill = headerSeptets * 7 - int(header.size()) * 8;
        QByteArray packed = GsmAlphabet::pack(septets, fill);
        // The header takes the first octets; the packed text continues right after its fill.
        const QByteArray data = header + packed;
        // For 7-bit text the length counts septets, header septets included.
        return QByteArray(1, char(headerSeptets + septets.size())) + data;
    }
    // For 8-bit and UCS2 the length counts octets, header included; 8-bit coding carries the
    // text's UTF-8 bytes.
    const QByteArray data =
        header + (sms.coding == Coding::Ucs2 ? ucs2(sms.text) : sms.text.toUtf8());
    return QByteArray(1, char(data.size())) + data;
}
} // namespace

bool GsmModemSimulator::fitsUserData(const QString& text, Coding coding, int headerOctets)
{
    switch (coding) {
    // Example with a 6-octet header: 7 header septets leave room for 153 septets of text.
    case Coding::Default: {
        // Septets, the header rounded up to whole septets.
        const int headerSeptets = (headerOctets * 8 + 6) / 7;
        return headerSeptets + GsmAlphabet::encode(text).size() <= MaxUserDataOctets * 8 / 7;
    }
    case Coding::EightBit:
        return headerOctets + text.toUtf8().size() <= MaxUserDataOctets;
    case Coding::Ucs2:
        // Counts UTF-16 units, two octets each. With a 6-octet header, 134 octets hold 67 units.
        return headerOctets + 2 * text.size() <= MaxUserDataOctets;
    }
    // Only reached for a value outside the three codings.
    return false;
}

QStringList GsmModemSimulator::splitText(const QString& text, Coding coding, int headerOctets,
                                         int partCount)
{
    QStringList parts;
    qsizetype from = 0;
    // The loop runs at least once, so an empty text still gives one empty part.
    while (parts.isEmpty() || from < text.size()) {
        const qsizetype left = text.size() - from;
        // It aims for an even share of what is left among the parts not yet made. Once partCount
        // is used up, or when partCount is 0, the whole remainder is tried.
        const qsizetype partsLeft = std::max<qsizetype>(partCount - parts.size(), 1);
        // Example: 300 single-septet characters, 2 parts and a 6-octet header give 150 + 150. With
        // partCount 0, the part shrinks to 153 and the next starts there.
        qsizetype size = (left + partsLeft - 1) / partsLeft;
        // It shrinks one unit at a time but never below 1, so a single character that does not fit
        // still becomes a part.
        while (size > 1 && !fitsUserData(text.mid(from, size), coding, headerOctets))
            --size;
        // A character of two UTF-16 units stays whole.
        if (size > 1 && size < left && text[from + size - 1].isHighSurrogate())
            --size;
        parts.append(text.mid(from, size));
        from += size;
    }
    return parts;
}

QByteArray GsmModemSimulator::pduOf(const StoredSms& sms, int* tpduLength)
{
    // A PDU stored as it is goes back unchanged, with the TPDU length it was stored with.
    if (!sms.pdu.isEmpty()) {
        if (tpduLength)
            *tpduLength = sms.pduLength;
        return sms.pdu;
    }
    // Statuses starting "REC" build an SMS-DELIVER; any other builds an SMS-SUBMIT.
    const bool received = sms.status.startsWith(u"REC");
    const int dcs = sms.coding == Coding::Ucs2 ? 0x08 : sms.coding == Coding::EightBit ? 0x04 : 0;
    QByteArray tpdu;
    // 0x40 is the user-data-header indicator, set whenever the message is a part.
    const char headerFlag = sms.partCount > 0 ? 0x40 : 0;
    if (received) {
        tpdu += char(0x04 | headerFlag);
        tpdu += address(sms.sender);
        tpdu += char(0x00);
        tpdu += char(dcs);
        tpdu += timeStamp(sms.timeStamp);
    } else {
        // This is an SMS-SUBMIT with message reference 0 and no validity-period field, so user
        // data follows the DCS directly. The address field is filled from sms.sender.
        tpdu += char(0x01 | headerFlag);
        tpdu += char(0x00);
        tpdu += address(sms.sender);
        tpdu += char(0x00);
        tpdu += char(dcs);
    }
    tpdu += userData(sms);
    // The reported length leaves out the service centre field in front.
    if (tpduLength)
        *tpduLength = int(tpdu.size());
    // The address's first byte counts semi-octets, but the centre field's length counts octets. So
    // that byte is dropped and replaced with the octet count of the type and digits. The result is
    // upper-case hex text.
    const QByteArray centreDigits = address(serviceCentre).mid(1);
    return (QByteArray(1, char(centreDigits.size())) + centreDigits + tpdu).toHex().toUpper();
}
