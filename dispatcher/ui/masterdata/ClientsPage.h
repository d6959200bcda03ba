#pragma once

#include "DataFieldPanel.h"
#include "MasterRowEditor.h"

#include <QVariant>
#include <QWidget>

#include <memory>

class DbGridNavigator;
class QTableView;
class SqlDataSet;
class TDmMain;

namespace Ui {
class ClientsPage;
}

// The page "Klienti": the current clients (DBGridKlienti over AQbeKlient) with the detail panel
// PnlKlient and the selected client's current lifts (DbGridKlientMobily). A double click on one
// of those lifts asks for it on the lifts page (liftRequested).
class ClientsPage : public QWidget
{
    Q_OBJECT

public:
    ClientsPage(TDmMain& dataModule, QWidget* parent = nullptr);
    ~ClientsPage() override;

    Ui::ClientsPage* ui() const { return ui_.get(); }
    MasterRowEditor& editor() { return client_; }

    // The page is shown: the clients are read again (opened when closed), then their lifts.
    void Refresh();
    void RefreshClientLifts();
    bool MoveToClient(const QVariant& idKlient);
    int currentRow() const;
    QVariant currentId() const;

    // Handlers, public so that a test drives them as the window does.
    void BtnKlientAddClick();
    void BtnKlientEditClick();
    void BtnKlientPostClick();
    void BtnKlientCancelEditClick();
    void KlientBeginEdit();
    void KlientEndEdit();
    void DbGridKlientMobilyDblClick();
    void DBGridKlientiSortCol(QTableView* grid, int iColBtn);

signals:
    void liftRequested(const QVariant& idMobil);

private:
    void initConnections();
    void layOutColumns();
    void KlientAfterScroll();
    void showClient(int row);
    void selectRow(int row);

    std::unique_ptr<Ui::ClientsPage> ui_;
    TDmMain& dm_;
    SqlDataSet* clients_;
    SqlDataSet* clientLifts_;
    MasterRowEditor client_;
    std::unique_ptr<DataFieldPanel> detail_;
    DbGridNavigator* navigator_ = nullptr;
    bool columnsLaidOut_ = false;
    bool clientLiftsLaidOut_ = false;
};
