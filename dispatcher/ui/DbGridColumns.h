#pragma once

#include <QList>
#include <QStringList>

class QTableView;

// Shows only the given model columns of a grid over a query dataset, in that order and with
// those titles, and hides the others. Titles are the design texts that translation starts from.
void ShowDbGridColumns(QTableView* grid, const QList<int>& columns, const QStringList& titles);

// The first visible column in the order the grid shows them, -1 when none.
int FirstVisibleColumn(const QTableView* grid);
