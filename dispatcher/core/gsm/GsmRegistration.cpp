/*
 * Reads registration lines under any of the four names and judges whether the stated <stat> lets
 * the modem receive SMS. A query's answer is told from an unsolicited report by its second field
 * also being a plain number. anyLineRegistered applies both checks to each complete line of the
 * received text.
 */
#include "GsmRegistration.h"

#include <QList>

#include <array>

namespace GsmRegistration {
namespace {
constexpr std::array names{u"+CREG", u"+CGREG", u"+CEREG", u"+C5GREG"};
constexpr int MaxStat = 10;

std::optional<int> readNumber(QStringView text)
{
    // At most two digits: enough for a <stat> or <n> up to 10, and no longer field is read as one.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
} // namespace

std::optional<Report> read(QStringView line)
{
    line = line.trimmed();
    for (const char16_t* candidate : names) {
        const QStringView name(candidate);
        // The colon must follow the name directly, so a bare "+CREG" or a longer name that merely
        // starts with it is skipped.
        if (!line.startsWith(name, Qt::CaseInsensitive) || line.size() <= name.size() ||
            line[name.size()] != u':')
            continue;
        const QList<QStringView> fields = line.mid(name.size() + 1).split(u',');
        Report report;
        report.name = name.toString();
        // The query's answer has the report mode first and the state second, both plain
        // numbers; a report has the state first and quoted (or no) location fields after it.
        const std::optional<int> first = readNumber(fields[0].trimmed());
        const std::optional<int> second =
            fields.size() > 1 ? readNumber(fields[1].trimmed()) : std::nullopt;
        // A single number is the <stat> of a report. For "+CREG: 0,1", both fields are numbers, so
        // <stat> is 1 and the line is an answer.
        std::optional<int> stat = first;
        if (first && second) {
            stat = second;
            report.answer = true;
        }
        if (!stat || *stat > MaxStat)
            return std::nullopt;
        report.stat = *stat;
        return report;
    }
    return std::nullopt;
}

bool isRegistered(int stat)
{
    return stat == 1 || stat == 5 || stat == 6 || stat == 7 || stat == 9 || stat == 10;
}

bool anyLineRegistered(QStringView text)
{
    const QList<QStringView> lines = text.split(u'\r');
    // The last piece is left out: it has no CR yet and may still grow.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const std::optional<Report> report = read(lines[i]);
        if (report && isRegistered(report->stat))
            return true;
    }
    return false;
}

} // namespace GsmRegistration
