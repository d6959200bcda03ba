#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemModel;

// A result as a chart: its first column names the categories (a period or a name), each other
// column is a series of numbers. An empty cell counts as 0.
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
    // fewer than two columns, no rows, too many rows, a first column of numbers, or another
    // column with a value that is not a number.
    static std::optional<ResultChart> FromModel(QAbstractItemModel& model);
};
