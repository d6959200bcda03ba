#pragma once

#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

class SqlDataSet;

// The viewer's two connections to the shared database (a file or a postgresql:// URL, resolved
// as every program does):
//  - ADOConnMain, read-only: the report results and the selection grids, so that no statement a
//    plug-in returns can change the data (SQLite opened read-only; PostgreSQL with read-only
//    transactions by default, and every plug-in statement run inside one);
//  - the translation connection, the only one that writes: the rows of InterTexts that the
//    translation adds for texts it meets for the first time.
class ReportsDatabase
{
public:
    static constexpr const char* mainConnectionName = "ADOConnMain";
    static constexpr const char* textsConnectionName = "ReportsTexts";

    ReportsDatabase() = default;
    ~ReportsDatabase();
    ReportsDatabase(const ReportsDatabase&) = delete;
    ReportsDatabase& operator=(const ReportsDatabase&) = delete;

    // Closes what is open and opens both connections; throws std::runtime_error with the
    // driver's text when either cannot be opened.
    void open(const QString& location);
    void close();
    bool isOpen() const;

    QSqlDatabase main() const;
    QSqlDatabase texts() const;

    // Opens a dataset on the read-only connection; false with the dataset's lastErrorText().
    bool openReadOnly(SqlDataSet& dataSet) const;

    // Languages with at least one text: (IdLanguage, LanguageName). Throws on a database error.
    std::vector<std::pair<int, QString>> languages() const;

private:
    bool open_ = false;
};
