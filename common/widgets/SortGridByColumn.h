#pragma once

class QTableView;
class SqlDataSet;

// Re-sorts a grid's dataset by the grid's SortState (kept by its SortButtonHeader): rewrites the
// statement's ORDER BY (see SortStatementText; table fields come from the dataset's connection),
// re-opens the dataset with the same parameter values and puts the grid back on the row that
// was current before, found by its first field's value, in the same column (on the first row
// when that row is gone). Column titles, widths and hidden columns survive the re-open.
//
// Returns true when the dataset was re-opened. A grid without a SortButtonHeader, or a sort
// column the dataset does not have, changes nothing. With the connection closed the dataset is
// closed and keeps its old statement; a statement that fails to open leaves the dataset closed
// with lastErrorText().
bool SortGridByColumn(QTableView* grid, SqlDataSet* dataSet);
