#pragma once

#include <QWidget>

class QTableView;
class QToolButton;

// The navigator of a data grid: first, prior, next and last row of the grid's dataset. (The
// translation editor has a navigator of its own, with post and cancel.)
class DbGridNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit DbGridNavigator(QWidget* parent = nullptr);

    void setGrid(QTableView* grid) { grid_ = grid; }

    void first();
    void prior();
    void next();
    void last();

private:
    void moveTo(int row);

    QTableView* grid_ = nullptr;
};
