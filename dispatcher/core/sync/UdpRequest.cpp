/*
 * Builds and checks the request texts carried in singlecast payloads. Each builder writes
 * NAME=VALUE lines joined with CR LF and leaves out empty values. Parse checks a request in
 * layers. First splitLines demands known names, each once and with a value. Then the SRCCOMPUTER
 * and DATASET values are checked. Last come the rules of the named request kind. Parse returns the
 * lines unchanged, and callers read them with Value.
 */
#include "UdpRequest.h"

#include "UdpDatagram.h"

#include <QHash>
#include <QRegularExpression>

namespace UdpRequest {
namespace {

const QString lineBreak = QStringLiteral("\r\n");

void appendLine(QStringList& lines, const QString& name, const QString& value)
{
    // Parse rejects a line such as "KEY=", so a builder must never write one.
    if (!value.isEmpty())
        lines << name + u'=' + value;
}

bool isKnownName(const QString& name)
{
    static const QStringList names{
        QStringLiteral("UDPREQUEST"), QStringLiteral("SRCCOMPUTER"), QStringLiteral("DATASET"),
        QStringLiteral("TABLENAME"),  QStringLiteral("KEY"),         QStringLiteral("NEWRECORD"),
        QStringLiteral("ESCALATION"), QStringLiteral("TAKER"),       QStringLiteral("COPYFOLLOWS")};
    return names.contains(name);
}

bool isKey(const QString& value)
{
    // An optional minus and 1 to 18 digits always fits in a qint64. "-42" matches; "+42", "" and
    // "4.2" do not.
    static const QRegularExpression key(QStringLiteral("\\A-?[0-9]{1,18}\\z"));
    return key.match(value).hasMatch();
}

bool isDataSetName(const QString& value)
{
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]{0,63}\\z"));
    return name.match(value).hasMatch();
}

bool isTableName(const QString& value)
{
    for (const char* table : {"Volani", "Services", "Errors", "LiftSilence"}) {
        if (value.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An escalation names an open call, not a new one, and counts from 1.
bool isEscalation(const QHash<QString, QString>& values)
{
    // The pattern allows 1 to 999999999, which fits in an int. "0" and "01" are rejected.
    static const QRegularExpression count(QStringLiteral("\\A[1-9][0-9]{0,8}\\z"));
    return values.value(QStringLiteral("TABLENAME"))
                   .compare(QLatin1String("Volani"), Qt::CaseInsensitive) == 0 &&
           !values.contains(QStringLiteral("NEWRECORD")) &&
           count.match(values.value(QStringLiteral("ESCALATION"))).hasMatch() &&
           (!values.contains(QStringLiteral("TAKER")) ||
            count.match(values.value(QStringLiteral("TAKER"))).hasMatch());
}

// Every line NAME=VALUE with a known name, once, and a value.
std::optional<QHash<QString, QString>> splitLines(const QStringList& lines)
{
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        // -1 means there is no '=', and 0 means the name is empty. "=5" and "KEY=" both fail. The
        // value may hold further '=' signs, because only the first one splits the line.
        if (equals <= 0 || equals == line.size() - 1)
            return std::nullopt;
        const QString name = line.left(equals);
        // Duplicates are refused because Value returns the first match. This way the value checked
        // here is the only one any reader can get.
        if (!isKnownName(name) || values.contains(name))
            return std::nullopt;
        values.insert(name, line.mid(equals + 1));
    }
    return values;
}

bool isValidRefresh(const QHash<QString, QString>& values)
{
    if (!values.contains(QStringLiteral("KEY")) || !isKey(values.value(QStringLiteral("KEY"))))
        return false;
    const bool hasTable = values.contains(QStringLiteral("TABLENAME"));
    if (hasTable && !isTableName(values.value(QStringLiteral("TABLENAME"))))
        return false;
    if (values.contains(QStringLiteral("NEWRECORD")) &&
        (!hasTable || values.value(QStringLiteral("NEWRECORD")) != QStringLiteral("1")))
        return false;
    if (values.contains(QStringLiteral("COPYFOLLOWS")) &&
        values.value(QStringLiteral("COPYFOLLOWS")) != QStringLiteral("1"))
        return false;
    // TAKER without ESCALATION also fails, because isEscalation tests the count against an empty
    // ESCALATION value.
    if ((values.contains(QStringLiteral("ESCALATION")) ||
         values.contains(QStringLiteral("TAKER"))) &&
        !isEscalation(values))
        return false;
    // A REFRESH must point at something, either a table row or a dataset.
    return hasTable || values.contains(QStringLiteral("DATASET"));
}

bool isValidAfterScroll(const QHash<QString, QString>& values)
{
    return values.contains(QStringLiteral("DATASET")) &&
           !values.contains(QStringLiteral("TABLENAME")) &&
           !values.contains(QStringLiteral("KEY")) && !values.contains(QStringLiteral("NEWRECORD"));
}

} // namespace

QString BuildRefresh(const QString& srcComputer, const QString& dataSetName,
                     const QString& tableName, bool newRecord, qint64 key)
{
    QStringList lines;
    appendLine(lines, QStringLiteral("UDPREQUEST"), Refresh);
    appendLine(lines, QStringLiteral("SRCCOMPUTER"), srcComputer);
    appendLine(lines, QStringLiteral("DATASET"), dataSetName);
    appendLine(lines, QStringLiteral("TABLENAME"), tableName);
    appendLine(lines, QStringLiteral("KEY"), QString::number(key));
    if (newRecord)
        appendLine(lines, QStringLiteral("NEWRECORD"), QStringLiteral("1"));
    return lines.join(lineBreak);
}

QString BuildEscalation(const QString& srcComputer, qint64 idVolani, int count, int taker)
{
    // An empty dataset name writes no DATASET line. Example: ("PC1", 42, 2) gives
    // UDPREQUEST=REFRESH, SRCCOMPUTER=PC1, TABLENAME=Volani, KEY=42, ESCALATION=2.
    QStringList lines{BuildRefresh(srcComputer, {}, QStringLiteral("Volani"), false, idVolani)};
    appendLine(lines, QStringLiteral("ESCALATION"), QString::number(count));
    if (taker > 0)
        appendLine(lines, QStringLiteral("TAKER"), QString::number(taker));
    return lines.join(lineBreak);
}

QString WithCopyFollows(const QString& request)
{
    return request + lineBreak + CopyFollowsLine;
}

QStringList WithoutCopyFollows(const QStringList& request)
{
    QStringList lines = request;
    // Only a line exactly equal to COPYFOLLOWS=1 is removed.
    lines.removeAll(CopyFollowsLine);
    return lines;
}

QString BuildAfterScroll(const QString& dataSetName)
{
    QStringList lines;
    appendLine(lines, QStringLiteral("UDPREQUEST"), AfterScroll);
    appendLine(lines, QStringLiteral("DATASET"), dataSetName);
    return lines.join(lineBreak);
}

std::optional<QStringList> Parse(const QString& text)
{
    const QStringList lines = text.split(lineBreak);
    const auto values = splitLines(lines);
    if (!values)
        return std::nullopt;
    // A missing UDPREQUEST gives an empty string, which matches neither kind, so the text is
    // rejected.
    const QString request = values->value(QStringLiteral("UDPREQUEST"));
    if (values->contains(QStringLiteral("SRCCOMPUTER")) &&
        !IsPlausibleComputerName(values->value(QStringLiteral("SRCCOMPUTER"))))
        return std::nullopt;
    if (values->contains(QStringLiteral("DATASET")) &&
        !isDataSetName(values->value(QStringLiteral("DATASET"))))
        return std::nullopt;
    if (request == Refresh && isValidRefresh(*values))
        return lines;
    if (request == AfterScroll && isValidAfterScroll(*values))
        return lines;
    return std::nullopt;
}

QString Value(const QStringList& lines, const QString& name)
{
    const QString prefix = name + u'=';
    for (const QString& line : lines) {
        // The prefix ends with '=', so "KEY" does not match a line "KEYX=...".
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

} // namespace UdpRequest
