/*
 * Four buttons move a table view's current cell to the first, prior, next or last row. Every step
 * goes through moveTo, which fetches rows past those loaded, clamps the row and keeps the current
 * column.
 */
#include "DbGridNavigator.h"

#include "SqlDataSet.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <limits>

DbGridNavigator::DbGridNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const struct
    {
        const char* text;
        void (DbGridNavigator::*step)();
    } buttons[] = {{"|◀", &DbGridNavigator::first},
                   {"◀", &DbGridNavigator::prior},
                   {"▶", &DbGridNavigator::next},
                   {"▶|", &DbGridNavigator::last}};
    for (const auto& button : buttons) {
        auto* tool = new QToolButton(this);
        tool->setText(QString::fromUtf8(button.text));
        tool->setAutoRaise(false);
        connect(tool, &QToolButton::clicked, this, button.step);
        layout->addWidget(tool);
    }
    layout->addStretch(1);
}

void DbGridNavigator::moveTo(int row)
{
    if (!grid_ || !grid_->model())
        return;
    QAbstractItemModel* model = grid_->model();
    // Fetching runs only for a row beyond those loaded; a SqlDataSet is told to fetch all, then
    // any model fetches until it reports nothing more.
    if (row >= model->rowCount()) {
        // A dataset read in windows gets to its end in a few reads and keeps only the last rows.
        if (auto* dataSet = qobject_cast<SqlDataSet*>(model))
            dataSet->fetchAll();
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

void DbGridNavigator::first()
{
    moveTo(0);
}

void DbGridNavigator::prior()
{
    if (grid_)
        moveTo(grid_->currentIndex().row() - 1);
}

void DbGridNavigator::next()
{
    if (grid_)
        moveTo(grid_->currentIndex().row() + 1);
}

// INT_MAX always exceeds the loaded rows, so last fetches everything before clamping to the final
// row.
void DbGridNavigator::last()
{
    moveTo(std::numeric_limits<int>::max());
}
