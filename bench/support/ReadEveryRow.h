#pragma once

#include <QSqlDatabase>
#include <QString>

// Runs a statement and reads every value of every row, as a report or a grid walking the whole
// result does; the rows read, -1 when the statement failed.
qint64 ReadEveryRow(QSqlDatabase db, const QString& statement);
