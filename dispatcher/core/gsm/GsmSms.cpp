#include "GsmSms.h"

#include "DayNumber.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {
constexpr int MaxIndexDigits = 5;

bool isBlank(QChar c)
{
    return c <= u' ';
}

// The field of a header line that starts at position i: a quoted field without its quotes (two
// quotes inside stand for one), otherwise everything up to the next blank or comma.
QString readField(QStringView line, qsizetype& i)
{
    QString field;
    if (line[i] != u'"') {
        while (i < line.size() && !isBlank(line[i]) && line[i] != u',')
            field.append(line[i++]);
        return field;
    }
    ++i;
    while (i < line.size()) {
        if (line[i] == u'"') {
            if (i + 1 < line.size() && line[i + 1] == u'"') {
                field.append(u'"');
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        field.append(line[i++]);
    }
    return field;
}

// Splits at commas and blanks that are not inside double quotes; a run of blanks around one
// comma is one separator, two commas enclose an empty field and a trailing comma adds one.
QStringList splitHeaderFields(QStringView line)
{
    QStringList fields;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < line.size() && isBlank(line[i]))
            ++i;
    };
    skipBlanks();
    while (i < line.size()) {
        fields.append(readField(line, i));
        skipBlanks();
        if (i < line.size() && line[i] == u',') {
            ++i;
            if (i == line.size())
                fields.append(QString());
            skipBlanks();
        }
    }
    return fields;
}

// "yy/mm/dd,hh:nn:ss+zz": the date is the first eight characters, the time characters 10 to 17.
std::optional<double> readTimeStamp(const QString& stamp)
{
    static const QRegularExpression datePattern(
        QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{1,2})$"));
    static const QRegularExpression timePattern(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
    const QRegularExpressionMatch date = datePattern.match(stamp.left(8).trimmed());
    const QRegularExpressionMatch time = timePattern.match(stamp.mid(9, 8).trimmed());
    if (!date.hasMatch() || !time.hasMatch())
        return std::nullopt;
    const QDate day(2000 + date.captured(1).toInt(), date.captured(2).toInt(),
                    date.captured(3).toInt());
    const QTime clock(time.captured(1).toInt(), time.captured(2).toInt(),
                      time.captured(3).isEmpty() ? 0 : time.captured(3).toInt());
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    // Straight from date and time of day: a stamp inside a daylight-saving gap stays readable.
    return double(DayNumber::toDateTime(0).date().daysTo(day)) +
           clock.msecsSinceStartOfDay() / 86400000.0;
}

bool isSimIndex(const QString& index)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,%1}$").arg(MaxIndexDigits));
    return pattern.match(index).hasMatch();
}

bool isNumber(const QString& field, int maxDigits)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+$"));
    return field.size() <= maxDigits && pattern.match(field).hasMatch();
}

// "+CMGL:", index, stat, [alpha,] length: the status of PDU mode is a number, never quoted text.
bool isPduHeader(const QStringList& fields)
{
    return (fields.size() == 4 || fields.size() == 5) && isNumber(fields[2].trimmed(), 1) &&
           isNumber(fields.last().trimmed(), 3);
}

void readPdu(GsmSms& sms, const QStringList& fields, const QString& pduLine)
{
    const std::optional<SmsPdu> pdu = SmsPdu::decode(pduLine, fields.last().trimmed().toInt());
    if (!pdu)
        return;
    sms.sender = pdu->address.trimmed();
    if (sms.sender.startsWith(u'+'))
        sms.sender.replace(0, 1, QStringLiteral("00"));
    sms.sender = sms.sender.toUpper();
    sms.text = pdu->text.toUpper();
    sms.time = pdu->time.value_or(0);
    sms.part = pdu->part;
    sms.readable = true;
}
} // namespace

GsmSms GsmSms::fromListing(const QString& header, const QString& text)
{
    GsmSms sms;
    sms.header = header.toUpper();
    sms.text = text.toUpper();
    sms.raw = text;
    const QStringList fields = splitHeaderFields(sms.header);
    if (fields.size() < 2)
        return sms;
    sms.index = fields[1].trimmed();
    sms.deletable = isSimIndex(sms.index);
    if (sms.deletable)
        sms.indexes = QStringList{sms.index};
    if (sms.deletable && isPduHeader(fields)) {
        sms.text.clear();
        readPdu(sms, fields, text);
        return sms;
    }
    if (fields.size() < 4 || !sms.deletable)
        return sms;
    sms.sender = fields[3].trimmed();
    if (sms.sender.startsWith(u'+'))
        sms.sender.replace(0, 1, QStringLiteral("00"));
    if (fields.size() > 5) {
        const std::optional<double> time = readTimeStamp(fields[5]);
        if (!time)
            return sms;
        sms.time = *time;
    }
    sms.readable = true;
    return sms;
}
