#pragma once

#include "ServerCursor.h"

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// A query dataset as a model: a statement text (lines kept as written), named parameters
// (":IdMobil") with their values, open and close. Views show it; SortGridByColumn rewrites its
// ORDER BY.
//
// Rows come in one of three ways:
//  - Plain (the default): QSqlQueryModel runs the statement once and holds every row of the
//    result. The open reads them all (PostgreSQL hands the whole result over anyway): an SQLite
//    statement left part-way would hold a read transaction on the file between two actions.
//  - Windowed (setWindowed(true), the dispatcher's grids): the statement is read in windows of
//    rows ("… LIMIT n OFFSET m", ordered by the first column as well so that windows never
//    overlap or leave gaps), only the windows in use are kept, and a window dropped from memory
//    is read again when it is shown. Statements that limit themselves or are no plain query are
//    read the plain way.
//  - From a server cursor (setServerCursor(true), the report viewer's results; PostgreSQL and a
//    query only): the statement runs once in a read-only transaction, the server keeps its
//    rows, and windows of them are fetched as they are shown, the least used dropped again. The
//    client never holds the whole result, however large, and the row count is known at once.
// Either way rowCount() grows by fetchMore() while canFetchMore(); to walk every row, fetch more
// whenever the walk reaches rowCount() (or let findRow()/locate() do it). data() and record(row)
// serve any row below rowCount().
class SqlDataSet : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit SqlDataSet(QObject* parent = nullptr);

    // Takes effect at the next open.
    void setWindowed(bool windowed) { windowed_ = windowed; }
    bool isWindowed() const { return windowed_; }
    // Takes effect at the next open; elsewhere than on PostgreSQL the other ways apply.
    void setServerCursor(bool serverCursor) { serverCursor_ = serverCursor; }
    // The next open would read from a server cursor (the connection and the statement allow it).
    bool canUseServerCursor() const;
    // The open result is read from a server cursor.
    bool readsServerCursor() const { return paged_ && cursor_.isDeclared(); }
    // Rows read from the database at a time, and most rows kept in memory unless set otherwise.
    static constexpr int pageRows = 256;
    static constexpr int keptRows = 32 * pageRows;
    // Most rows kept in memory from now on (whole windows, at least two).
    void setKeptRows(int rows);
    int keptRowsLimit() const { return keptPages_ * pageRows; }

    // The statement text that reads count rows from row first on, when the statement can be
    // read in windows; empty otherwise.
    static QString windowStatement(const QString& statement, int first, int count);

    void setConnection(const QSqlDatabase& db) { connection_ = db; }
    QSqlDatabase connection() const { return connection_; }

    // Replacing the statement keeps parameter values whose names are still used.
    void setStatement(const QString& text);
    QString statement() const { return statement_; }

    QStringList parameterNames() const;
    QVariantList parameterValues() const;
    void setParameterValues(const QVariantList& values);
    void setParameter(const QString& name, const QVariant& value);

    // Runs the statement; returns false and keeps lastErrorText() when it fails.
    bool open();
    // Runs the statement again for fresh rows. When that fails the rows shown so far stay (a
    // list that cannot be read for a moment is not emptied); false, with lastErrorText().
    bool reopen();
    void close();
    bool isOpen() const { return open_; }
    // Opened by its user and not closed since, whether or not the last open succeeded: what
    // is opened again once a lost database connection is back.
    bool isRequested() const { return requested_; }
    QString lastErrorText() const { return lastErrorText_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    // Cells of the given fields take edits in a view; each edit goes to writer, which stores it
    // where it belongs or refuses it (false). The dataset's own rows change only when it is
    // read again. Every other cell stays read-only.
    using CellWriter = std::function<bool(int row, const QString& field, const QVariant& value)>;
    void setCellWriter(const QStringList& fields, CellWriter writer);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    using QSqlQueryModel::record;
    // The row with its values (the field list alone for a row out of range).
    QSqlRecord record(int row) const;

    // Field names of the current result (or of the last open), in column order.
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // case-insensitive, -1 when absent
    QVariant value(int row, const QString& field) const;

    // Row whose field equals value, -1 when none (fetches further rows as needed).
    int locate(const QString& field, const QVariant& value);
    // The same, looking first at the rows around nearRow, where a list read again after a
    // small change still has the record: windowed, a record far down a long list is then found
    // without reading every row above it.
    int locate(const QString& field, const QVariant& value, int nearRow);
    // First row from fromRow on for which matches(row) holds, -1 when none; fetches further
    // rows as needed. Inside matches, data() and record() of that row cost no database read
    // (and matches must run no statement of its own on the connection). Windowed, the walk
    // reads the rows not in memory in few pieces of growing size, so that a walk through a
    // million rows costs about one reading of them.
    int findRow(int fromRow, const std::function<bool(int row)>& matches);
    // Fetches every row (rowCount() is then the whole result); windowed, only the last rows
    // read stay in memory; from a server cursor, the rows are read only when shown.
    void fetchAll();
    // Rows of the whole result when they are known without reading them (a server cursor's
    // result), -1 otherwise.
    int knownRowCount() const { return readsServerCursor() ? cursor_.rowCount() : -1; }
    // Hands every row of the result to visit, in order, keeping none of them (an export of a
    // result of any size): from the server cursor a window at a time, otherwise by running the
    // statement once more, forward only. visit returns false to stop. False, with
    // lastErrorText(), when the rows could not be read.
    bool forEachRow(const std::function<bool(const QSqlQuery& row)>& visit);

signals:
    void opened();
    // Rows of the open result could not be read when they were to be shown (the connection went
    // away): told once, and queued, so that nobody is told from inside a view's painting.
    void readFailed(const QString& error);

private:
    // Rows of one window, row by row, columns_ values each.
    struct Page
    {
        std::vector<QVariant> values;
        int rows = 0;
        quint64 used = 0;
    };

    bool run(bool keepRowsOnFailure);
    // Windowed (cursorStatement empty) or from a server cursor.
    bool runPaged(bool keepRowsOnFailure, const QString& cursorStatement);
    // The statement as a server cursor runs it ($n for the parameters); empty when it cannot.
    QString cursorStatement() const;
    // Runs the query that reads count rows from row first on; false with the reason in error.
    bool execWindow(QSqlQuery& query, int first, int count, QString* error) const;
    void windowReadFailed(const QString& error) const;
    void parseParameters();
    void clearResult();
    bool prepare(QSqlQuery& query, const QString& text) const;
    // Reads count rows (whole pages) from row first on into the kept pages; the number read,
    // -1 when the read failed.
    int readRows(int first, int count) const;
    const Page* pageOf(int row) const;
    int scan(int fromRow, const std::function<bool(int row)>& matches);
    int locateAround(int column, const QVariant& value, int nearRow);
    void dropUnusedPages(int keepFrom, int keepTo) const;

    QSqlDatabase connection_;
    QString statement_;
    QStringList writableFields_;
    CellWriter cellWriter_;
    std::vector<std::pair<QString, QVariant>> parameters_;
    bool open_ = false;
    bool requested_ = false;
    QString lastErrorText_;

    bool windowed_ = false;
    bool serverCursor_ = false;
    mutable ServerCursor cursor_;
    // The open result is read in windows (windowed_ and a statement that allows it).
    bool paged_ = false;
    QString pagedStatement_; // the statement with its tie-breaking order
    int columns_ = 0;
    int rows_ = 0;
    bool atEnd_ = true;
    bool resetting_ = false;
    mutable std::map<int, Page> pages_;
    int keptPages_ = keptRows / pageRows;
    mutable quint64 useCount_ = 0;
    // Page after the last piece read and its first page: reading on from the one or back from
    // the other reads a larger piece.
    mutable int nextReadPage_ = -1;
    mutable int lastReadFirstPage_ = -1;
    mutable bool readFailed_ = false;
};
