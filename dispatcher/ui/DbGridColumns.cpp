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
} // namespace

void ShowDbGridColumns(QTableView* grid, const QList<int>& columns, const QStringList& titles)
{
    QAbstractItemModel* model = grid->model();
    QHeaderView* header = grid->horizontalHeader();
    if (!model)
        return;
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
        const int contentWidth = std::min(
            static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column),
            grid->fontMetrics().horizontalAdvance(QLatin1Char('x')) * maxContentCharacters);
        header->resizeSection(column, std::max({header->sectionSizeHint(column),
                                                header->sectionSize(column), contentWidth}));
        // A time is wider than its title; the whole of it is shown, also in the bold of a marked
        // row and after the escalation mark of a call.
        const auto* query = qobject_cast<QSqlQueryModel*>(model);
        const QString field = query ? query->record().fieldName(column) : QString();
        if (IsTimeField(field)) {
            QFont bold = grid->font();
            bold.setBold(true);
            const QString widest =
                (field.compare(QLatin1String("CasPrijmu"), Qt::CaseInsensitive) == 0
                     ? QStringLiteral("⚠ ")
                     : QString()) +
                QStringLiteral("00.00.0000 00:00:00");
            const int width = QFontMetrics(bold).horizontalAdvance(widest) + 16;
            header->resizeSection(column, std::max(width, header->sectionSize(column)));
        }
    }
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
