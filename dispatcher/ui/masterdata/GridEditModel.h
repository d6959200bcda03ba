#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class MasterRowEditor;
class QTableView;
class SqlDataSet;

// A grid over a dataset whose rows are edited in the grid itself (inspections, object and
// service types). The row being edited shows, and takes, the editor's values; a row being added
// is shown first, above the dataset's rows. The grid's own post of a row (Enter in a cell, or
// moving to another row) arrives as postRequested: what it does is the view's rule.
class GridEditModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    GridEditModel(SqlDataSet* source, MasterRowEditor* editor, QStringList editableFields,
                  QObject* parent = nullptr);

    SqlDataSet* source() const { return source_; }
    // The grid row of a dataset row and back (-1 for the new row).
    int gridRow(int sourceRow) const;
    int sourceRow(int gridRow) const;
    // The editor began (sourceRow: the row changed, -1 a new one) or ended.
    void BeginEditing(int sourceRow);
    void EndEditing();
    int editedRow() const; // grid row being edited, -1 when browsing

    QString fieldName(int column) const;
    // The grid whose Enter and row moves count as its own post of the edited row.
    void WatchGrid(QTableView* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void postRequested();

private:
    int offset() const;

    SqlDataSet* source_;
    MasterRowEditor* editor_;
    QStringList editableFields_;
    int editedSourceRow_ = -1;
    bool editing_ = false;
};
