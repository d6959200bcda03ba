/*
 * Re-reads a dataset and returns the row that should be current afterwards. That is the row whose
 * first field holds the same key as the old current row, else row 0, or -1 when there are no rows.
 * A closed dataset is opened only when asked, and while editing nothing is re-read.
 */
#include "RefreshDataSet.h"

#include "SqlDataSet.h"

#include <QSqlRecord>

namespace {

int firstRowOf(SqlDataSet& dataSet)
{
    return dataSet.isOpen() && dataSet.rowCount() > 0 ? 0 : -1;
}

} // namespace

int RefreshDataSet(SqlDataSet& dataSet, int currentRow, bool openIfClosed, bool editing)
{
    if (!dataSet.isOpen()) {
        if (openIfClosed)
            dataSet.open();
        return firstRowOf(dataSet);
    }
    if (editing)
        return currentRow;
    // The key is read as an integer; a row that cannot be read counts as no key.
    qint64 key = 0;
    QString keyField;
    if (currentRow >= 0 && currentRow < dataSet.rowCount()) {
        const QSqlRecord row = dataSet.record(currentRow);
        if (row.count() > 0) {
            keyField = row.fieldName(0);
            key = row.value(0).toLongLong();
        }
    }
    dataSet.close();
    if (!dataSet.open())
        return -1;
    // A key of 0 or less, including an unreadable one, is not searched; the first row is taken.
    if (key > 0) {
        const int row = dataSet.locate(keyField, key);
        if (row >= 0)
            return row;
    }
    return firstRowOf(dataSet);
}
