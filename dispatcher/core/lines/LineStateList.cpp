/*
 * Keeps one entry per reported line, newest first. report removes the line's old row and, unless
 * the new state is 0, prepends a fresh one. Each change is wrapped in begin/end calls so attached
 * views update row by row.
 */
#include "LineStateList.h"

LineStateList::LineStateList(QObject* parent) : QAbstractListModel(parent) {}

void LineStateList::report(int line, const QString& text, int state, const QDateTime& when)
{
    const int row = rowOf(line);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        entries_.removeAt(row);
        endRemoveRows();
    }
    // State 0 only removes the line's row, so a connected line leaves the list.
    if (state == 0)
        return;
    beginInsertRows(QModelIndex(), 0, 0);
    // The time is prefixed as day.month.two-digit year and clock time, followed by a space.
    entries_.prepend({line, state, when.toString(QStringLiteral("dd.MM.yy hh:mm:ss ")) + text});
    endInsertRows();
}

int LineStateList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant LineStateList::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and indexes with a parent give an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = entries_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return entry.text;
    case StateRole:
        return entry.state;
    case LineRole:
        return entry.line;
    default:
        return {};
    }
}

int LineStateList::rowOf(int line) const
{
    for (int row = 0; row < entries_.size(); ++row) {
        if (entries_.at(row).line == line)
            return row;
    }
    // -1 means the line has no row, so report only inserts.
    return -1;
}
