/*
 * Re-opens a grid's SqlDataSet with its statement re-ordered by the SortButtonHeader's state.
 * Parameter values, column titles, the header's saved layout and the current row are carried
 * across the re-open. GridLook stores the titles by field name and the header state before the
 * close and puts them back after the open, so a title follows its field even when column positions
 * change.
 */
#include "SortGridByColumn.h"

#include "SortButtonHeader.h"
#include "SortStatement.h"
#include "SqlDataSet.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

namespace {

// An unknown table gives an empty record and so an empty list.
QStringList TableFields(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    const QSqlRecord fields = db.record(table);
    for (int i = 0; i < fields.count(); ++i)
        names << fields.fieldName(i);
    return names;
}

// What the grid shows beyond the rows, which a re-open of the model would otherwise reset.
struct GridLook
{
    QHash<QString, QVariant> titles; // by field name
    QByteArray headerState;

    GridLook(const SqlDataSet* dataSet, const QHeaderView* header)
        : headerState(header->saveState())
    {
        const QSqlRecord fields = dataSet->record();
        for (int column = 0; column < fields.count(); ++column)
            titles.insert(fields.fieldName(column), dataSet->headerData(column, Qt::Horizontal));
    }

    void restore(SqlDataSet* dataSet, QHeaderView* header) const
    {
        const QSqlRecord fields = dataSet->record();
        for (int column = 0; column < fields.count(); ++column) {
            const auto title = titles.constFind(fields.fieldName(column));
            if (title != titles.constEnd())
                dataSet->setHeaderData(column, Qt::Horizontal, title.value());
        }
        header->restoreState(headerState);
    }
};

} // namespace

bool SortGridByColumn(QTableView* grid, SqlDataSet* dataSet)
{
    auto* header = grid ? qobject_cast<SortButtonHeader*>(grid->horizontalHeader()) : nullptr;
    if (!header || !dataSet)
        return false;
    const int sortState = header->SortState();
    // noSort (-2) gives -2 / 2 = -1 and an empty field name; state 7 (column 3 descending) gives
    // the name of field 3.
    const QString fieldName = dataSet->record().fieldName(sortState / 2);
    // Only a real sort on a column the record lacks is refused; noSort goes on with an empty field
    // name.
    if (sortState >= 0 && fieldName.isEmpty())
        return false;

    const QVariantList parameters = dataSet->parameterValues();
    // Read before the close, which drops the rows and with them the current index.
    const bool hadRows = dataSet->isOpen() && dataSet->rowCount() > 0;
    const bool showsDataSet = grid->model() == dataSet;
    const QModelIndex current = showsDataSet ? grid->currentIndex() : QModelIndex();
    const QVariant currentKey =
        hadRows && current.isValid() ? dataSet->record(current.row()).value(0) : QVariant();
    const GridLook look(dataSet, header);

    QSqlDatabase db = dataSet->connection();
    const QString statement =
        SortStatementText(dataSet->statement(), sortState, fieldName,
                          [&db](const QString& table) { return TableFields(db, table); });
    dataSet->close();
    // Checked after the close: with the connection gone, the dataset stays closed with its old
    // statement.
    if (!db.isOpen())
        return false;
    dataSet->setStatement(statement);
    dataSet->setParameterValues(parameters);
    if (!dataSet->open())
        return false;
    look.restore(dataSet, header);

    if (currentKey.isValid() && dataSet->rowCount() > 0) {
        // A negative locate result, the row being gone, falls back to row 0; an invalid column -1
        // becomes column 0.
        const int row = std::max(dataSet->locate(dataSet->record().fieldName(0), currentKey), 0);
        grid->setCurrentIndex(dataSet->index(row, std::max(current.column(), 0)));
    }
    return true;
}
