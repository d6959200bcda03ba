#pragma once

#include <QByteArray>

class QIODevice;

// A minimal BIFF worksheet (".xls"), written record by record: the start record, the code page,
// two number formats and two XF records ("General" and a date-and-time format), the dimensions,
// one record per cell and the end record; no fonts. Date cells name the date XF, so that readers
// show them as dates.
//
// Beyond the oldest form of the format: the file states its code page (1250), without which
// readers show Czech texts garbled or refuse the file; an integer outside 0..65535, which an
// INTEGER record cannot hold, goes as a NUMBER record; a text longer than a LABEL's 255 bytes is
// cut. Row and column numbers are 16-bit: cells beyond 65535 are refused.
class TXlsWriter
{
public:
    // The caller's cell kinds; any other code writes nothing.
    enum CellKind : qint32
    {
        Blank = 1,
        Integer = 2,
        Number = 4,
        Text = 8,
        Boolean = 16,
        DateTime = 32, // a day number (a double), shown as a date and time
    };

    static constexpr int maxRow = 65535;
    static constexpr int maxColumn = 65535;
    static constexpr int maxLabelBytes = 255;
    static constexpr quint16 codePage = 1250;
    static constexpr const char* dateTimeFormat = "dd.mm.yyyy hh:mm:ss";
    static constexpr quint16 dateTimeXf = 1; // the date cells' XF record (and number format)

    // Writes the start, code-page, format, XF and dimensions records; ok() tells whether that
    // worked.
    explicit TXlsWriter(QIODevice* file);

    bool ok() const { return ok_; }

    // data points to a qint32 (Integer), a double (Number, DateTime), a zero-terminated UTF-8
    // text (Text; written in code page 1250), a byte (Boolean) or nothing (Blank). False when the
    // record could not be written or the cell lies outside the sheet.
    bool writeCell(qint32 kind, int row, int column, const void* data);

    // The end record. The caller closes the file.
    bool finish();

private:
    bool writeRecord(quint16 type, const QByteArray& data);
    // attributes: the 3 bytes of cell attributes, all zero (XF 0), or a 16-bit XF index.
    bool writeCellRecord(quint16 type, int row, int column, const QByteArray& value,
                         const QByteArray& attributes = QByteArray(3, '\0'));

    QIODevice* file_;
    bool ok_ = false;
};
