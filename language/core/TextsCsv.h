#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// CSV as spreadsheets write it (RFC 4180): UTF-8, comma-separated, a field in double quotes
// when it holds a comma, a quote or a line break, quotes doubled inside; records end in CR LF
// (a lone LF is accepted on reading). A UTF-8 byte-order mark at the start is skipped.
namespace TextsCsv {

// A file that cannot be read as CSV: line is the 1-based line where the faulty record starts.
class MalformedCsv : public std::runtime_error
{
public:
    MalformedCsv(int line, const QString& reason)
        : std::runtime_error(reason.toStdString()), line_(line)
    {
    }
    int line() const { return line_; }

private:
    int line_;
};

struct Record
{
    int line = 0; // where the record starts
    QStringList fields;
};

QByteArray write(const QList<QStringList>& records);
QList<Record> read(const QByteArray& bytes); // throws MalformedCsv

} // namespace TextsCsv
