#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QSqlQueryModel;

// Writes a report result to a spreadsheet file: the header row of column titles, then one row
// per result row with a cell for each non-empty value by its kind: texts (blanks trimmed) as
// text cells, whole numbers as integer cells, floating-point values as date-and-time cells (in
// this database every such column is a day number, also where the engine only reports a double,
// as for Max() of a date column) and a date-time value of the engine as its day number. Booleans
// and byte arrays get no cell. The cell's column is the field's index.
class ResultExport
{
public:
    enum class Outcome { Written, CannotCreate, TooManyRows, WriteFailed, Cancelled };

    struct Result
    {
        Outcome outcome = Outcome::Written;
        int rows = 0;       // data rows of the result
        int maxRows = 0;    // what the format holds, for TooManyRows
        QString errorText;  // the system's text for CannotCreate and WriteFailed
    };

    // Called every so many rows and at the end; returning false cancels the export.
    using Progress = std::function<bool(int rowsDone, int rowsTotal)>;

    static Result write(const QString& fileName, const QStringList& titles, QSqlQueryModel* result,
                        const Progress& progress = {});
};
