#pragma once

#include <QSqlDatabase>
#include <QString>

// Import of the InterTexts rows of another Movexa database file (SQLite), read through a
// connection of its own, so that it works whatever engine holds the own texts. Per row, found
// by IdLanguage and ControlName: an own row whose DisplayName is blank takes the imported
// texts, an own row with a text stays, a missing row is added.
//
// All or nothing: a file that is no database, lacks InterTexts, holds a text longer than its
// column, or fails while the rows are written changes nothing; std::runtime_error carries the
// database's message (or the length message). The file name never enters SQL text.
class TextsImport
{
public:
    struct Result
    {
        int added = 0;
        int replaced = 0;
    };

    static Result ImportDatabaseFile(QSqlDatabase& own, const QString& path);
};
