#pragma once

#include "SheetWriter.h"

#include <QSaveFile>
#include <QStringList>

#include <limits>

// .csv in UTF-8 with RFC 4180 quoting (fields with a comma, quote or line end are quoted, quotes
// doubled), lines ended by CR LF; date-and-time values as "dd.MM.yyyy hh:mm:ss".
class CsvSheetWriter : public SheetWriter
{
public:
    explicit CsvSheetWriter(const QString& fileName);

    bool isCreated() const { return created_; }

    int maxDataRows() const override { return std::numeric_limits<int>::max() - 1; }
    bool writeText(int row, int column, const QString& text) override;
    bool writeInteger(int row, int column, qint64 value) override;
    bool writeNumber(int row, int column, double value) override;
    bool writeDayNumber(int row, int column, double dayNumber) override;
    bool commit() override;
    QString errorString() const override { return file_.errorString(); }

    static QString quoted(const QString& field);

private:
    bool put(int row, int column, const QString& field);
    bool flushRow();

    QSaveFile file_;
    bool created_ = false;
    int row_ = 0;
    int width_ = 0;
    QStringList fields_;
};
