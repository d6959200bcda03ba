#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

// True for the fields shown as a date or a time rather than as their day number.
bool IsTimeField(const QString& fieldName);

// A field's value as grids and detail edits show it (time columns formatted, others as text).
QString DbFieldText(const QString& fieldName, const QVariant& value);

// Cells of a data grid over a query dataset: time columns (CasPrijmu, CasVyrizeni, CasSMS,
// Ukonceno and the users' times) shown as "dd.mm.yyyy hh:nn:ss" and DatumMontaze as "dd.mm.yyyy"
// instead of their day numbers, and, when a row colour is given, every cell of a row on that solid
// colour before the usual drawing (which still marks the selected row).
class DbGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // An invalid colour keeps the grid's own background for that row.
    using RowColour = std::function<QColor(int row)>;

    // Marks a row when not empty: the row bold, a warning icon before the time of receipt.
    using RowMark = std::function<QString(int row)>;

    explicit DbGridDelegate(QObject* parent, RowColour rowColour = {});
    void setRowMark(RowMark rowMark) { rowMark_ = std::move(rowMark); }

    // A cut text is read whole in its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    RowColour rowColour_;
    RowMark rowMark_;
};
