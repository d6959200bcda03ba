#pragma once

#include <QWidget>

class QTableView;
class QToolButton;

// The navigator above a data grid: first, prior, next and last row of the grid's dataset.
class DbNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit DbNavigator(QWidget* parent = nullptr);

    void setGrid(QTableView* grid) { grid_ = grid; }

    void first();
    void prior();
    void next();
    void last();

private:
    void moveTo(int row);

    QTableView* grid_ = nullptr;
};
