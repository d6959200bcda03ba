#pragma once

#include "SheetWriter.h"

#include <QString>
#include <QTemporaryFile>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// .xlsx through libxlsxwriter in its constant-memory mode (rows strictly in order), with
// date-and-time values as date cells. The workbook is written to a temporary file beside the
// named one and moved over it on commit.
class XlsxSheetWriter : public SheetWriter
{
public:
    explicit XlsxSheetWriter(const QString& fileName);
    ~XlsxSheetWriter() override;

    bool isCreated() const { return workbook_ != nullptr; }

    int maxDataRows() const override { return 1048575; }
    bool writeText(int row, int column, const QString& text) override;
    bool writeInteger(int row, int column, qint64 value) override;
    bool writeNumber(int row, int column, double value) override;
    bool writeDayNumber(int row, int column, double dayNumber) override;
    bool commit() override;
    QString errorString() const override { return error_; }

private:
    bool check(int status);

    QString fileName_;
    QTemporaryFile temporary_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* dateFormat_ = nullptr;
    QString error_;
};
