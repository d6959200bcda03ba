/*
 * Writes and reads the CSV dialect described in the header, by hand over QString. write() quotes a
 * field only when it needs quotes, ends every record with CR LF and encodes the result as UTF-8.
 * read() decodes the bytes strictly and drops a leading byte-order mark. It then runs a small
 * state machine over the characters, tracking the line each record starts on so that an error
 * points to it.
 */
#include "TextsCsv.h"

#include <QStringDecoder>

namespace TextsCsv {
namespace {

QString quoted(const QString& field)
{
    // A field is quoted when it holds a comma, quote, CR or LF. Example: a"b is written as "a""b".
    static const QString special = QStringLiteral(",\"\r\n");
    bool needsQuotes = false;
    for (const QChar c : field)
        needsQuotes = needsQuotes || special.contains(c);
    if (!needsQuotes)
        return field;
    QString text = field;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QByteArray write(const QList<QStringList>& records)
{
    QString text;
    for (const QStringList& record : records) {
        QStringList fields;
        for (const QString& field : record)
            fields << quoted(field);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QList<Record> read(const QByteArray& bytes)
{
    // Stateless decoding checked with hasError: any invalid byte sequence fails the whole file
    // instead of becoming a replacement character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw MalformedCsv(1, QStringLiteral("not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QList<Record> records;
    Record record{1, {}};
    QString field;
    // inQuotes means inside a quoted field. wasQuoted means the field was quoted and is now
    // closed, so only a comma or a line end may follow. line counts physical lines, including line
    // breaks inside quotes.
    bool inQuotes = false;
    bool wasQuoted = false;
    int line = 1;
    auto endField = [&] {
        record.fields << field;
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (wasQuoted || !field.isEmpty())
                throw MalformedCsv(record.line, QStringLiteral("quote inside an unquoted field"));
            inQuotes = true;
            wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line end, and a lone CR or LF also ends the record.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endField();
            records << record;
            ++line;
            record = Record{line, {}};
        } else {
            if (wasQuoted)
                throw MalformedCsv(record.line, QStringLiteral("text after a closing quote"));
            field += c;
        }
    }
    if (inQuotes)
        throw MalformedCsv(record.line, QStringLiteral("quote not closed"));
    // A last record without a line end is kept. A file ending in a line break adds no empty
    // record, but a trailing lone comma or "" does.
    if (!field.isEmpty() || wasQuoted || !record.fields.isEmpty()) {
        endField();
        records << record;
    }
    return records;
}

} // namespace TextsCsv
