/*
 * Turns a result shown in an item model into chart data. The first column becomes the category
 * labels, with named dates formatted and texts kept as they are. Every other column becomes a
 * numeric series. The whole result is rejected at the first cell that does not fit.
 */
#include "ResultChart.h"

#include "DayNumber.h"

#include <QAbstractItemModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVariant>

namespace {

// A null cell gives 0 and true, so an empty cell draws as zero. A text cell counts only when it
// parses whole as a double.
bool isNumber(const QVariant& value, double* number)
{
    if (value.isNull()) {
        *number = 0;
        return true;
    }
    if (DateColumns::isNumber(value)) {
        *number = value.toDouble();
        return true;
    }
    // PostgreSQL's numeric and SQLite's untyped expressions come as text: only a plain number
    // in C notation counts.
    bool ok = false;
    *number = value.toString().toDouble(&ok);
    return ok;
}

} // namespace

std::optional<ResultChart> ResultChart::FromModel(QAbstractItemModel& model,
                                                  const DateColumns& given)
{
    // Only dates a plug-in names: the chart has drawn every number of an older plug-in's result.
    const DateColumns dates = given.named() ? given : DateColumns(QStringList());
    // Fetching stops once the rows pass maxCategories, so a result of thousands of rows is never
    // fetched whole just to be rejected.
    while (model.canFetchMore({}) && model.rowCount() <= maxCategories)
        model.fetchMore({});
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (columns < 2 || rows == 0 || rows > maxCategories)
        return std::nullopt;
    // A query model supplies the database field names that DateColumns matches; any other model
    // falls back to the column titles.
    const auto* query = qobject_cast<const QSqlQueryModel*>(&model);
    QStringList fields;
    for (int column = 0; column < columns; ++column)
        fields << (query ? query->record().fieldName(column)
                         : model.headerData(column, Qt::Horizontal).toString());
    ResultChart chart;
    for (int column = 1; column < columns; ++column)
        chart.series.append({model.headerData(column, Qt::Horizontal).toString(), {}});
    for (int row = 0; row < rows; ++row) {
        const QVariant name = model.data(model.index(row, 0));
        double ignored = 0;
        // A category that is not a named date must be non-null and must not be a number. An
        // integer 2023 rejects the chart, while a QString "2023" is kept as a label.
        if (const auto day = dates.dayNumber(fields[0], name))
            chart.categories << DayNumber::formatDateTime(*day);
        else if (name.isNull() ||
                 (name.metaType().id() != QMetaType::QString && isNumber(name, &ignored)))
            return std::nullopt;
        else
            chart.categories << name.toString();
        for (int column = 1; column < columns; ++column) {
            const QVariant cell = model.data(model.index(row, column));
            double value = 0;
            // A date is no quantity to draw.
            if (dates.dayNumber(fields[column], cell) || !isNumber(cell, &value))
                return std::nullopt;
            // The series index is column - 1, because column 0 holds the categories.
            chart.series[column - 1].values << value;
        }
    }
    return chart;
}
