#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// 1-based start of the last occurrence of searched in text that ends at or before endPosition
// (1-based); 0 when there is none. An endPosition of 0 or less, or beyond the end of the text,
// searches the whole text. Case-sensitive.
int ReversePos(const QString& searched, const QString& text, int endPosition);

// Field names of a table of the connection; empty for a table the connection does not know.
using TableFieldNames = std::function<QStringList(const QString& table)>;

// A grid's statement re-sorted by the grid's sort state: one line (line breaks become one blank),
// an existing ORDER BY replaced, a trailing ";" kept. For sortState >= 0 the order is by
// fieldName (the field of column sortState / 2) or by what the statement writes for it: the
// expression of an alias of that name, the table-qualified name of the select list, or
// table.name when the field only comes through table.*; an odd state sorts descending.
// A negative state leaves the statement without ORDER BY.
QString SortStatementText(const QString& statement, int sortState, const QString& fieldName,
                          const TableFieldNames& tableFields);
