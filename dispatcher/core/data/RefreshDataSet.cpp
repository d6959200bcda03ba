#include "RefreshDataSet.h"

#include "ReopenKeepingRecord.h"
#include "SqlDataSet.h"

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
    // A failed reload keeps the rows, and with them the current one.
    return ReopenKeepingRecord(dataSet, currentRow).value_or(currentRow);
}
