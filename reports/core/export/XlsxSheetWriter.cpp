#include "XlsxSheetWriter.h"

#include "CNumericScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

XlsxSheetWriter::XlsxSheetWriter(const QString& fileName)
    : fileName_(fileName),
      temporary_(QFileInfo(fileName).absoluteDir().filePath(QStringLiteral(".xlsx-XXXXXX")))
{
    // The temporary file only reserves a name beside the target, which proves the folder
    // writable; libxlsxwriter writes the file itself.
    if (!temporary_.open()) {
        error_ = temporary_.errorString();
        return;
    }
    temporary_.close();
    const CNumericScope pointDecimals;
    const QByteArray path = QFile::encodeName(temporary_.fileName());
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    workbook_ = workbook_new_opt(path.constData(), &options);
    if (!workbook_) {
        error_ = QStringLiteral("cannot create the workbook");
        return;
    }
    sheet_ = workbook_add_worksheet(workbook_, nullptr);
    dateFormat_ = workbook_add_format(workbook_);
    format_set_num_format(dateFormat_, "dd.mm.yyyy hh:mm:ss");
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    if (workbook_) {
        // Not committed: the workbook's memory is released and its file removed.
        const CNumericScope pointDecimals;
        workbook_close(workbook_);
        QFile::remove(temporary_.fileName());
    }
}

bool XlsxSheetWriter::check(int status)
{
    if (status == LXW_NO_ERROR)
        return true;
    error_ = QString::fromUtf8(lxw_strerror(lxw_error(status)));
    return false;
}

// Every call into the library runs with point decimals: it prints the numbers of cells, page
// margins and column widths into the sheet's XML with the C library's printf.

bool XlsxSheetWriter::writeText(int row, int column, const QString& text)
{
    const CNumericScope pointDecimals;
    return check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column),
                                        text.toUtf8().constData(), nullptr));
}

bool XlsxSheetWriter::writeInteger(int row, int column, qint64 value)
{
    return writeNumber(row, column, double(value));
}

bool XlsxSheetWriter::writeNumber(int row, int column, double value)
{
    const CNumericScope pointDecimals;
    return check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), value, nullptr));
}

bool XlsxSheetWriter::writeDayNumber(int row, int column, double dayNumber)
{
    const CNumericScope pointDecimals;
    return check(
        worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), dayNumber, dateFormat_));
}

bool XlsxSheetWriter::commit()
{
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;
    lxw_error closed;
    {
        const CNumericScope pointDecimals;
        closed = workbook_close(workbook);
    }
    if (!check(closed)) {
        QFile::remove(temporary_.fileName());
        return false;
    }
    QFile::setPermissions(temporary_.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup |
                                                     QFileDevice::ReadOther);
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(temporary_.fileName()).constData(),
                    QFile::encodeName(fileName_).constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary_.fileName());
        return false;
    }
    return true;
}
