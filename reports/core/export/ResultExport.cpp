/*
 * Streams a data set into the spreadsheet writer chosen by the file's extension. The titles go to
 * row 0, and each result row goes to the next row. The forEachRow callback checks cancellation,
 * the format's row limit and write errors for each row. It stops the read by returning false and
 * keeps the reason, which is returned after the loop. The file appears only after commit succeeds.
 */
#include "ResultExport.h"

#include "DateColumns.h"
#include "PrivateFiles.h"
#include "SheetWriter.h"

#include "SqlDataSet.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

// Progress is called on rows 0, 500, 1000 and so on, keeping the callback's cost small on large
// results.
constexpr int progressStep = 500;

bool writeValue(SheetWriter& writer, int row, int column, const QVariant& value,
                const std::optional<double>& dayNumber)
{
    if (value.isNull())
        return true;
    // A date column's value is written as a date even when its type is a number.
    if (dayNumber)
        return writer.writeDayNumber(row, column, *dayNumber);
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QChar)
        return writer.writeText(row, column, value.toString().trimmed());
    if (DateColumns::isFloatingPoint(value))
        return writer.writeNumber(row, column, value.toDouble());
    if (DateColumns::isNumber(value))
        return writer.writeInteger(row, column, value.toLongLong());
    return true; // booleans, byte arrays: no cell
}

} // namespace

ResultExport::Result ResultExport::write(const QString& fileName, const QStringList& titles,
                                         SqlDataSet* result, const DateColumns& dates,
                                         const Progress& progress)
{
    Result outcome;
    const int known = result->knownRowCount();
    // knownRowCount may be negative when the size is unknown; total is then 0, as Progress
    // expects.
    const int total = std::max(known, 0);
    outcome.rows = total;

    QString error;
    std::unique_ptr<SheetWriter> writer = SheetWriter::create(fileName, &error);
    if (!writer)
        return {Outcome::CannotCreate, outcome.rows, 0, error};
    // Checked before anything is written where the size is known, otherwise when the first row
    // too many comes; either way under the file's name nothing appears, as a cut-off result
    // would look complete.
    if (known > writer->maxDataRows())
        return {Outcome::TooManyRows, known, writer->maxDataRows(), {}};

    const auto failed = [&writer, &outcome] {
        return Result{Outcome::WriteFailed, outcome.rows, 0, writer->errorString()};
    };
    for (int column = 0; column < titles.size(); ++column) {
        if (!writer->writeText(0, column, titles[column]))
            return failed();
    }
    const int fields = result->columnCount();
    const QStringList fieldNames = result->fieldNames();
    int row = 0;
    std::optional<Result> stopped;
    const bool read = result->forEachRow([&](const QSqlQuery& values) {
        if (progress && row % progressStep == 0 && !progress(row, total)) {
            stopped = Result{Outcome::Cancelled, row, 0, {}};
            return false;
        }
        // row counts the rows already written, so this triggers when one row more than the format
        // holds arrives. With a limit of N, the (N+1)th row stops the export with rows = N+1.
        if (row == writer->maxDataRows()) {
            stopped = Result{Outcome::TooManyRows, row + 1, writer->maxDataRows(), {}};
            return false;
        }
        // row is incremented before the cells are written, so data rows start at 1, under the
        // header in row 0.
        ++row;
        for (int field = 0; field < fields; ++field) {
            const QVariant value = values.value(field);
            if (!writeValue(*writer, row, field, value,
                            dates.dayNumber(fieldNames.value(field), value))) {
                stopped = Result{Outcome::WriteFailed, row, 0, writer->errorString()};
                return false;
            }
        }
        return true;
    });
    // A stop set inside the callback is reported before read is checked, so a cancelled or
    // overflowing export is never reported as a read failure.
    if (stopped)
        return *stopped;
    if (!read)
        return {Outcome::ReadFailed, row, 0, result->lastErrorText()};
    outcome.rows = row;
    if (!writer->commit())
        return failed();
    // Saved where the user chose, for the user to share: not as private as the data folder.
    PrivateFiles::ApplyUserPermissions(fileName);
    // The final call reports done equal to total; its return value is ignored because nothing
    // remains to cancel.
    if (progress)
        progress(outcome.rows, outcome.rows);
    return outcome;
}
