#include "TXlsWriter.h"

#include "CodePage.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

enum RecordType : quint16
{
    Bof = 0x0409,
    CodePageRecord = 0x0042,
    FormatRecord = 0x041E,
    XfRecord = 0x0443,
    Dimensions = 0x0200,
    BlankRecord = 0x0001,
    IntegerRecord = 0x0002,
    NumberRecord = 0x0003,
    XfNumberRecord = 0x0203, // a NUMBER naming its XF record instead of cell attributes
    LabelRecord = 0x0004,
    BoolErrRecord = 0x0005,
    Eof = 0x000A,
};

void append16(QByteArray& data, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    data.append(bytes, 2);
}

// Code page 1250 bytes of a text. The code page has one byte per character; each character is
// converted once and remembered, as converting every cell's text anew dominated large exports.
QByteArray cp1250Bytes(const QString& text)
{
    static QHash<char16_t, char> converted;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x80) {
            bytes.append(char(code));
            continue;
        }
        auto found = converted.constFind(code);
        if (found == converted.constEnd()) {
            const QByteArray one = CodePage::toCp1250(QString(character));
            found = converted.insert(code, one.size() == 1 ? one.at(0) : '?');
        }
        bytes.append(found.value());
    }
    return bytes;
}

QByteArray numberBytes(double value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 8);
}

} // namespace

TXlsWriter::TXlsWriter(QIODevice* file) : file_(file)
{
    if (!file_ || !file_->isWritable())
        return;
    QByteArray start;
    append16(start, 0);
    append16(start, 0x0010); // worksheet
    append16(start, 0);
    QByteArray codePageData;
    append16(codePageData, codePage);
    QByteArray dimensions;
    for (quint16 value : {quint16(0), quint16(maxRow), quint16(0), quint16(maxColumn), quint16(0)})
        append16(dimensions, value);
    ok_ = writeRecord(Bof, start) && writeRecord(CodePageRecord, codePageData);
    // Number formats are numbered in the order written: 0 "General", 1 the date-and-time format.
    // XF 0 is the "General" style that every cell with cell attributes refers to, XF 1 a cell
    // format with the date format, named by the date cells: readers ignore a number format given
    // in the cell attributes of this version's sheet.
    for (const QByteArray& code : {QByteArray("General"), QByteArray(dateTimeFormat)}) {
        QByteArray format;
        append16(format, 0); // unused in this version of the record
        format.append(char(quint8(code.size())));
        format.append(code);
        ok_ = ok_ && writeRecord(FormatRecord, format);
    }
    for (const quint16 xfIndex : {quint16(0), dateTimeXf}) {
        QByteArray xf;
        xf.append('\0');          // font
        xf.append(char(xfIndex)); // number format: XF n uses format n
        // Locked; XF 0 is a style (no parent style), the date XF a cell format below it.
        append16(xf, xfIndex == 0 ? 0xFFF5 : 0x0001);
        xf.append('\0');                             // alignment
        xf.append(xfIndex == 0 ? '\0' : char(0x04)); // the cell format sets its number format
        xf.append(6, '\0');                          // no background, no borders
        ok_ = ok_ && writeRecord(XfRecord, xf);
    }
    ok_ = ok_ && writeRecord(Dimensions, dimensions);
}

bool TXlsWriter::writeRecord(quint16 type, const QByteArray& data)
{
    QByteArray record;
    record.reserve(4 + data.size());
    append16(record, type);
    append16(record, quint16(data.size()));
    record.append(data);
    return file_->write(record) == record.size();
}

bool TXlsWriter::writeCellRecord(quint16 type, int row, int column, const QByteArray& value,
                                 const QByteArray& attributes)
{
    if (row < 0 || row > maxRow || column < 0 || column > maxColumn)
        return false;
    QByteArray data;
    data.reserve(4 + attributes.size() + value.size());
    append16(data, quint16(row));
    append16(data, quint16(column));
    data.append(attributes);
    data.append(value);
    return writeRecord(type, data);
}

bool TXlsWriter::writeCell(qint32 kind, int row, int column, const void* data)
{
    if (!ok_)
        return false;
    switch (kind) {
    case Blank:
        return writeCellRecord(BlankRecord, row, column, {});
    case Integer: {
        const qint32 value = *static_cast<const qint32*>(data);
        if (value < 0 || value > 0xFFFF)
            return writeCellRecord(NumberRecord, row, column, numberBytes(double(value)));
        QByteArray bytes;
        append16(bytes, quint16(value));
        return writeCellRecord(IntegerRecord, row, column, bytes);
    }
    case Number:
        return writeCellRecord(NumberRecord, row, column,
                               numberBytes(*static_cast<const double*>(data)));
    case DateTime: {
        QByteArray xfIndex;
        append16(xfIndex, dateTimeXf);
        return writeCellRecord(XfNumberRecord, row, column,
                               numberBytes(*static_cast<const double*>(data)), xfIndex);
    }
    case Text: {
        // Code page 1250 has one byte per character, so the cut falls between characters.
        QByteArray text = cp1250Bytes(QString::fromUtf8(static_cast<const char*>(data)));
        text.truncate(maxLabelBytes);
        QByteArray bytes;
        bytes.append(char(quint8(text.size())));
        bytes.append(text);
        return writeCellRecord(LabelRecord, row, column, bytes);
    }
    case Boolean: {
        QByteArray bytes;
        bytes.append(*static_cast<const quint8*>(data) != 0 ? '\1' : '\0');
        bytes.append('\0'); // a boolean, not an error code
        return writeCellRecord(BoolErrRecord, row, column, bytes);
    }
    default:
        return true;
    }
}

bool TXlsWriter::finish()
{
    return ok_ && writeRecord(Eof, {});
}
