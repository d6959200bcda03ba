/*
 * Helpers shared by the master-data pages while a row is edited: the panel colour for edit and
 * browse state, the cancel question, the message for a failed post, and pushing an open grid
 * cell's text into its model.
 */
#include "EditPanels.h"

#include "LiftGlobal.h"
#include "MessageBoxes.h"

#include <QAbstractItemDelegate>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QWidget>

void ShowEditColour(QWidget* panel, bool editing)
{
    QPalette palette = panel->palette();
    // Browse state takes the style's standard Button colour, not the colour the panel had before.
    palette.setColor(QPalette::Window,
                     editing ? QColor(Qt::green)
                             : panel->style()->standardPalette().color(QPalette::Button));
    panel->setPalette(palette);
    // Without auto-fill the panel would not paint its Window colour, and the change would not
    // show.
    panel->setAutoFillBackground(true);
}

bool CancelEditConfirm(QWidget* parent)
{
    return ShowMessageBox(parent, QMessageBox::Question, GetMsg(1008),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ReportRefusedPost(QWidget* parent, const std::exception& error)
{
    ShowMessageBox(parent, QMessageBox::Critical, QString::fromUtf8(error.what()));
}

void CommitOpenCell(QTableView* grid)
{
    const QModelIndex current = grid->currentIndex();
    // Only an editor open on the current cell is committed; with none, nothing happens.
    QWidget* editor = current.isValid() ? grid->indexWidget(current) : nullptr;
    if (!editor)
        return;
    // The delegate writes the editor's text through the model's setData, as leaving the cell
    // would.
    grid->itemDelegate()->setModelData(editor, grid->model(), current);
    // closeEditor is a protected slot of the view; it releases the editor without submitting.
    QMetaObject::invokeMethod(
        grid, "closeEditor", Q_ARG(QWidget*, editor),
        Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}
