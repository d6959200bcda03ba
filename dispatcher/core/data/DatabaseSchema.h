#pragma once

#include "DatabaseConnection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The tables of the shared database in the order they are checked at every start, each with
// its creation statements in the original Jet dialect and the columns added by later versions.
namespace DatabaseSchema {

struct LateColumn
{
    QString column;
    QString statement; // ALTER TABLE … ADD COLUMN …
};

struct Table
{
    QString name;
    QStringList createStatements;
    std::vector<LateColumn> lateColumns;
};

const std::vector<Table>& tables();

// Brings a database up to the schema: creates the missing tables with their indexes, adds the
// late columns to present ones and creates the performance indexes, each statement through
// execute (which throws on failure). Returns the names of the tables it created, in order.
QStringList CreateMissing(const QSqlDatabase& db,
                          const std::function<void(const QString& statement)>& execute);

// The key column that the engine numbers (COUNTER) of a table, empty when it has none.
QString counterColumn(const Table& table);

// Indexes the original lacks but the program needs at scale (lift look-up by the tail of the
// telephone number and by serial, the order of the call list); created when missing at every
// start.
QStringList performanceIndexes(DatabaseConnection::Dialect dialect);

// Rewrites a Jet statement for the engine: column types mapped (widths kept where the engine
// has them, yes/no columns never NULL), constraint and index names prefixed with their table
// because both engines keep those names in one namespace.
QString translate(const QString& jetStatement, DatabaseConnection::Dialect dialect);

// The width of a text column as the schema declares it (TEXT(n)); 0 for another column.
int textWidth(const QString& table, const QString& column);

// The text cut to the width of its column, so that both engines take it alike: PostgreSQL
// refuses a longer value, SQLite would keep it whole. A null text stays null.
QString fitColumn(const QString& table, const QString& column, const QString& text);

} // namespace DatabaseSchema
