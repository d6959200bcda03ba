/*
 * Turns each SheetWriter call into one TXlsWriter cell, passing a pointer to a local of the type
 * that cell kind expects. commit writes the end record and only then lets QSaveFile replace the
 * target. writer_ is set only when the file opened.
 */
#include "XlsSheetWriter.h"

#include <limits>

XlsSheetWriter::XlsSheetWriter(const QString& fileName) : file_(fileName)
{
    if (file_.open(QIODevice::WriteOnly))
        writer_.emplace(&file_);
}

bool XlsSheetWriter::writeText(int row, int column, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return writer_->writeCell(TXlsWriter::Text, row, column, utf8.constData());
}

bool XlsSheetWriter::writeInteger(int row, int column, qint64 value)
{
    // An INTEGER cell takes a qint32, so larger values go as doubles: 3000000000 becomes a Number
    // cell.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return writeNumber(row, column, double(value));
    const qint32 narrow = qint32(value);
    return writer_->writeCell(TXlsWriter::Integer, row, column, &narrow);
}

bool XlsSheetWriter::writeNumber(int row, int column, double value)
{
    return writer_->writeCell(TXlsWriter::Number, row, column, &value);
}

bool XlsSheetWriter::writeDayNumber(int row, int column, double dayNumber)
{
    return writer_->writeCell(TXlsWriter::DateTime, row, column, &dayNumber);
}

bool XlsSheetWriter::commit()
{
    // && stops at a failed end record, so the target is not replaced and the uncommitted QSaveFile
    // drops its temporary when destroyed.
    return writer_->finish() && file_.commit();
}
