/*
 * Picks the writer class from the file name's extension and constructs it. The writer is returned
 * only when its file could be created.
 */
#include "SheetWriter.h"

#include "CsvSheetWriter.h"
#include "XlsSheetWriter.h"
#include "XlsxSheetWriter.h"

// The comparison is case-insensitive, so "Out.XLSX" is xlsx. A name with no extension or another
// one, e.g. "out.txt", gets .xls.
SheetWriter::Format SheetWriter::formatOf(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return Format::Xlsx;
    if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return Format::Csv;
    return Format::Xls;
}

namespace {
template <typename Writer>
std::unique_ptr<SheetWriter> created(const QString& fileName, QString* errorText)
{
    auto writer = std::make_unique<Writer>(fileName);
    if (writer->isCreated())
        return writer;
    // errorText may be null. The failed writer's error text is copied before the writer is
    // destroyed on return.
    if (errorText)
        *errorText = writer->errorString();
    return nullptr;
}
} // namespace

std::unique_ptr<SheetWriter> SheetWriter::create(const QString& fileName, QString* errorText)
{
    switch (formatOf(fileName)) {
    case Format::Xlsx:
        return created<XlsxSheetWriter>(fileName, errorText);
    case Format::Csv:
        return created<CsvSheetWriter>(fileName, errorText);
    case Format::Xls:
        break;
    }
    return created<XlsSheetWriter>(fileName, errorText);
}
