#pragma once

#include "GridLayoutColumn.h"

#include <QList>
#include <QString>
#include <QStringList>

// The layout file of a grid ("<grid name>.cols" in the data folder): a small JSON text
//   {"format": "movexa-grid-layout", "version": 1, "grid": "DbGridMobily",
//    "columns": [{"field": "TelefonniCislo", "title": "Tel. číslo", "width": 90,
//                 "visible": true}, ...]}
// with the columns in the order the grid shows them. A file is only ever taken whole: one
// doubtful entry (a field the grid does not have, a field twice, a width out of range, a title
// too long, a wrong type) refuses all of it, so a grid never shows a wrong column.
class GridLayoutFile
{
public:
    static constexpr qint64 MaxFileSize = 256 * 1024;
    static constexpr int MaxColumns = 500;
    static constexpr int MaxWidth = 4000;
    static constexpr int MaxTitleLength = 200;

    enum class Error
    {
        None,
        Missing,
        Unreadable,
        TooLarge,
        NotLayout,      // not JSON, truncated, or not this format and version
        OtherGrid,      // saved for a grid of another name
        BadEntry,       // an entry without a field, or with values of the wrong type
        UnknownField,   // detail: the field
        DuplicateField, // detail: the field
        BadWidth,       // detail: the field
        BadTitle,       // detail: the field
    };

    struct ReadResult
    {
        Error error = Error::None;
        QString detail;
        QList<GridLayoutColumn> columns; // empty unless error is None
    };

    static QString fileName(const QString& gridName) { return gridName + QStringLiteral(".cols"); }

    // Reads and checks a layout against the grid's name and field names (compared ignoring
    // case; the columns come back with the grid's own spelling).
    static ReadResult read(const QString& path, const QString& gridName,
                           const QStringList& fieldNames);
    static ReadResult parse(const QByteArray& text, const QString& gridName,
                            const QStringList& fieldNames);

    // Writes the layout in one step (a crash never leaves half a file); false with errorText.
    static bool write(const QString& path, const QString& gridName,
                      const QList<GridLayoutColumn>& columns, QString* errorText = nullptr);
    static QByteArray serialize(const QString& gridName, const QList<GridLayoutColumn>& columns);
};
