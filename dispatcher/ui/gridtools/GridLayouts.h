#pragma once

#include "GridLayoutColumn.h"
#include "GridLayoutFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>

class EventLog;
class QTableView;
class QWidget;

// Saved grid layouts: "Uložit vzhled tabulky" writes a grid's columns (order, titles, widths,
// visibility) to "<grid name>.cols" in the data folder; at start the saved layouts are read and
// each is put on its grid once the grid's query has its columns (after the grid's own first
// layout). A file that cannot be used is left alone, with an event saying why.
class GridLayouts : public QObject
{
    Q_OBJECT

public:
    GridLayouts(QWidget* window, EventLog& eventLog);

    // The grids of these names that the window has; a grid without a file keeps its columns.
    void LoadLayouts(const QStringList& gridNames);
    // True when the layout was written; a failure is an event and a message box.
    bool SaveLayout(QTableView* grid);

    static QString layoutPath(const QString& gridName);
    static QList<GridLayoutColumn> Capture(const QTableView* grid);
    static void Apply(QTableView* grid, const QList<GridLayoutColumn>& columns);

    // The event text for a file that was not used.
    static QString refusalText(const QString& path, const GridLayoutFile::ReadResult& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QTableView* grid);
    void applyPending(QTableView* grid);

    QWidget* window_;
    EventLog& eventLog_;
    QHash<QTableView*, QPointer<QTableView>> pending_;
};
