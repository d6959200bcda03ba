/*
 * Reads and writes a grid's layout file. read checks that the file exists and its size before
 * opening it, reads at most one byte past the limit and hands the text to parse. parse checks the
 * format, version, grid name and each column entry, and refuses the whole file at the first bad
 * one. serialize builds the JSON shape that parse accepts, and write stores it through QSaveFile,
 * so the old file is replaced only on commit.
 */
#include "GridLayoutFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {
const QString formatName = QStringLiteral("movexa-grid-layout");
constexpr int formatVersion = 1;

// Returns the index of the first field name equal to name ignoring case, or -1 for an empty name
// or no match. The index lets the column keep the grid's own spelling.
qsizetype fieldIndex(const QStringList& fieldNames, const QString& name)
{
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        if (!name.isEmpty() && fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A failed result always carries an empty column list, so a caller never gets part of a layout.
GridLayoutFile::ReadResult failure(GridLayoutFile::Error error, const QString& detail = {})
{
    return {error, detail, {}};
}
} // namespace

GridLayoutFile::ReadResult GridLayoutFile::read(const QString& path, const QString& gridName,
                                                const QStringList& fieldNames)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failure(Error::Missing);
    // A file of any size is never read whole: a huge one is refused before it is opened.
    if (info.size() > MaxFileSize)
        return failure(Error::TooLarge);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return failure(Error::Unreadable, file.errorString());
    // Reading one byte past the limit catches a file that grew between the size check and the
    // read: 262144 bytes pass, 262145 are refused.
    const QByteArray text = file.read(MaxFileSize + 1);
    if (text.size() > MaxFileSize)
        return failure(Error::TooLarge);
    return parse(text, gridName, fieldNames);
}

GridLayoutFile::ReadResult GridLayoutFile::parse(const QByteArray& text, const QString& gridName,
                                                 const QStringList& fieldNames)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failure(Error::NotLayout);
    const QJsonObject root = document.object();
    // toInt(-1) makes a missing or non-numeric version fail the check instead of reading as 0.
    if (root.value(QLatin1String("format")).toString() != formatName ||
        root.value(QLatin1String("version")).toInt(-1) != formatVersion ||
        !root.value(QLatin1String("columns")).isArray())
        return failure(Error::NotLayout);
    if (root.value(QLatin1String("grid")).toString().compare(gridName, Qt::CaseInsensitive) != 0)
        return failure(Error::OtherGrid, root.value(QLatin1String("grid")).toString().left(100));
    const QJsonArray entries = root.value(QLatin1String("columns")).toArray();
    if (entries.size() > MaxColumns)
        return failure(Error::BadEntry);

    ReadResult result;
    QSet<QString> seen;
    for (const QJsonValue& entryValue : entries) {
        const QJsonObject entry = entryValue.toObject();
        const QJsonValue field = entry.value(QLatin1String("field"));
        const QJsonValue title = entry.value(QLatin1String("title"));
        const QJsonValue width = entry.value(QLatin1String("width"));
        const QJsonValue visible = entry.value(QLatin1String("visible"));
        if (!entryValue.isObject() || !field.isString() || !title.isString() || !width.isDouble() ||
            !visible.isBool())
            return failure(Error::BadEntry);
        const QString name = field.toString();
        const qsizetype index = fieldIndex(fieldNames, name);
        const QString shown = name.left(100);
        if (index < 0)
            return failure(Error::UnknownField, shown);
        // Duplicates are compared in upper case to match the case-insensitive lookup: "Tel" and
        // "TEL" count as one field.
        if (seen.contains(name.toUpper()))
            return failure(Error::DuplicateField, shown);
        seen.insert(name.toUpper());
        const double pixels = width.toDouble();
        // The range is checked before the int conversion, so it never converts an out-of-range
        // value. Then 90 passes, 90.5 fails because int(90.5) is 90, and -1 or 4001 fail the
        // range.
        if (pixels < 0 || pixels > MaxWidth || pixels != double(int(pixels)))
            return failure(Error::BadWidth, shown);
        const QString caption = title.toString();
        if (caption.size() > MaxTitleLength ||
            std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isNull(); }))
            return failure(Error::BadTitle, shown);
        // The stored field is the grid's spelling taken from fieldNames, not the file's.
        result.columns.append({fieldNames[index], caption, int(pixels), visible.toBool()});
    }
    return result;
}

QByteArray GridLayoutFile::serialize(const QString& gridName,
                                     const QList<GridLayoutColumn>& columns)
{
    QJsonArray entries;
    for (const GridLayoutColumn& column : columns) {
        entries.append(QJsonObject{{QStringLiteral("field"), column.field},
                                   {QStringLiteral("title"), column.title},
                                   {QStringLiteral("width"), column.width},
                                   {QStringLiteral("visible"), column.visible}});
    }
    const QJsonObject root{{QStringLiteral("format"), formatName},
                           {QStringLiteral("version"), formatVersion},
                           {QStringLiteral("grid"), gridName},
                           {QStringLiteral("columns"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool GridLayoutFile::write(const QString& path, const QString& gridName,
                           const QList<GridLayoutColumn>& columns, QString* errorText)
{
    QSaveFile file(path);
    const QByteArray text = serialize(gridName, columns);
    // A failed open, a short write or a failed commit all report the file's error text; without a
    // commit QSaveFile discards its temporary file and the old layout stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}
