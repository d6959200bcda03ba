/*
 * Walks one column of a model from startRow, fetching more rows from a lazy model whenever the
 * walk passes those loaded, and tests each cell's display text with matches. A limited walk leaves
 * its stopping row in nextRow_ for a later call.
 */
#include "GridSearch.h"

#include <QAbstractItemModel>
#include <QVariant>

#include <algorithm>

GridSearch::GridSearch(QString value, bool prefix, DisplayText displayText)
    : value_(std::move(value)), prefix_(prefix), displayText_(std::move(displayText))
{
}

bool GridSearch::matches(const QString& cellText) const
{
    if (prefix_)
        return cellText.startsWith(value_, Qt::CaseInsensitive);
    return cellText.compare(value_, Qt::CaseInsensitive) == 0;
}

int GridSearch::findFrom(QAbstractItemModel& model, int column, int startRow, int rowLimit)
{
    nextRow_ = -1;
    if (column < 0 || column >= model.columnCount())
        return -1;
    int looked = 0;
    for (int row = std::max(startRow, 0);; ++row) {
        while (row >= model.rowCount() && model.canFetchMore({}))
            model.fetchMore({});
        if (row >= model.rowCount())
            return -1;
        // With rowLimit 100 and startRow 0, rows 0 to 99 are tested and nextRow_ becomes 100.
        if (rowLimit >= 0 && looked++ >= rowLimit) {
            nextRow_ = row;
            return -1;
        }
        const QVariant value = model.data(model.index(row, column), Qt::DisplayRole);
        if (matches(displayText_ ? displayText_(value) : value.toString()))
            return row;
    }
}
