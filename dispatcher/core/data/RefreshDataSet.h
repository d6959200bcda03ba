#pragma once

class SqlDataSet;

// Reloads a dataset and keeps the same record current, found again by its first field.
// currentRow is the row the view shows (-1: none); editing tells that the row is being edited or
// inserted, when nothing is reloaded. A closed dataset opens only with openIfClosed. Returns the
// row to make current afterwards: the remembered record's row, else the first row, -1 when the
// dataset is closed or empty.
int RefreshDataSet(SqlDataSet& dataSet, int currentRow, bool openIfClosed, bool editing = false);
