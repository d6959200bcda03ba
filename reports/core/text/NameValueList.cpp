/*
 * Parses, looks up, edits and reprints lines of name=value. Entries keep their order, lookups take
 * the first case-insensitive match, and text() writes every entry back with CR LF.
 */
#include "NameValueList.h"

#include <QRegularExpression>

QStringList NameValueList::splitLines(const QString& text)
{
    // CR LF is tried before a lone CR, so "a\r\nb" gives two lines, not three.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // A text that ends in a line end leaves one empty piece after it. Only that piece is dropped,
    // so "a=1\r\n" gives one line, while inner blank lines stay (parse skips them for lacking
    // "=").
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

NameValueList NameValueList::parse(const QString& text)
{
    NameValueList list;
    for (const QString& line : splitLines(text)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // The value may hold more "=": "k=a=b" gives name "k" and value "a=b".
        list.entries_.push_back({line.left(equals), line.mid(equals + 1)});
    }
    return list;
}

int NameValueList::indexOf(const QString& name) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool NameValueList::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

QString NameValueList::value(const QString& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? entries_[std::size_t(index)].value : QString();
}

void NameValueList::set(const QString& name, const QString& value)
{
    const int index = indexOf(name);
    // An empty value removes only the first entry of that name and never stores an empty value.
    if (value.isEmpty()) {
        if (index >= 0)
            entries_.erase(entries_.begin() + index);
        return;
    }
    if (index >= 0)
        entries_[std::size_t(index)].value = value;
    else
        entries_.push_back({name, value});
}

QString NameValueList::text() const
{
    QString text;
    for (const Entry& entry : entries_)
        text += entry.name + QLatin1Char('=') + entry.value + QStringLiteral("\r\n");
    return text;
}
