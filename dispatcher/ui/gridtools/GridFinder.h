#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class GridSearch;
class QAbstractItemModel;
class QTableView;
class QWidget;
class TFrmFind;

// The search in grids (FindInGrid): the first search asks for the value with TFrmFind, a
// further search on the same dataset goes on with the remembered value, dataset and field from
// the row after the current one.
class GridFinder : public QObject
{
    Q_OBJECT

public:
    GridFinder(std::function<void(QWidget*)> translate, QWidget* window);

    // fromFirst: Ctrl+F / "Najít (Ctrl-F)"; otherwise F3 / "Najít další (F3)".
    void FindInGrid(QTableView* grid, bool fromFirst);

    TFrmFind& FrmFind(); // created at its first use

    // The walk of one search from startRow in that column of the grid's model: the row found,
    // -1 when none, -2 when the grid or its list went away meanwhile. A long list is walked in
    // slices of SliceRows rows; between them the window goes on (painting, timers, lines and
    // synchronisation, never the user's input), so an emergency call is never held up by a
    // search. A list re-read meanwhile is walked again from startRow.
    int Walk(QTableView* grid, int column, int startRow, GridSearch& search);
    static constexpr int SliceRows = 2000;
    // The longest time the last walk held the window without its events running.
    qint64 longestHoldMs() const { return longestHoldMs_; }

    // What is remembered (for a further search); no model after "Storno".
    QAbstractItemModel* searchedModel() const { return model_; }
    QString searchedField() const { return field_; }

private:
    bool Ask(QTableView* grid, bool& fromFirst);
    void Forget();

    std::function<void(QWidget*)> translate_;
    QWidget* window_;
    TFrmFind* frmFind_ = nullptr;
    QPointer<QAbstractItemModel> model_;
    QString field_;
    QString title_;
    QString value_;
    bool beginning_ = false;
    qint64 longestHoldMs_ = 0;
};
