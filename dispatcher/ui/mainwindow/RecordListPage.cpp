#include "RecordListPage.h"

#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "MasterRowEditor.h"
#include "MessageBoxes.h"
#include "NoteCellDelegate.h"
#include "ReopenKeepingRecord.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

namespace {

const QString noteField = QStringLiteral("Poznamka");
constexpr int noteLength = 255;

} // namespace

RecordListPage::RecordListPage(QTableView* grid, SqlDataSet* list, SqlDataSet* liftList,
                               QList<Column> columns, QObject* parent)
    : QObject(parent), grid_(grid), list_(list), liftList_(liftList), columns_(std::move(columns))
{
    if (grid_->model() != list_)
        grid_->setModel(list_);
    SortButtonHeader* header = InstallSortButtonHeader(grid_);
    grid_->setItemDelegate(new DbGridDelegate(grid_));
    // Connected first: the columns are laid out wide enough for their titles with the buttons.
    connect(header, &SortButtonHeader::OnSortCol, this, &RecordListPage::GridSortCol);
    layOutColumns();
    connect(list_, &SqlDataSet::opened, this, &RecordListPage::layOutColumns);
    connect(grid_, &QTableView::doubleClicked, this, &RecordListPage::GridDblClick);
}

RecordListPage::~RecordListPage() = default;

void RecordListPage::EnableNoteEditing(TDmMain& dataModule, const QString& table)
{
    dataModule_ = &dataModule;
    noteEditor_ = std::make_unique<MasterRowEditor>(dataModule, table, QStringLiteral("Id"),
                                                    QStringList{noteField});
    noteDelegate_ = new NoteCellDelegate(
        noteLength,
        [this](int row) { return list_->value(row, QStringLiteral("Id")).toLongLong(); }, grid_);
    // A double click stays the jump to the lift; typing, F2 or a click on the current cell
    // opens the note.
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    list_->setCellWriter({noteField}, [this](int row, const QString&, const QVariant& value) {
        return writeNote(row, value.toString());
    });
    const int column = list_->fieldIndex(noteField);
    if (column >= 0)
        grid_->setItemDelegateForColumn(column, noteDelegate_);
    connect(noteDelegate_, &QAbstractItemDelegate::closeEditor, this, [this] {
        if (!refreshWaiting_)
            return;
        refreshWaiting_ = false;
        // After the grid has finished with the cell.
        QTimer::singleShot(0, this, [this] { Refresh(); });
    });
}

bool RecordListPage::writeNote(int row, const QString& note)
{
    const QSqlRecord record = list_->record(row);
    const QString text = note.left(noteLength);
    if (record.isEmpty() || record.value(noteField).toString() == text)
        return false;
    const std::pair<qint64, QString> attempt{record.value(QStringLiteral("Id")).toLongLong(), text};
    if (attempt == refusedNote_) {
        // The same text once more (the reopened cell losing the focus, or Enter again): the
        // database has said no to it already. It waits for the next opening of the cell.
        noteDelegate_->keepRefusedText(attempt.first, text);
        return false;
    }
    noteEditor_->BeginEdit(record);
    noteEditor_->setValue(noteField, text);
    try {
        noteEditor_->Post();
    } catch (const std::exception& error) {
        noteEditor_->Cancel();
        refusedNote_ = attempt;
        // After the grid has closed the cell: the message, then the cell again as typed.
        const QString message = QString::fromUtf8(error.what());
        QTimer::singleShot(0, this, [this, key = attempt.first, text, message] {
            ShowMessageBox(grid_, QMessageBox::Critical, message);
            noteDelegate_->keepRefusedText(key, text);
            // The record's row now, should the list have been read again meanwhile.
            const int row = list_->locate(QStringLiteral("Id"), key);
            if (row < 0)
                return;
            const QModelIndex cell = list_->index(row, list_->fieldIndex(noteField));
            grid_->setCurrentIndex(cell);
            grid_->edit(cell);
        });
        return false;
    }
    refusedNote_ = {};
    const qint64 key = noteEditor_->postedKey();
    // The rows are read again once the grid has closed the cell; the other workstations are
    // told as of any changed record.
    QTimer::singleShot(0, this, [this] { Refresh(); });
    dataModule_->SendRefreshRequest(list_->objectName(), noteEditor_->table(), false, key);
    return true;
}

void RecordListPage::layOutColumns()
{
    if (columnsLaidOut_ || list_->record().isEmpty())
        return;
    if (noteDelegate_)
        grid_->setItemDelegateForColumn(list_->fieldIndex(noteField), noteDelegate_);
    QList<int> fields;
    QStringList titles;
    for (const Column& column : columns_) {
        fields << list_->fieldIndex(column.field);
        titles << column.title;
    }
    ShowDbGridColumns(grid_, fields, titles);
    columnsLaidOut_ = true;
}

void RecordListPage::selectRow(int row, int column)
{
    if (row < 0 || row >= list_->rowCount())
        return;
    if (column < 0)
        column = grid_->currentIndex().isValid() ? grid_->currentIndex().column()
                                                 : FirstVisibleColumn(grid_);
    const QModelIndex index = list_->index(row, std::max(column, 0));
    grid_->setCurrentIndex(index);
    grid_->scrollTo(index);
}

bool RecordListPage::Refresh()
{
    // A reload would close the cell and drop a note being typed: the list is read once the
    // cell has closed, and the caller is told that it was not read now.
    if (noteDelegate_ && noteDelegate_->isEditing()) {
        refreshWaiting_ = true;
        return false;
    }
    if (liftList_ && liftList_->isOpen())
        ReopenKeepingRecord(*liftList_, -1);
    if (!list_->isOpen()) {
        const bool opened = list_->open();
        selectRow(0);
        return opened;
    }
    // The reload forgets the current cell: the same column is current again afterwards.
    const int column = grid_->currentIndex().column();
    const std::optional<int> row = ReopenKeepingRecord(*list_, GridCurrentRow(grid_, *list_));
    if (row)
        selectRow(*row, column);
    FitDbGridColumnsToRows(grid_);
    return row.has_value();
}

bool RecordListPage::MoveToRecord(qint64 key)
{
    const int row = list_->locate(QStringLiteral("Id"), key);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void RecordListPage::GridDblClick()
{
    const int row = GridCurrentRow(grid_, *list_);
    if (row < 0)
        return;
    emit liftRequested(list_->value(row, QStringLiteral("IdMobil")));
}

void RecordListPage::GridSortCol(QTableView* grid, int)
{
    SortGridByColumn(grid, list_);
}
