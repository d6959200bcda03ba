/*
 * Remembers the current record's first field, reruns the statement and looks that value up again.
 */
#include "ReopenKeepingRecord.h"

#include "SqlDataSet.h"

#include <QSqlRecord>

std::optional<int> ReopenKeepingRecord(SqlDataSet& dataSet, int currentRow)
{
    // A closed dataset gives -1, not none: only a failed reopen gives none.
    if (!dataSet.isOpen())
        return -1;
    qint64 key = 0;
    QString keyField;
    if (currentRow >= 0 && currentRow < dataSet.rowCount()) {
        const QSqlRecord row = dataSet.record(currentRow);
        if (row.count() > 0) {
            keyField = row.fieldName(0);
            key = row.value(0).toLongLong();
        }
    }
    if (!dataSet.reopen())
        return std::nullopt;
    // No current row, or a key of 0 or below, skips the look-up; locate also gets the old row
    // number.
    if (key > 0) {
        const int row = dataSet.locate(keyField, key, currentRow);
        if (row >= 0)
            return row;
    }
    return dataSet.rowCount() > 0 ? 0 : -1;
}
