#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// A query result that a PostgreSQL server keeps for its client: the statement runs once, in a
// read-only transaction, into a cursor WITH HOLD, so that its rows stay on the server after
// the commit and any window of them can be fetched later without running the statement again.
// The client holds only the window it fetched: QPSQL would otherwise take the whole result into
// the client's memory before handing over its first row.
//
// The cursor is declared through libpq's extended protocol: the statement is one statement
// (nothing can follow it), and its values are bound parameters ($1, $2 …).
class ServerCursor
{
public:
    ServerCursor() = default;
    ~ServerCursor();
    ServerCursor(const ServerCursor&) = delete;
    ServerCursor& operator=(const ServerCursor&) = delete;
    ServerCursor(ServerCursor&& other) noexcept;
    ServerCursor& operator=(ServerCursor&& other) noexcept;

    // A PostgreSQL connection whose driver hands out its libpq connection.
    static bool isAvailable(const QSqlDatabase& db);

    // Runs statement (with $n placeholders for values) into a new cursor, and counts its rows.
    // False with error() when the server refused; nothing stays open then.
    bool declare(const QSqlDatabase& db, const QString& statement, const QVariantList& values);
    bool isDeclared() const { return !name_.isEmpty(); }
    int rowCount() const { return rows_; }
    QString error() const { return error_; }

    // Fetches count rows from row first (0-based) on into query, which then reads them forward.
    // False with error() when the fetch failed (the connection went away, the cursor is gone).
    bool fetch(QSqlQuery& query, int first, int count);

    // Closes the cursor on the server, when its connection still stands.
    void close();

private:
    bool execute(const QByteArray& command, QByteArray* rowsAffected = nullptr);

    QSqlDatabase db_;
    QString name_;
    int rows_ = 0;
    int position_ = 0; // rows before the cursor's position
    QString error_;
};
