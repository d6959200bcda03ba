/*
 * Runs the grid search. FindInGrid decides whether to ask for a value through TFrmFind, or to go
 * on with the remembered model, field, title, value and prefix flag, and then hands a GridSearch
 * to Walk. Walk scans the column in slices, lets non-input events run between them, restarts after
 * a model reset, and returns a row, -1 or -2. FindInGrid then makes the found row current, or puts
 * the previous record back and shows a not-found message. Ask fills the remembered state and
 * Forget clears it after Storno.
 */
#include "GridFinder.h"

#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "GridFields.h"
#include "GridSearch.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "TFrmFind.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QScopeGuard>
#include <QTableView>

#include <utility>

GridFinder::GridFinder(std::function<void(QWidget*)> translate, QWidget* window)
    : QObject(window), translate_(std::move(translate)), window_(window)
{
}

TFrmFind& GridFinder::FrmFind()
{
    // Built on the first call with the window as parent; later searches reuse the same dialog, so
    // its value field still holds the last typed text.
    if (!frmFind_)
        frmFind_ = new TFrmFind(translate_, window_);
    return *frmFind_;
}

void GridFinder::Forget()
{
    // model_ is a QPointer; once it is null, the next FindInGrid sees model != model_ and asks
    // again.
    model_ = nullptr;
    field_.clear();
    title_.clear();
    value_.clear();
}

// Shows the dialog for the grid's selected column; false after "Storno".
bool GridFinder::Ask(QTableView* grid, bool& fromFirst)
{
    QAbstractItemModel* model = grid->model();
    // With no current cell, the first visible column is offered; a negative column means there is
    // nothing to search, and the dialog is not shown.
    const int column =
        grid->currentIndex().isValid() ? grid->currentIndex().column() : FirstVisibleColumn(grid);
    if (column < 0)
        return false;
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    const TFrmFind::Choice choice = FrmFind().Ask(title);
    // Cancelling drops the remembered search, so a following F3 opens the dialog instead of
    // repeating an old search.
    if (choice == TFrmFind::Cancel) {
        Forget();
        return false;
    }
    model_ = model;
    field_ = GridFieldName(model, column);
    title_ = title;
    value_ = FrmFind().value();
    beginning_ = FrmFind().beginning();
    // The button pressed overrides the caller's fromFirst: "Hledat další" in a dialog opened by
    // Ctrl+F starts after the current row.
    fromFirst = choice == TFrmFind::FindFirst;
    return true;
}

void GridFinder::FindInGrid(QTableView* grid, bool fromFirst)
{
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    // The same dataset goes on with its remembered field, unless that field is gone.
    if ((fromFirst || model != model_ || GridFieldColumn(model, field_) < 0) &&
        !Ask(grid, fromFirst))
        return;
    // The column is looked up again by field name, because on a further search it comes from the
    // remembered field and not from the current cell.
    const int column = GridFieldColumn(model, field_);
    if (column < 0)
        return;
    // The record, not the row number: the list may refresh during a long walk (a new call
    // arrives on the calls grid) and move the record; a re-read list forgets it.
    const QPersistentModelIndex remembered(grid->currentIndex());
    const int rememberedRow = remembered.isValid() ? remembered.row() : -1;
    // The found row is selected in the column the user was on, not the searched one; this falls
    // back to the searched column when there is no current cell.
    const int rememberedColumn = remembered.isValid() ? remembered.column() : column;
    // A list with rows always has a current one, its first row when nothing is selected.
    const int startRow = fromFirst ? 0 : std::max(rememberedRow, 0) + 1;

    // The lambda takes its own copy of the field name rather than reading field_ during the walk.
    const QString field = field_;
    GridSearch search(value_, beginning_,
                      [field](const QVariant& value) { return DbFieldText(field, value); });
    const int found = Walk(grid, column, startRow, search);
    // -2: the grid or its model went away during the walk, so there is nothing to select and
    // nothing to report.
    if (found == -2)
        return;
    if (found >= 0) {
        const QModelIndex index = model->index(found, rememberedColumn);
        grid->setCurrentIndex(index);
        grid->scrollTo(index);
        return;
    }
    // The persistent index has followed the record to its row after any refresh; after a reset it
    // is invalid and the selection stays as it is.
    if (remembered.isValid())
        grid->setCurrentIndex(model->index(remembered.row(), rememberedColumn));
    // The message is text 1038, then the column title and value on a new line, e.g. "(Ulice:
    // Nová)".
    ShowMessageBox(window_, QMessageBox::Information,
                   GetMsg(1038) + QLatin1Char('\n') + QLatin1Char('(') + title_ +
                       QStringLiteral(": ") + value_ + QLatin1Char(')'));
}

int GridFinder::Walk(QTableView* grid, int column, int startRow, GridSearch& search)
{
    QAbstractItemModel* model = grid->model();
    // processEvents may delete the grid; the guard detects that, turns it into -2, and keeps the
    // clean-up from touching a dead widget.
    const QPointer<QTableView> guard(grid);
    bool reread = false;
    bool busy = false;
    // Any modelReset delivered during processEvents sets the flag, which is checked after each
    // slice.
    const QMetaObject::Connection resetWatch =
        connect(model, &QAbstractItemModel::modelReset, this, [&reread] { reread = true; });
    // Runs on every return: it removes the reset watch, restores the cursor only if this walk set
    // it, and enables painting again if the grid still exists.
    auto cleanUp = qScopeGuard([&] {
        disconnect(resetWatch);
        if (busy)
            QApplication::restoreOverrideCursor();
        if (guard)
            guard->setUpdatesEnabled(true);
    });
    // Counts only the stretches without event processing: each slice, measured from the previous
    // restart.
    longestHoldMs_ = 0;
    QElapsedTimer held;
    held.start();
    // The grid is not repainted while events run between slices; the clean-up turns painting back
    // on.
    grid->setUpdatesEnabled(false);
    int row = startRow;
    for (;;) {
        const int found = search.findFrom(*model, column, row, SliceRows);
        longestHoldMs_ = std::max(longestHoldMs_, held.elapsed());
        // A hit, or a negative nextRow meaning the walk has reached its end, returns found, which
        // is -1 when nothing matched.
        if (found >= 0 || search.nextRow() < 0)
            return found;
        row = search.nextRow();
        // A long walk shows the busy cursor.
        if (!std::exchange(busy, true))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        // User input stays queued, so a key such as F3 cannot start a nested search in the middle
        // of a walk.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        held.restart();
        // A grid that now shows another model is treated like a deleted one.
        if (!guard || guard->model() != model)
            return -2;
        // After a reset, the rows already walked no longer mean anything, so the walk starts again
        // at startRow.
        if (std::exchange(reread, false))
            row = startRow;
    }
}
