#pragma once

#include <exception>

class QWidget;

// What the master-data views share while a row is being edited.

// The detail panel turns lime while its row is edited and back to the button face after.
void ShowEditColour(QWidget* panel, bool editing);

// CancelEditConfirm: "Zrušit provedené změny?" with Yes and No; true on Yes.
bool CancelEditConfirm(QWidget* parent);

// A post the database refused: its own text, the row stays in editing.
void ReportRefusedPost(QWidget* parent, const std::exception& error);

class QTableView;

// The text of a grid cell still open goes into the row and the cell closes, without the grid's
// own post: "Zapsat" posts what was typed.
void CommitOpenCell(QTableView* grid);
