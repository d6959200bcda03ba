#pragma once

#include "DateColumns.h"

#include <QString>
#include <QStringList>

#include <functional>

class SqlDataSet;

// Writes a report result to a spreadsheet file: the header row of column titles, then one row
// per result row with a cell for each non-empty value by its kind: the values of date columns
// (DateColumns: those the plug-in names, or for an older plug-in every floating-point value) as
// date-and-time cells of their day number, texts (blanks trimmed) as text cells, whole numbers as
// integer cells, other floating-point values as number cells. Booleans and byte arrays get no
// cell. The cell's column is the field's index. The rows stream from the
// database into the file one by one (SqlDataSet::forEachRow): a result of any size is written
// without being held in memory.
class ResultExport
{
public:
    // ReadFailed: the rows could not be read from the database (errorText says why).
    enum class Outcome
    {
        Written,
        CannotCreate,
        TooManyRows,
        WriteFailed,
        Cancelled,
        ReadFailed
    };

    struct Result
    {
        Outcome outcome = Outcome::Written;
        int rows = 0;      // data rows written (of the result, when written whole)
        int maxRows = 0;   // what the format holds, for TooManyRows
        QString errorText; // the system's text for CannotCreate, WriteFailed and ReadFailed
    };

    // Called every so many rows and at the end; returning false cancels the export. rowsTotal is
    // 0 while the size of the result is not known.
    using Progress = std::function<bool(int rowsDone, int rowsTotal)>;

    static Result write(const QString& fileName, const QStringList& titles, SqlDataSet* result,
                        const DateColumns& dates = {}, const Progress& progress = {});
};
