/*
 * Presents an SqlDataSet as a table whose one edited row shows, and takes, values from a
 * MasterRowEditor. When a new row is added, an extra row appears at grid row 0 and every dataset
 * row moves down by one (offset). Resets, inserts and header changes of the source are forwarded
 * with that shift, and other reads go straight to the source. Only cells of the edited row whose
 * field is in editableFields are editable. WatchGrid turns a delegate's submit and leaving the
 * edited row into postRequested, and the owner decides what a post means.
 */
#include "GridEditModel.h"

#include "DayNumber.h"
#include "DbGridDelegate.h"
#include "MasterRowEditor.h"
#include "SqlDataSet.h"

#include <QAbstractItemDelegate>
#include <QItemSelectionModel>
#include <QSqlRecord>
#include <QTableView>

GridEditModel::GridEditModel(SqlDataSet* source, MasterRowEditor* editor,
                             QStringList editableFields, QObject* parent)
    : QAbstractTableModel(parent), source_(source), editor_(editor),
      editableFields_(std::move(editableFields))
{
    // Forwarding both halves of a reset keeps views in step when the dataset is re-read or
    // reopened.
    connect(source_, &QAbstractItemModel::modelAboutToBeReset, this,
            &GridEditModel::beginResetModel);
    connect(source_, &QAbstractItemModel::modelReset, this, &GridEditModel::endResetModel);
    connect(source_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Inserted source rows are shifted by the offset. Example: while a new row is
                // shown, source rows 5 to 9 arrive as grid rows 6 to 10.
                beginInsertRows({}, first + offset(), last + offset());
            });
    connect(source_, &QAbstractItemModel::rowsInserted, this, &GridEditModel::endInsertRows);
    connect(source_, &QAbstractItemModel::headerDataChanged, this,
            &GridEditModel::headerDataChanged);
}

int GridEditModel::offset() const
{
    // Only an added row shifts the grid; editing an existing row leaves the rows in place.
    return editing_ && editedSourceRow_ < 0 ? 1 : 0;
}

int GridEditModel::gridRow(int sourceRow) const
{
    // Source row -1 maps to grid row 0 when an added row exists, otherwise to -1. Example: editing
    // source row 3 gives grid row 3, while during an insert source row 3 is grid row 4.
    return sourceRow < 0 ? (offset() ? 0 : -1) : sourceRow + offset();
}

int GridEditModel::sourceRow(int gridRow) const
{
    return gridRow - offset();
}

void GridEditModel::BeginEditing(int sourceRow)
{
    if (sourceRow < 0) {
        // The state changes inside the insert bracket, so rowCount grows by one exactly between
        // begin and end, as views expect.
        beginInsertRows({}, 0, 0);
        editing_ = true;
        editedSourceRow_ = -1;
        endInsertRows();
        return;
    }
    editing_ = true;
    editedSourceRow_ = sourceRow;
    // An existing row only needs repainting, so it shows the editor's values instead of the stored
    // ones.
    emit dataChanged(index(gridRow(sourceRow), 0), index(gridRow(sourceRow), columnCount() - 1));
}

void GridEditModel::EndEditing()
{
    if (!editing_)
        return;
    if (editedSourceRow_ < 0) {
        beginRemoveRows({}, 0, 0);
        editing_ = false;
        endRemoveRows();
        return;
    }
    // The grid row is computed before the state is cleared, because gridRow depends on that state.
    const int row = gridRow(editedSourceRow_);
    editing_ = false;
    editedSourceRow_ = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int GridEditModel::editedRow() const
{
    return editing_ ? gridRow(editedSourceRow_) : -1;
}

QString GridEditModel::fieldName(int column) const
{
    // Grid columns are the source's columns one for one, so a column number names a source field.
    return source_->record().fieldName(column);
}

int GridEditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->rowCount() + offset();
}

int GridEditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->columnCount();
}

QVariant GridEditModel::data(const QModelIndex& index, int role) const
{
    // Only display and edit roles are served; other roles get nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QString field = fieldName(index.column());
    // editedRow is -1 while browsing, so no valid index matches and every row reads from the
    // dataset.
    const QVariant value = index.row() == editedRow()
                               ? editor_->value(field)
                               : source_->record(sourceRow(index.row())).value(index.column());
    // The edit role returns the same formatted text, so an editor opens on what the cell shows.
    return DbFieldText(field, value);
}

bool GridEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString field = fieldName(index.column());
    QVariant stored = value;
    // Time fields: an empty text clears the value, and a text that does not parse as d.M.yyyy (a
    // month 13, say) is refused with the editor unchanged.
    if (IsTimeField(field)) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            stored = QVariant();
        } else {
            // Dates are typed as they are shown; anything else keeps the old value.
            const QDate date = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
            if (!date.isValid())
                return false;
            // The date is stored as the day number of its midnight.
            stored = DayNumber::fromDateTime(QDateTime(date, QTime(0, 0)));
        }
    }
    editor_->setValue(field, stored);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridEditModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Field names compare case-insensitively; every other row and field stays read-only.
    if (index.isValid() && index.row() == editedRow() &&
        editableFields_.contains(fieldName(index.column()), Qt::CaseInsensitive))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant GridEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row numbers come from the base class; column titles are the source's, so titles set on the
    // dataset show here.
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    return source_->headerData(section, orientation, role);
}

bool GridEditModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role)
{
    // Titles set through the grid land on the dataset, where its own views read them.
    return source_->setHeaderData(section, orientation, value, role);
}

bool GridEditModel::canFetchMore(const QModelIndex& parent) const
{
    // Lazy fetching passes through to the source; the forwarded rowsInserted then shows the
    // fetched rows.
    return !parent.isValid() && source_->canFetchMore({});
}

void GridEditModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        source_->fetchMore({});
}

void GridEditModel::WatchGrid(QTableView* grid)
{
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // SubmitModelCache is the hint a delegate gives when a cell is confirmed with
                // Enter; other closes (Escape, tabbing) post nothing.
                if (editing_ && hint == QAbstractItemDelegate::SubmitModelCache)
                    emit postRequested();
            });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Moving the current cell off the edited row counts as a post; moves within that
                // row do not.
                if (editing_ && previous.isValid() && previous.row() == editedRow() &&
                    current.row() != editedRow())
                    emit postRequested();
            });
}
