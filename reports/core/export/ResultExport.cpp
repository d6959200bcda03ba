#include "ResultExport.h"

#include "DayNumber.h"
#include "PrivateFiles.h"
#include "SheetWriter.h"

#include <QDateTime>
#include <QSqlQueryModel>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int progressStep = 500;

bool writeValue(SheetWriter& writer, int row, int column, const QVariant& value)
{
    if (value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return writer.writeText(row, column, value.toString().trimmed());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return writer.writeInteger(row, column, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return writer.writeDayNumber(row, column, value.toDouble());
    case QMetaType::QDateTime:
        return writer.writeDayNumber(row, column, DayNumber::fromDateTime(value.toDateTime()));
    case QMetaType::QDate:
        return writer.writeDayNumber(row, column,
                                     DayNumber::fromDateTime(value.toDate().startOfDay()));
    default:
        return true; // booleans, byte arrays: no cell
    }
}

} // namespace

ResultExport::Result ResultExport::write(const QString& fileName, const QStringList& titles,
                                         QSqlQueryModel* result, const Progress& progress)
{
    Result outcome;
    while (result->canFetchMore())
        result->fetchMore();
    outcome.rows = result->rowCount();

    QString error;
    std::unique_ptr<SheetWriter> writer = SheetWriter::create(fileName, &error);
    if (!writer)
        return {Outcome::CannotCreate, outcome.rows, 0, error};
    // Checked before anything is written: a cut-off result would look complete.
    if (outcome.rows > writer->maxDataRows())
        return {Outcome::TooManyRows, outcome.rows, writer->maxDataRows(), {}};

    const auto failed = [&writer, &outcome] {
        return Result{Outcome::WriteFailed, outcome.rows, 0, writer->errorString()};
    };
    for (int column = 0; column < titles.size(); ++column) {
        if (!writer->writeText(0, column, titles[column]))
            return failed();
    }
    const int fields = result->columnCount();
    // The model's own result, read in order: a record per row would copy the field list each
    // time. The model seeks its row again whenever it is asked for data.
    QSqlQuery rows = result->query();
    for (int row = 0; row < outcome.rows; ++row) {
        if (progress && row % progressStep == 0 && !progress(row, outcome.rows))
            return {Outcome::Cancelled, outcome.rows, 0, {}};
        if (!rows.seek(row))
            return {Outcome::WriteFailed, outcome.rows, 0, rows.lastError().text()};
        for (int field = 0; field < fields; ++field) {
            if (!writeValue(*writer, row + 1, field, rows.value(field)))
                return failed();
        }
    }
    if (!writer->commit())
        return failed();
    // Saved where the user chose, for the user to share: not as private as the data folder.
    PrivateFiles::ApplyUserPermissions(fileName);
    if (progress)
        progress(outcome.rows, outcome.rows);
    return outcome;
}
