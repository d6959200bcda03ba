#pragma once

#include <QString>

#include <memory>

// One spreadsheet file being written, cell by cell and row by row in ascending order. Nothing
// appears under the file's name before commit() succeeds, so a cancelled or failed export
// leaves no half-written file (an existing file of that name stays as it was).
class SheetWriter
{
public:
    enum class Format
    {
        Xls,
        Xlsx,
        Csv
    };

    virtual ~SheetWriter() = default;

    // The format the file name's extension asks for; .xls for any other extension.
    static Format formatOf(const QString& fileName);
    // Null with errorText set when the file cannot be created.
    static std::unique_ptr<SheetWriter> create(const QString& fileName, QString* errorText);

    virtual int maxDataRows() const = 0; // rows below the header row

    virtual bool writeText(int row, int column, const QString& text) = 0;
    virtual bool writeInteger(int row, int column, qint64 value) = 0;
    // A number that is no date: a duration, a share.
    virtual bool writeNumber(int row, int column, double value) = 0;
    // Date-and-time values are day numbers (days since 30 December 1899).
    virtual bool writeDayNumber(int row, int column, double dayNumber) = 0;

    // Completes the file and puts it under its name.
    virtual bool commit() = 0;
    virtual QString errorString() const = 0;
};
