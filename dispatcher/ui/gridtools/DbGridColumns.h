#pragma once

#include <QList>
#include <QStringList>

class QTableView;
class SqlDataSet;

// Shows only the given model columns of a grid over a query dataset, in that order and with
// those titles, and hides the others. Titles are the design texts that translation starts from.
void ShowDbGridColumns(QTableView* grid, const QList<int>& columns, const QStringList& titles);

// The first visible column in the order the grid shows them, -1 when none.
// A grid laid out while its list was empty: the first rows read widen its columns to their
// texts once (up to a sensible width). Nothing after that, nor for a grid whose layout was saved.
void FitDbGridColumnsToRows(QTableView* grid);
// The grid's widths are the user's (a saved layout): rows never widen them.
void KeepDbGridColumnWidths(QTableView* grid);

int FirstVisibleColumn(const QTableView* grid);

// The grid's current row of its dataset; without a current cell the first row of an open,
// non-empty list, else -1.
int GridCurrentRow(const QTableView* grid, const SqlDataSet& list);

// Makes a row of the list current and scrolls to it, staying in the current column when the
// grid has one and keepColumn is set; a row outside the list clears the current cell.
void GridSelectRow(QTableView* grid, SqlDataSet& list, int row, bool keepColumn);
