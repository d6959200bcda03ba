#pragma once

#include "DateColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemModel;

// A result as a chart: its first column names the categories (a period, a name or a date), each
// other column is a series of numbers. An empty cell counts as 0.
struct ResultChart
{
    struct Series
    {
        QString name;
        QList<double> values;
    };

    // More categories than this are no readable chart.
    static constexpr int maxCategories = 400;

    QStringList categories;
    QList<Series> series;

    // The model's rows (all of them, fetched), or nothing when the result is no such table:
    // fewer than two columns, no rows, too many rows, a first column of numbers that are no
    // dates, or another column with a value that is not a number or is a date. The dates are
    // the columns that dates names (by the field names of a query's model, otherwise by the
    // column titles); in an older plug-in's result no column is taken for a date.
    static std::optional<ResultChart> FromModel(QAbstractItemModel& model,
                                                const DateColumns& dates = {});
};
