#include "CsvSheetWriter.h"

#include "DayNumber.h"

#include <QLocale>

#include <algorithm>
#include <limits>

CsvSheetWriter::CsvSheetWriter(const QString& fileName) : file_(fileName)
{
    created_ = file_.open(QIODevice::WriteOnly);
}

QString CsvSheetWriter::quoted(const QString& field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString text = field;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool CsvSheetWriter::flushRow()
{
    // Every line has as many fields as the widest so far (the header's), as RFC 4180 wants.
    width_ = std::max(width_, int(fields_.size()));
    while (fields_.size() < width_)
        fields_.append(QString());
    const QByteArray line = (fields_.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    fields_.clear();
    return file_.write(line) == line.size();
}

bool CsvSheetWriter::put(int row, int column, const QString& field)
{
    // Rows come in ascending order; rows without any cell still take their line.
    while (row_ < row) {
        if (!flushRow())
            return false;
        ++row_;
    }
    while (fields_.size() <= column)
        fields_.append(QString());
    fields_[column] = quoted(field);
    return true;
}

bool CsvSheetWriter::writeText(int row, int column, const QString& text)
{
    return put(row, column, text);
}

bool CsvSheetWriter::writeInteger(int row, int column, qint64 value)
{
    return put(row, column, QString::number(value));
}

bool CsvSheetWriter::writeNumber(int row, int column, double value)
{
    // C notation, shortest exact form: "33.3", "60"; readers take it as a number.
    return put(row, column, QString::number(value, 'f', QLocale::FloatingPointShortest));
}

bool CsvSheetWriter::writeDayNumber(int row, int column, double dayNumber)
{
    return put(row, column, DayNumber::formatDateTime(dayNumber));
}

bool CsvSheetWriter::commit()
{
    return flushRow() && file_.commit();
}
