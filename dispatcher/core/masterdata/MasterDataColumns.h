#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SqlDataSet;

// The columns the master-data grids show, in their order, with their titles.
namespace MasterDataColumns {

struct Column
{
    const char* field;
    const char* title;
};

QList<Column> Lifts();
QList<Column> Inspections();
QList<Column> LiftServices();
QList<Column> LiftErrors();
QList<Column> Clients();
QList<Column> ClientLifts();
QList<Column> Lookup();

// The dataset's column of each field (-1 for a field it lacks) and the titles.
QList<int> Fields(const SqlDataSet& dataSet, const QList<Column>& columns);
QStringList Titles(const QList<Column>& columns);

} // namespace MasterDataColumns
