#include "ResultChart.h"

#include <QAbstractItemModel>
#include <QVariant>

namespace {

bool isNumber(const QVariant& value, double* number)
{
    if (value.isNull()) {
        *number = 0;
        return true;
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        *number = value.toDouble();
        return true;
    default:
        break;
    }
    // PostgreSQL's numeric and SQLite's untyped expressions come as text: only a plain number
    // in C notation counts.
    bool ok = false;
    *number = value.toString().toDouble(&ok);
    return ok;
}

} // namespace

std::optional<ResultChart> ResultChart::FromModel(QAbstractItemModel& model)
{
    while (model.canFetchMore({}) && model.rowCount() <= maxCategories)
        model.fetchMore({});
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (columns < 2 || rows == 0 || rows > maxCategories)
        return std::nullopt;
    ResultChart chart;
    for (int column = 1; column < columns; ++column)
        chart.series.append({model.headerData(column, Qt::Horizontal).toString(), {}});
    for (int row = 0; row < rows; ++row) {
        const QVariant name = model.data(model.index(row, 0));
        double ignored = 0;
        if (name.isNull() ||
            (name.metaType().id() != QMetaType::QString && isNumber(name, &ignored)))
            return std::nullopt;
        chart.categories << name.toString();
        for (int column = 1; column < columns; ++column) {
            double value = 0;
            if (!isNumber(model.data(model.index(row, column)), &value))
                return std::nullopt;
            chart.series[column - 1].values << value;
        }
    }
    return chart;
}
