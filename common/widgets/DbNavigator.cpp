/*
 * Four buttons move a table view's current cell to the first, prior, next or last row; every step
 * goes through moveTo, which fetches rows past those loaded, clamps the row and keeps the current
 * column.
 */
#include "DbNavigator.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <limits>

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const struct
    {
        const char* text;
        void (DbNavigator::*step)();
    } buttons[] = {{"|◀", &DbNavigator::first},
                   {"◀", &DbNavigator::prior},
                   {"▶", &DbNavigator::next},
                   {"▶|", &DbNavigator::last}};
    for (const auto& button : buttons) {
        auto* tool = new QToolButton(this);
        tool->setText(QString::fromUtf8(button.text));
        tool->setAutoRaise(false);
        connect(tool, &QToolButton::clicked, this, button.step);
        layout->addWidget(tool);
    }
    layout->addStretch(1);
}

void DbNavigator::moveTo(int row)
{
    if (!grid_ || !grid_->model())
        return;
    QAbstractItemModel* model = grid_->model();
    // Fetching runs only for a row beyond those loaded and goes on until the model reports nothing
    // more, so last reaches the true end.
    if (row >= model->rowCount()) {
        while (model->canFetchMore({}))
            model->fetchMore({});
    }
    // Prior from row 0 asks for -1 and stays at 0; with no current cell, row() is -1, so next
    // lands on row 0.
    row = std::clamp(row, 0, model->rowCount() - 1);
    if (row < 0)
        return;
    int column = grid_->currentIndex().column();
    // Without a current cell the row is entered at the first column shown.
    for (int visual = 0; column < 0 && visual < grid_->horizontalHeader()->count(); ++visual) {
        const int logical = grid_->horizontalHeader()->logicalIndex(visual);
        if (!grid_->isColumnHidden(logical))
            column = logical;
    }
    const QModelIndex index = model->index(row, std::max(column, 0));
    grid_->setCurrentIndex(index);
    grid_->scrollTo(index);
}

void DbNavigator::first()
{
    moveTo(0);
}

void DbNavigator::prior()
{
    if (grid_)
        moveTo(grid_->currentIndex().row() - 1);
}

void DbNavigator::next()
{
    if (grid_)
        moveTo(grid_->currentIndex().row() + 1);
}

// INT_MAX always exceeds the loaded rows, so last fetches everything first.
void DbNavigator::last()
{
    moveTo(std::numeric_limits<int>::max());
}
