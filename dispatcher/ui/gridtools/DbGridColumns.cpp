#include "DbGridColumns.h"

#include "DbGridDelegate.h"
#include "SqlDataSet.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>

namespace {
constexpr int maxContentCharacters = 40;
// Set on a grid whose columns have been fitted to rows, or that a saved layout laid out.
constexpr const char* rowsFitted = "rowsFitted";

int ContentWidth(QTableView* grid, int column)
{
    return std::min(static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column),
                    grid->fontMetrics().horizontalAdvance(QLatin1Char('x')) * maxContentCharacters);
}
void FitWhenRowsArrive(QTableView* grid);
} // namespace

void ShowDbGridColumns(QTableView* grid, const QList<int>& columns, const QStringList& titles)
{
    QAbstractItemModel* model = grid->model();
    QHeaderView* header = grid->horizontalHeader();
    if (!model)
        return;
    if (model->rowCount() > 0)
        grid->setProperty(rowsFitted, true);
    else
        FitWhenRowsArrive(grid);
    for (int column = 0; column < model->columnCount(); ++column)
        header->setSectionHidden(column, true);
    int visual = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        if (column < 0 || column >= model->columnCount())
            continue;
        header->setSectionHidden(column, false);
        header->moveSection(header->visualIndex(column), visual++);
        if (i < titles.size())
            model->setHeaderData(column, Qt::Horizontal, titles[i]);
        // The whole title is read, with its sort button, and the texts of the rows read so far
        // up to a sensible width (a longer one is read in its tool tip).
        header->resizeSection(column,
                              std::max({header->sectionSizeHint(column),
                                        header->sectionSize(column), ContentWidth(grid, column)}));
        // A time is wider than its title; the whole of it is shown, also in the bold of a marked
        // row and after the escalation icon of a call.
        const auto* query = qobject_cast<QSqlQueryModel*>(model);
        const QString field = query ? query->record().fieldName(column) : QString();
        if (IsTimeField(field)) {
            QFont bold = grid->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            const int markIcon = field.compare(QLatin1String("CasPrijmu"), Qt::CaseInsensitive) == 0
                                     ? metrics.height() + 6
                                     : 0;
            const int width =
                markIcon + metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16;
            header->resizeSection(column, std::max(width, header->sectionSize(column)));
        }
    }
}

void FitDbGridColumnsToRows(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0 || grid->property(rowsFitted).toBool())
        return;
    grid->setProperty(rowsFitted, true);
    QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!header->isSectionHidden(column))
            header->resizeSection(
                column, std::max(header->sectionSize(column), ContentWidth(grid, column)));
    }
}

namespace {
// A grid laid out empty (a new database, a list read later) would keep its titles' widths
// and wrap every text: the first rows read, whenever they come, widen it once.
void FitWhenRowsArrive(QTableView* grid)
{
    constexpr const char* watching = "fitWhenRowsArrive";
    QAbstractItemModel* model = grid->model();
    if (grid->property(watching).toBool())
        return;
    grid->setProperty(watching, true);
    const auto fit = [grid] { FitDbGridColumnsToRows(grid); };
    // Queued: the view has taken in the new rows by then.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, fit, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, fit, Qt::QueuedConnection);
}
} // namespace

void KeepDbGridColumnWidths(QTableView* grid)
{
    grid->setProperty(rowsFitted, true);
}

int FirstVisibleColumn(const QTableView* grid)
{
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            return column;
    }
    return -1;
}

int GridCurrentRow(const QTableView* grid, const SqlDataSet& list)
{
    const QModelIndex current = grid->currentIndex();
    if (current.isValid())
        return current.row();
    return list.isOpen() && list.rowCount() > 0 ? 0 : -1;
}

void GridSelectRow(QTableView* grid, SqlDataSet& list, int row, bool keepColumn)
{
    if (row < 0 || row >= list.rowCount()) {
        grid->setCurrentIndex({});
        return;
    }
    const int column = keepColumn && grid->currentIndex().isValid()
                           ? grid->currentIndex().column()
                           : std::max(FirstVisibleColumn(grid), 0);
    const QModelIndex index = list.index(row, column);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}
