#pragma once

#include <QHeaderView>

class QTableView;

// Column titles of a data grid with a small two-half sort button at the right of each title:
// the upper half asks for ascending, the lower half for descending order. The header keeps the
// grid's SortState: -2 when no sort is chosen, column * 2 for ascending, column * 2 + 1 for
// descending (column = the model's column). A press and release on the same half stores the new
// state and emits OnSortCol; the buttons are drawn and react only while they are enabled and
// something is connected to OnSortCol.
class SortButtonHeader : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int noSort = -2;

    explicit SortButtonHeader(QWidget* parent = nullptr);

    int SortState() const { return sortState_; }
    void setSortState(int state);

    bool sortButtonsEnabled() const { return buttonsEnabled_; }
    void setSortButtonsEnabled(bool enabled);
    bool sortButtonsShown() const;

    // The button of a column in viewport coordinates; the upper half is ascending.
    QRect sortButtonRect(int logicalIndex) const;

signals:
    // grid: the table view the header belongs to (null when it has none); iColBtn: the new state.
    void OnSortCol(QTableView* grid, int iColBtn);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The sort state that a point on a button stands for, -1 off the buttons.
    int buttonStateAt(const QPoint& position) const;
    void paintButton(QPainter* painter, const QRect& button, int logicalIndex) const;

    int sortState_ = noSort;
    int pressedState_ = -1;
    bool buttonsEnabled_ = true;
};

// Replaces the grid's column titles by a SortButtonHeader, keeping the title settings of the old
// header; returns the header already installed when there is one.
SortButtonHeader* InstallSortButtonHeader(QTableView* grid);
