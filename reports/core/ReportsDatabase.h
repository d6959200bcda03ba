#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class ConnectionKeeper;
class SqlDataSet;

// The viewer's two connections to the shared database (a file or a postgresql:// URL, resolved
// as every program does):
//  - ADOConnMain, read-only: the report results and the selection grids, so that no statement a
//    plug-in returns can change the data (SQLite opened read-only; PostgreSQL with read-only
//    transactions by default, and every plug-in statement run inside one);
//  - the translation connection, the only one that writes: the rows of InterTexts that the
//    translation adds for texts it meets for the first time.
// On a server both connections are kept by a ConnectionKeeper each: an action that failed
// because the server went away reports that, and both are opened again by themselves (at once
// when the server answers, otherwise by the keepers' retries or at the next action).
class ReportsDatabase
{
public:
    static constexpr const char* mainConnectionName = "ADOConnMain";
    static constexpr const char* textsConnectionName = "ReportsTexts";

    ReportsDatabase();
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

    // After an action failed with failure: true when the connection was lost (the failure was
    // not the statement's own). Both connections are then opened again, at once if the server
    // answers; lostReason() says why they were lost.
    bool connectionLost(const QString& failure);
    // Both connections stand (after a loss: they were opened again).
    bool isConnected() const;
    // Before an action: true when both connections stand, trying once at once to open again one
    // that was lost; false, with the reason in lostReason(), when that did not succeed.
    bool ensureConnected();
    QString lostReason() const { return lostReason_; }
    ConnectionKeeper* mainKeeper() const { return keepers_[0].get(); }

private:
    bool open_ = false;
    std::unique_ptr<ConnectionKeeper> keepers_[2]; // main, texts; on a server only
    QString lostReason_;
};
