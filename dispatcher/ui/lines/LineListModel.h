#pragma once

#include <QAbstractTableModel>
#include <QColor>

class SqlDataSet;
class TModems;

// The line list of the hardware page: "COM", "Jméno zařízení", "Název", the live state of the
// line ("Stav") and "Cílový počítač", over the rows of AQbeModem.
class LineListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColComPort, ColDeviceName, ColModemName, ColState, ColDstComputer, ColumnCount };

    LineListModel(SqlDataSet& rows, const TModems& lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Text and colour of the state column for a row, as DbGridModemyDrawColumnCell draws it.
    struct StateCell
    {
        QString text;
        QColor background; // invalid: drawn normally
    };
    StateCell stateCell(int row) const;

    void statesChanged(); // repaint the state column

private:
    SqlDataSet& rows_;
    const TModems& lines_;
};
