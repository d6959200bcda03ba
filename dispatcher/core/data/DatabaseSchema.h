#pragma once

#include "DatabaseConnection.h"

#include <QString>
#include <QStringList>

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
