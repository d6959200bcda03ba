#pragma once

#include <QString>

class QAbstractItemModel;

// The field a grid column shows: the query's field name over a query model, the header text
// over any other model. Grid tools find a column by it, never by its position, which a
// re-opened query may change.
QString GridFieldName(const QAbstractItemModel* model, int column);
// The column of that field (ignoring case), -1 when the model has none.
int GridFieldColumn(const QAbstractItemModel* model, const QString& field);
