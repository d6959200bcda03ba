/*
 * Declares the .xls SheetWriter, which pairs a QSaveFile with a TXlsWriter created only once that
 * file has opened.
 */
#pragma once

#include "SheetWriter.h"
#include "TXlsWriter.h"

#include <QSaveFile>

#include <optional>

// .xls through TXlsWriter, into a temporary file that replaces the named one on commit.
class XlsSheetWriter : public SheetWriter
{
public:
    explicit XlsSheetWriter(const QString& fileName);

    // False when the file did not open (no writer) or the leading records failed.
    bool isCreated() const { return writer_.has_value() && writer_->ok(); }

    // TXlsWriter's 16-bit row limit.
    int maxDataRows() const override { return TXlsWriter::maxRow; }
    bool writeText(int row, int column, const QString& text) override;
    bool writeInteger(int row, int column, qint64 value) override;
    bool writeNumber(int row, int column, double value) override;
    bool writeDayNumber(int row, int column, double dayNumber) override;
    bool commit() override;
    QString errorString() const override { return file_.errorString(); }

private:
    // Declared before writer_, so it is built first and destroyed last; the writer keeps a pointer
    // to it.
    QSaveFile file_;
    std::optional<TXlsWriter> writer_;
};
