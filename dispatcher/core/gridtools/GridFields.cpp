/*
 * Maps between a grid column and its field name; GridFieldColumn scans every column through
 * GridFieldName and compares ignoring case.
 */
#include "GridFields.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

QString GridFieldName(const QAbstractItemModel* model, int column)
{
    if (!model || column < 0 || column >= model->columnCount())
        return {};
    if (const auto* query = qobject_cast<const QSqlQueryModel*>(model))
        return query->record().fieldName(column);
    return model->headerData(column, Qt::Horizontal).toString();
}

int GridFieldColumn(const QAbstractItemModel* model, const QString& field)
{
    if (!model || field.isEmpty())
        return -1;
    // When several columns carry the same name ignoring case, the first of them is returned.
    for (int column = 0; column < model->columnCount(); ++column) {
        if (GridFieldName(model, column).compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}
