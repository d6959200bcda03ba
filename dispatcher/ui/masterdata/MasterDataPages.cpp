/*
 * Places the lifts, clients and look-ups pages in the main window's tabs and gives the services
 * and errors grids one navigator each. After that it routes three things: a tab change to the
 * shown page's Refresh, a change notice named by data set to the pages that show that data, and a
 * lift request from the clients page to the lifts tab.
 */
#include "MasterDataPages.h"

#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "ClientsPage.h"
#include "DbGridNavigator.h"
#include "LiftsPage.h"
#include "LookupsPage.h"
#include "RecordListPage.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"

#include <QBoxLayout>
#include <QTableView>

namespace {

void addNavigator(QBoxLayout* page, QTableView* grid, const char* name)
{
    // The navigator shares the grid's parent widget and is appended to the page layout after the
    // widgets it already holds.
    auto* navigator = new DbGridNavigator(grid->parentWidget());
    navigator->setObjectName(QLatin1String(name));
    navigator->setGrid(grid);
    page->addWidget(navigator);
}

} // namespace

MasterDataPages::MasterDataPages(TFrmMain& window) : QObject(&window), window_(window)
{
    Ui::TFrmMain* ui = window.ui();
    TDmMain& dm = window.dataModule();
    lifts_ = new LiftsPage(dm, ui->TaShtLifts);
    ui->TaShtLiftsLayout->addWidget(lifts_);
    clients_ = new ClientsPage(dm, ui->TaShtAccount);
    ui->TaShtAccountLayout->addWidget(clients_);
    lookups_ = new LookupsPage(dm, ui->TaShtLookups);
    ui->TaShtLookupsLayout->addWidget(lookups_);
    addNavigator(ui->TaShtServisesLayout, ui->DBGridServices, "DBNavServices");
    addNavigator(ui->TaShtErrorsLayout, ui->DbGridErrors, "DBNavErrors");
    // A client's lift is shown through ShowLift, which switches the tab before selecting the lift.
    connect(clients_, &ClientsPage::liftRequested, this, &MasterDataPages::ShowLift);
    // The lists are current from the start, so that what other workstations announce shows
    // at once; rows are fetched as the grids need them.
    dm.AQbeMobil->open();
    dm.AQbeKlient->open();
}

MasterDataPages::~MasterDataPages() = default;

void MasterDataPages::PgCtrlMainChange()
{
    Ui::TFrmMain* ui = window_.ui();
    QWidget* page = ui->PgCtrlMain->currentWidget();
    // Only the page now shown is refreshed; the other pages are refreshed when their tab is
    // chosen.
    if (page == ui->TaShtLifts)
        lifts_->Refresh();
    else if (page == ui->TaShtServises)
        window_.alarmConsole().servicesPage().Refresh();
    else if (page == ui->TaShtErrors)
        window_.alarmConsole().errorsPage().Refresh();
    else if (page == ui->TaShtAccount)
        clients_->Refresh();
    else if (page == ui->TaShtLookups)
        lookups_->Refresh();
    else if (page == ui->TaShtSettings)
        window_.RefreshLineList();
}

void MasterDataPages::ProcessRefresh(const QString& dataSetName)
{
    TDmMain& dm = window_.dataModule();
    // Notices are matched against objectName() of the data module's data sets, and a closed list
    // is skipped.
    if (dataSetName == dm.AQbeMobil->objectName()) {
        if (dm.AQbeMobil->isOpen())
            lifts_->RefreshLifts();
        if (dm.AQbeKlientMobil->isOpen())
            clients_->RefreshClientLifts();
    } else if (dataSetName == dm.AQbeKlient->objectName()) {
        if (dm.AQbeKlient->isOpen())
            clients_->Refresh();
        // A lift shows its client's company.
        if (dm.AQbeMobil->isOpen())
            lifts_->RefreshLifts();
    } else if (dataSetName == dm.AQbeMobilRevize->objectName()) {
        // An inspection notice is always passed on, and the lifts page decides what to read.
        lifts_->RefreshInspections();
    }
}

bool MasterDataPages::ShowLift(const QVariant& idMobil)
{
    Ui::TFrmMain* ui = window_.ui();
    ui->PgCtrlMain->setCurrentWidget(ui->TaShtLifts);
    // The tab is switched even when the lift is not among the current lifts; the result, false in
    // that case, tells the caller.
    return lifts_->MoveToLift(idMobil);
}
