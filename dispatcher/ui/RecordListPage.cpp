/*
 * Binds a table view to a SQL dataset as a record list page. It installs the sorting header and
 * the time-formatting delegate, lays out the chosen columns, refreshes while keeping the selected
 * record and, on a double click, asks for the lift of the current row. Columns are laid out once,
 * either at construction or on the first opened signal after the dataset has a record. Refresh
 * reopens the optional lift dataset before this list.
 */
#include "RecordListPage.h"

#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "ReopenKeepingRecord.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"

#include <QSqlRecord>
#include <QTableView>

RecordListPage::RecordListPage(QTableView* grid, SqlDataSet* list, SqlDataSet* liftList,
                               QList<Column> columns, QObject* parent)
    : QObject(parent), grid_(grid), list_(list), liftList_(liftList), columns_(std::move(columns))
{
    if (grid_->model() != list_)
        grid_->setModel(list_);
    SortButtonHeader* header = InstallSortButtonHeader(grid_);
    grid_->setItemDelegate(new DbGridDelegate(grid_));
    layOutColumns();
    connect(list_, &SqlDataSet::opened, this, &RecordListPage::layOutColumns);
    connect(header, &SortButtonHeader::OnSortCol, this, &RecordListPage::GridSortCol);
    connect(grid_, &QTableView::doubleClicked, this, &RecordListPage::GridDblClick);
}

void RecordListPage::layOutColumns()
{
    // An empty record means the dataset has no fields yet, so layout waits for the opened signal;
    // once done, later reopenings do not repeat it.
    if (columnsLaidOut_ || list_->record().isEmpty())
        return;
    QList<int> fields;
    QStringList titles;
    for (const Column& column : columns_) {
        // Fields and titles are appended in step, so the i-th title belongs to the i-th field;
        // ShowDbGridColumns skips a field index outside the model's columns.
        fields << list_->fieldIndex(column.field);
        titles << column.title;
    }
    ShowDbGridColumns(grid_, fields, titles);
    columnsLaidOut_ = true;
}

int RecordListPage::currentRow() const
{
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid())
        return current.row();
    // With no current index, row 0 stands in when the list is open and has rows; otherwise -1.
    return list_->isOpen() && list_->rowCount() > 0 ? 0 : -1;
}

void RecordListPage::selectRow(int row)
{
    // Out-of-range rows are ignored, and the current index stays as it was.
    if (row < 0 || row >= list_->rowCount())
        return;
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column()
                                                       : FirstVisibleColumn(grid_);
    // FirstVisibleColumn gives -1 when every column is hidden; that is clamped to column 0.
    const QModelIndex index = list_->index(row, std::max(column, 0));
    grid_->setCurrentIndex(index);
    grid_->scrollTo(index);
}

bool RecordListPage::Refresh()
{
    // The lift list is reopened first, with -1 instead of a current row.
    if (liftList_ && liftList_->isOpen())
        ReopenKeepingRecord(*liftList_, -1);
    if (!list_->isOpen()) {
        const bool opened = list_->open();
        // On a first open, row 0 is selected; selectRow ignores it when the list is empty, and the
        // result is that of open.
        selectRow(0);
        return opened;
    }
    const std::optional<int> row = ReopenKeepingRecord(*list_, currentRow());
    if (row)
        selectRow(*row);
    // An empty optional means the record could not be kept, reported as false without moving the
    // selection.
    return row.has_value();
}

bool RecordListPage::MoveToRecord(qint64 key)
{
    // A negative row means no record with that Id; the selection is left unchanged.
    const int row = list_->locate(QStringLiteral("Id"), key);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void RecordListPage::GridDblClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Without a current index this uses row 0, as currentRow falls back to it.
    emit liftRequested(list_->value(row, QStringLiteral("IdMobil")));
}

void RecordListPage::GridSortCol(QTableView* grid, int)
{
    // The column argument is unused; the grid is sorted through SortGridByColumn on this page's
    // list.
    SortGridByColumn(grid, list_);
}
