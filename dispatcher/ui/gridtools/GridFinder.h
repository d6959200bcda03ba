#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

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
};
