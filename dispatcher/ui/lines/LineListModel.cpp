/*
 * Shows the rows of a SqlDataSet as a five-column table. Four columns are read straight from the
 * row's fields. The state column is computed from the live line that TModems finds for the row's
 * device name and COM port. A reset of the data set is passed on as a reset of this model, and
 * statesChanged must be called when line states change, because no data signal covers the state
 * column.
 */
#include "LineListModel.h"

#include "LiftGlobal.h"
#include "ReceivingLines.h"
#include "SqlDataSet.h"
#include "TModems.h"

namespace {
const QColor grey(128, 128, 128);

// States 0, 1 and 2 get white, red and orange backgrounds. Any other state gives an invalid
// colour, which data() turns into no background, so the cell is drawn normally.
QColor stateColour(int state)
{
    switch (state) {
    case 0:
        return Qt::white;
    case 1:
        return Qt::red;
    case 2:
        return QColor(255, 128, 0);
    default:
        return {};
    }
}
} // namespace

LineListModel::LineListModel(SqlDataSet& rows, const TModems& lines, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), lines_(lines)
{
    // The data set's reset is mirrored by an empty begin/end pair so that views re-read the row
    // count; no other change of the data set is forwarded.
    connect(&rows_, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int LineListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.rowCount();
}

int LineListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LineListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"COM", "Jméno zařízení", "Název", "Stav",
                                         "Cílový počítač"};
    // A section outside 0 to 4 gives an empty variant instead of indexing past the titles.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

LineListModel::StateCell LineListModel::stateCell(int row) const
{
    // A row with no matching line is greyed with message 1009. A line without an open device is
    // greyed with message 1023. Only an open device gets the state text and its state colour.
    const TModemInfo* line =
        lines_.FindLineOfRow(rows_.value(row, QStringLiteral("DeviceName")).toString(),
                             rows_.value(row, QStringLiteral("ComPort")).toInt());
    if (!line)
        return {GetMsg(1009), grey};
    if (line->hasOpenDevice()) {
        // A full SIM takes no more SMS: said after the state, which it does not change.
        return {GetMsg(1010) + QStringLiteral(", ") + GetMsg(1003) +
                    ReceivingLines::stateText(line->LineState) +
                    (line->SimFull ? QStringLiteral(", SIM plná") : QString()),
                stateColour(line->LineState)};
    }
    return {GetMsg(1023), grey};
}

QVariant LineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The state is computed again on each call, once for the text and once for the background, so
    // it always reflects the line as it is now.
    if (index.column() == ColState) {
        if (role == Qt::DisplayRole)
            return stateCell(index.row()).text;
        if (role == Qt::BackgroundRole) {
            const QColor colour = stateCell(index.row()).background;
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    // The order must match the Column enum; the empty name in the state slot is never looked up,
    // because the state column returns above.
    static const char* const fields[] = {"ComPort", "DeviceName", "ModemName", "", "DstComputer"};
    return rows_.value(index.row(), QLatin1String(fields[index.column()]));
}

void LineListModel::statesChanged()
{
    // Only the state column of every row is signalled; with no rows there is no valid range, so
    // nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, ColState), index(rowCount() - 1, ColState));
}
