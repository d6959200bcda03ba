#include "SmsPdu.h"

#include "CodePage.h"
#include "DayNumber.h"
#include "GsmAlphabet.h"

#include <QDate>
#include <QStringDecoder>
#include <QTime>

namespace {
constexpr int MaxUserDataOctets = 140;
constexpr int MaxSeptets = 160;

// Reads octets front to back; any read past the end marks the whole as broken.
class OctetReader
{
public:
    explicit OctetReader(QByteArray octets) : m_octets(std::move(octets)) {}

    int next()
    {
        if (m_position >= m_octets.size()) {
            m_broken = true;
            return 0;
        }
        return quint8(m_octets[m_position++]);
    }
    QByteArray take(qsizetype count)
    {
        if (count < 0 || m_position + count > m_octets.size()) {
            m_broken = true;
            return {};
        }
        const QByteArray part = m_octets.mid(m_position, count);
        m_position += count;
        return part;
    }
    qsizetype remaining() const { return m_octets.size() - m_position; }
    bool broken() const { return m_broken; }

private:
    QByteArray m_octets;
    qsizetype m_position = 0;
    bool m_broken = false;
};

enum class Coding
{
    Default,
    EightBit,
    Ucs2,
};

// TS 23.038, chapter 4: the groups that name an alphabet; reserved values read as the default.
Coding codingOf(int dcs)
{
    const int group = dcs >> 4;
    if (group <= 0x7) {
        const int alphabet = (dcs >> 2) & 0x3;
        return alphabet == 1 ? Coding::EightBit : alphabet == 2 ? Coding::Ucs2 : Coding::Default;
    }
    if (group == 0xE)
        return Coding::Ucs2;
    if (group == 0xF)
        return (dcs & 0x04) ? Coding::EightBit : Coding::Default;
    return Coding::Default;
}

QString semiOctetDigits(const QByteArray& octets, int digits)
{
    static const char symbols[] = "0123456789*#abc";
    QString text;
    for (int i = 0; i < digits; ++i) {
        const int octet = quint8(octets[i / 2]);
        const int nibble = i % 2 == 0 ? octet & 0x0F : octet >> 4;
        if (nibble == 0x0F)
            break;
        text.append(QLatin1Char(symbols[nibble]));
    }
    return text;
}

// Length in semi-octets, type of address, then the digits (or 7-bit letters for an
// alphanumeric sender).
std::optional<QString> readAddress(OctetReader& reader)
{
    const int digits = reader.next();
    const int type = reader.next();
    const QByteArray octets = reader.take((digits + 1) / 2);
    if (reader.broken() || digits > 20)
        return std::nullopt;
    if ((type & 0x70) == 0x50)
        return GsmAlphabet::decode(GsmAlphabet::unpack(octets, 0, digits * 4 / 7));
    const QString number = semiOctetDigits(octets, digits);
    return (type & 0x70) == 0x10 && !number.isEmpty() ? u'+' + number : number;
}

// Two semi-octets, low digit first; none when they are no decimal digits.
std::optional<int> swappedDecimal(int octet)
{
    const int low = octet & 0x0F;
    const int high = octet >> 4;
    if (low > 9 || high > 9)
        return std::nullopt;
    return low * 10 + high;
}

// Seven octets: year, month, day, hour, minute, second, zone (quarters, sign in bit 3).
std::optional<double> readTimeStamp(OctetReader& reader, int& zoneQuarters)
{
    const QByteArray octets = reader.take(7);
    if (reader.broken())
        return std::nullopt;
    int values[6] = {};
    for (int i = 0; i < 6; ++i) {
        const std::optional<int> value = swappedDecimal(quint8(octets[i]));
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    const int zone = quint8(octets[6]);
    const std::optional<int> quarters = swappedDecimal(zone & ~0x08);
    if (!quarters || *quarters > 14 * 4)
        return std::nullopt;
    zoneQuarters = (zone & 0x08) ? -*quarters : *quarters;
    const QDate day(2000 + values[0], values[1], values[2]);
    const QTime clock(values[3], values[4], values[5]);
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    // The stamp's own date and time of day, as a listing in text mode gives them.
    return double(DayNumber::toDateTime(0).date().daysTo(day)) +
           clock.msecsSinceStartOfDay() / 86400000.0;
}

// Information elements of a user data header; only the concatenation ones matter here.
std::optional<SmsPdu::Part> readHeader(const QByteArray& header)
{
    std::optional<SmsPdu::Part> part;
    qsizetype i = 0;
    while (i + 1 < header.size()) {
        const int id = quint8(header[i]);
        const int length = quint8(header[i + 1]);
        const QByteArray data = header.mid(i + 2, length);
        i += 2 + length;
        if (data.size() != length)
            break;
        SmsPdu::Part candidate;
        if (id == 0x00 && length == 3) {
            candidate = {quint8(data[0]), quint8(data[1]), quint8(data[2])};
        } else if (id == 0x08 && length == 4) {
            candidate = {quint8(data[0]) << 8 | quint8(data[1]), quint8(data[2]), quint8(data[3])};
        } else {
            continue;
        }
        if (candidate.count >= 2 && candidate.number >= 1 && candidate.number <= candidate.count)
            part = candidate;
    }
    return part;
}

// 8-bit data as devices write it: UTF-8 where it is valid, else the code page of this system.
QString decodeEightBit(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? CodePage::fromCp1250(bytes) : text;
}

// User data length, then the data: septets or octets by the coding, a header first when
// headerPresent.
bool readUserData(OctetReader& reader, Coding coding, bool headerPresent, SmsPdu& pdu)
{
    const int length = reader.next();
    const qsizetype octets = coding == Coding::Default ? (qsizetype(length) * 7 + 7) / 8 : length;
    if (reader.broken() || octets > MaxUserDataOctets ||
        (coding == Coding::Default && length > MaxSeptets) || octets != reader.remaining())
        return false;
    const QByteArray data = reader.take(octets);
    int headerOctets = 0;
    if (headerPresent) {
        headerOctets = data.isEmpty() ? 1 : quint8(data[0]) + 1;
        if (headerOctets > data.size())
            return false;
        pdu.part = readHeader(data.mid(1, headerOctets - 1));
    }
    switch (coding) {
    case Coding::Default: {
        const int headerSeptets = (headerOctets * 8 + 6) / 7;
        if (headerSeptets > length)
            return false;
        pdu.text =
            GsmAlphabet::decode(GsmAlphabet::unpack(data, headerSeptets, length - headerSeptets));
        return true;
    }
    case Coding::EightBit:
        pdu.text = decodeEightBit(data.mid(headerOctets));
        return true;
    case Coding::Ucs2: {
        QByteArray units = data.mid(headerOctets);
        if (units.size() % 2 != 0)
            units.chop(1);
        QStringDecoder utf16(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        pdu.text = utf16.decode(units);
        return true;
    }
    }
    return false;
}

// TP-VP of an SMS-SUBMIT by its format (bits 3 and 4 of the first octet).
void skipValidityPeriod(OctetReader& reader, int firstOctet)
{
    const int format = (firstOctet >> 3) & 0x3;
    reader.take(format == 0 ? 0 : format == 2 ? 1 : 7);
}
} // namespace

std::optional<SmsPdu> SmsPdu::decode(QStringView hex, int tpduLength)
{
    const QString digits = hex.trimmed().toString();
    if (digits.isEmpty() || digits.size() % 2 != 0 || tpduLength <= 0)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return std::nullopt;
    }
    const QByteArray octets = QByteArray::fromHex(digits.toLatin1());
    const int centreLength = quint8(octets[0]);
    if (octets.size() != 1 + centreLength + tpduLength)
        return std::nullopt;
    OctetReader reader(octets.mid(1 + centreLength));
    SmsPdu pdu;
    const int first = reader.next();
    const int type = first & 0x03;
    if (type == 0x00) { // SMS-DELIVER
        const std::optional<QString> sender = readAddress(reader);
        reader.next(); // protocol identifier
        const int dcs = reader.next();
        int zone = 0;
        const std::optional<double> time = readTimeStamp(reader, zone);
        if (!sender || !time || reader.broken())
            return std::nullopt;
        pdu.address = *sender;
        pdu.time = time;
        pdu.zoneQuarters = zone;
        if (!readUserData(reader, codingOf(dcs), first & 0x40, pdu))
            return std::nullopt;
        return pdu;
    }
    if (type == 0x01) { // SMS-SUBMIT: a message stored for sending
        reader.next();  // message reference
        const std::optional<QString> addressee = readAddress(reader);
        reader.next(); // protocol identifier
        const int dcs = reader.next();
        skipValidityPeriod(reader, first);
        if (!addressee || reader.broken())
            return std::nullopt;
        pdu.address = *addressee;
        if (!readUserData(reader, codingOf(dcs), first & 0x40, pdu))
            return std::nullopt;
        return pdu;
    }
    return std::nullopt;
}
