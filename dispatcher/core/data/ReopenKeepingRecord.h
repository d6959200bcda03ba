#pragma once

#include <optional>

class SqlDataSet;

// Re-runs an open dataset's statement and finds the record that was current again by its first
// field (a key above 0). The statement runs without closing the model first, so a grid keeps its
// column titles, widths and hidden columns. Returns the row to make current: the remembered
// record's, else the first row; -1 when the dataset is closed or empty. None when the statement
// failed: the rows shown before stay, and the dataset's lastErrorText() says why.
std::optional<int> ReopenKeepingRecord(SqlDataSet& dataSet, int currentRow);
