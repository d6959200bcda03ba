/*
 * Rewrites a grid's SQL statement so that it ends in an ORDER BY for the grid's sort field, using
 * plain text searches on the statement flattened to one line. SortStatementText cuts any existing
 * ORDER BY and then turns the field name into something the statement can order by.
 * AliasedExpression yields the expression behind an alias, and QualifiedName yields the select
 * list's qualified form, or table.name when the field comes through a table.*. ReversePos is the
 * backward search that QualifiedName needs.
 */
#include "SortStatement.h"

namespace {

// The expression written before " AS name", when the statement aliases something to the sort
// field; the first alias that begins with the name wins, others are passed over.
QString AliasedExpression(const QString& text, const QString& name)
{
    // The expression is the single token between the blank or comma before it and the blanks
    // before AS. In "SELECT a.price*2 AS total FROM t", the name "total" yields "a.price*2".
    // Because this is a prefix test, an alias "totals" also matches "total".
    const QLatin1String as(" AS ");
    for (qsizetype at = text.indexOf(as, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(as, at + 1, Qt::CaseInsensitive)) {
        qsizetype alias = at + as.size();
        while (alias < text.size() && text[alias] == QLatin1Char(' '))
            ++alias;
        if (!QStringView(text).mid(alias).startsWith(name, Qt::CaseInsensitive))
            continue;
        qsizetype end = at;
        while (end > 0 && text[end - 1] == QLatin1Char(' '))
            --end;
        qsizetype start = end;
        while (start > 0 && text[start - 1] != QLatin1Char(' ') &&
               text[start - 1] != QLatin1Char(','))
            --start;
        return text.mid(start, end - start);
    }
    return name;
}

// The name as the statement can order by it: qualified the way the select list writes it, or by
// the table whose ".*" brings the field.
QString QualifiedName(const QString& text, const QString& name, const TableFieldNames& tableFields)
{
    // Only the first occurrence counts, and only when it stands before the first " FROM ". In
    // "SELECT t.name FROM t" with "name", namePos is 9 and ReversePos finds the blank at index 6,
    // so " t.name" comes back together with that blank.
    const qsizetype namePos = text.indexOf(name, 0, Qt::CaseInsensitive);
    const qsizetype fromPos = text.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
    if (namePos >= 0 && fromPos >= 0 && namePos < fromPos) {
        if (namePos > 0 && text[namePos - 1] == QLatin1Char('.')) {
            // From the blank before the table name, which stays part of the result.
            const int blank = ReversePos(QStringLiteral(" "), text, int(namePos + 1));
            const qsizetype start = blank > 0 ? blank - 1 : 0;
            return text.mid(start, namePos + name.size() - start);
        }
        return name;
    }
    if (!tableFields)
        return name;
    for (qsizetype star = text.indexOf(QLatin1String(".*")); star >= 0;
         star = text.indexOf(QLatin1String(".*"), star + 1)) {
        // The table is the token from the last blank before ".*" up to the dot. When there is no
        // blank, the -1 + 1 makes the table start at the beginning of the text.
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), star);
        const QString table = text.mid(blank + 1, star - blank - 1);
        const QStringList fields = tableFields(table);
        if (fields.contains(name, Qt::CaseInsensitive))
            return table + QLatin1Char('.') + name;
    }
    return name;
}

} // namespace

int ReversePos(const QString& searched, const QString& text, int endPosition)
{
    if (searched.isEmpty())
        return 0;
    if (endPosition <= 0 || endPosition > text.size())
        endPosition = int(text.size());
    const qsizetype lastStart = endPosition - searched.size();
    if (lastStart < 0)
        return 0;
    return int(text.lastIndexOf(searched, lastStart) + 1);
}

QString SortStatementText(const QString& statement, int sortState, const QString& fieldName,
                          const TableFieldNames& tableFields)
{
    QString text = statement;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text = text.trimmed();
    const bool semicolon = text.endsWith(QLatin1Char(';'));
    if (semicolon)
        text.chop(1);

    // Everything from the first "ORDER BY " onward is cut, so whatever followed it in the
    // statement is dropped as well.
    const qsizetype orderBy = text.indexOf(QLatin1String("ORDER BY "), 0, Qt::CaseInsensitive);
    if (orderBy >= 0) {
        text.truncate(orderBy);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }

    if (sortState >= 0) {
        const QString name = QualifiedName(text, AliasedExpression(text, fieldName), tableFields);
        text += QLatin1String(" ORDER BY ") + name;
        if (sortState % 2 == 1)
            text += QLatin1String(" DESC");
    }
    if (semicolon)
        text += QLatin1Char(';');
    return text;
}
