/*
 * Shows the clients in a grid, the selected client's fields in a detail panel, and that client's
 * lifts in a second grid. A change of current row, or a reset of the clients model, calls
 * KlientAfterScroll. It fills the panel from the row and re-reads the lifts dataset with the row's
 * IdKlient as its parameter. Add and Edit open the MasterRowEditor client_ and lock the grid, the
 * navigator and the other panels. Post collects the panel's texts into the editor, posts them,
 * announces the key and unlocks; Cancel asks first. While the editor is open, scrolling and
 * sorting leave the panel alone, and a double click on a lift emits liftRequested with its
 * IdMobil.
 */
#include "ClientsPage.h"

#include "ui_ClientsPage.h"

#include "ControlAccess.h"
#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "DbGridNavigator.h"
#include "EditPanels.h"
#include "MasterDataColumns.h"
#include "RefreshDataSet.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QSqlRecord>

namespace {
// The fields the row editor for table Klienti, keyed by IdKlient, reads and writes;
// DataFieldPanel::Collect fills them from the panel's controls.
const QStringList clientFields = {
    QStringLiteral("Firma"),    QStringLiteral("ICO"),     QStringLiteral("DIC"),
    QStringLiteral("Ulice"),    QStringLiteral("Obec"),    QStringLiteral("Psc"),
    QStringLiteral("Telefon"),  QStringLiteral("Fax"),     QStringLiteral("Email"),
    QStringLiteral("Poznamka"), QStringLiteral("Ukonceno")};
} // namespace

ClientsPage::ClientsPage(TDmMain& dataModule, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ClientsPage>()), dm_(dataModule),
      clients_(dataModule.AQbeKlient), clientLifts_(dataModule.AQbeKlientMobil),
      client_(dataModule, QStringLiteral("Klienti"), QStringLiteral("IdKlient"), clientFields)
{
    ui_->setupUi(this);
    // Built after setupUi because DataFieldPanel finds its controls by scanning PnlKlient's
    // children once; controls that do not exist yet would never be shown or collected.
    detail_ = std::make_unique<DataFieldPanel>(ui_->PnlKlient);
    ui_->DBGridKlienti->setModel(clients_);
    ui_->DBGridKlienti->setItemDelegate(new DbGridDelegate(ui_->DBGridKlienti));
    InstallSortButtonHeader(ui_->DBGridKlienti);
    navigator_ = new DbGridNavigator(this);
    navigator_->setObjectName(QStringLiteral("DBNavKlienti"));
    navigator_->setGrid(ui_->DBGridKlienti);
    ui_->KlientiGridColumn->addWidget(navigator_);
    ui_->DbGridKlientMobily->setModel(clientLifts_);
    ui_->DbGridKlientMobily->horizontalHeader()->setStretchLastSection(true);
    // Must follow setModel: each setModel gives the grid a new selection model, so a connection to
    // an earlier one would never fire. It must also follow InstallSortButtonHeader, whose header
    // is cast and connected there.
    initConnections();
    // The page starts in browse state: edit buttons hidden and the panel in its browse colour.
    ui_->PnlKlientEdtBtns->hide();
    ShowEditColour(ui_->PnlKlient, false);
    ui_->SplKlient->setStretchFactor(0, 3);
    ui_->SplKlient->setStretchFactor(1, 2);
}

ClientsPage::~ClientsPage() = default;

void ClientsPage::initConnections()
{
    // A dataset that opens without field information cannot be laid out yet; layOutColumns returns
    // early and leaves its flag false, so a later open lays it out.
    connect(clients_, &SqlDataSet::opened, this, &ClientsPage::layOutColumns);
    // Laid out once, as the other grids: the columns the operator arranged or saved stay when
    // another client's lifts are read.
    connect(clientLifts_, &SqlDataSet::opened, this, [this] {
        // An empty record means no fields are known yet; the flag stays false so the next open
        // tries again.
        if (clientLiftsLaidOut_ || clientLifts_->record().isEmpty())
            return;
        ShowDbGridColumns(
            ui_->DbGridKlientMobily,
            MasterDataColumns::Fields(*clientLifts_, MasterDataColumns::ClientLifts()),
            MasterDataColumns::Titles(MasterDataColumns::ClientLifts()));
        clientLiftsLaidOut_ = true;
    });
    connect(ui_->DBGridKlienti->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ClientsPage::KlientAfterScroll);
    // A re-read resets the model, so the panel and the lifts follow the new rows as well as a
    // plain row change.
    connect(clients_, &QAbstractItemModel::modelReset, this, &ClientsPage::KlientAfterScroll);
    connect(qobject_cast<SortButtonHeader*>(ui_->DBGridKlienti->horizontalHeader()),
            &SortButtonHeader::OnSortCol, this, &ClientsPage::DBGridKlientiSortCol);
    connect(ui_->DbGridKlientMobily, &QTableView::doubleClicked, this,
            &ClientsPage::DbGridKlientMobilyDblClick);
    connect(ui_->BtnKlientAdd, &QPushButton::clicked, this, &ClientsPage::BtnKlientAddClick);
    connect(ui_->BtnKlientEdit, &QPushButton::clicked, this, &ClientsPage::BtnKlientEditClick);
    connect(ui_->BtnKlientPost, &QPushButton::clicked, this, &ClientsPage::BtnKlientPostClick);
    connect(ui_->BtnKlientCancelEdit, &QPushButton::clicked, this,
            &ClientsPage::BtnKlientCancelEditClick);
    // "Ukončit smlouvu" has no action.
}

void ClientsPage::layOutColumns()
{
    // Columns are laid out once; later opens keep whatever widths and order the operator has set.
    if (columnsLaidOut_ || clients_->record().isEmpty())
        return;
    ShowDbGridColumns(ui_->DBGridKlienti,
                      MasterDataColumns::Fields(*clients_, MasterDataColumns::Clients()),
                      MasterDataColumns::Titles(MasterDataColumns::Clients()));
    ui_->DBGridKlienti->resizeColumnsToContents();
    columnsLaidOut_ = true;
}

int ClientsPage::currentRow() const
{
    return GridCurrentRow(ui_->DBGridKlienti, *clients_);
}

QVariant ClientsPage::currentId() const
{
    const int row = currentRow();
    // An invalid QVariant stands for no current client; RefreshClientLifts turns it into -1.
    return row < 0 ? QVariant() : clients_->value(row, QStringLiteral("IdKlient"));
}

void ClientsPage::selectRow(int row)
{
    GridSelectRow(ui_->DBGridKlienti, *clients_, row, true);
    // Called directly, because selecting the row that is already current emits no
    // currentRowChanged, and the panel and lifts must still match it.
    KlientAfterScroll();
}

void ClientsPage::Refresh()
{
    // The current row and the editing state go into RefreshDataSet, and the row it returns is the
    // one selected after the re-read.
    selectRow(RefreshDataSet(*clients_, currentRow(), true, client_.editing()));
}

bool ClientsPage::MoveToClient(const QVariant& idKlient)
{
    // A closed dataset is opened first; if that fails, or the id is not found, the page stays
    // where it was and false is returned.
    if (!clients_->isOpen() && !clients_->open())
        return false;
    const int row = clients_->locate(QStringLiteral("IdKlient"), idKlient);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void ClientsPage::KlientAfterScroll()
{
    // While a client is being edited, the panel keeps the typed values and the lifts are not
    // re-read.
    if (client_.editing())
        return;
    showClient(currentRow());
    RefreshClientLifts();
}

void ClientsPage::RefreshClientLifts()
{
    const QVariant id = currentId();
    // With no current client the lifts query gets -1 instead of a null parameter.
    clientLifts_->setParameter(QStringLiteral("IdKlient"), id.isValid() ? id : QVariant(-1));
    if (clientLifts_->isOpen())
        clientLifts_->reopen();
    else
        clientLifts_->open();
}

void ClientsPage::showClient(int row)
{
    // With no row, an empty record yields null for every field, which clears the panel.
    const QSqlRecord record = row < 0 ? QSqlRecord() : clients_->record(row);
    detail_->Show([&record](const QString& field) { return record.value(field); });
}

void ClientsPage::BtnKlientAddClick()
{
    if (client_.editing())
        return;
    client_.BeginInsert();
    KlientBeginEdit();
    // A new client starts from empty controls: every field is shown as null.
    detail_->Show([](const QString&) { return QVariant(); });
    ui_->DBEdtKlientFirma->setFocus();
}

void ClientsPage::BtnKlientEditClick()
{
    const int row = currentRow();
    if (client_.editing() || row < 0)
        return;
    // The panel already shows this row, because KlientAfterScroll keeps it in step while browsing,
    // so only the editor needs the record.
    const QSqlRecord record = clients_->record(row);
    client_.BeginEdit(record);
    KlientBeginEdit();
    ui_->DBEdtKlientFirma->setFocus();
}

void ClientsPage::KlientBeginEdit()
{
    // Locks the grid, the navigator and the button and lift panels, so the current row cannot
    // change under the open editor.
    ShowEditColour(ui_->PnlKlient, true);
    ui_->PnlKlientEdtBtns->show();
    detail_->SetEditable(true);
    ui_->DBGridKlienti->setEnabled(false);
    navigator_->setEnabled(false);
    SetPanelEnabled(ui_->PnlKlientBtns, false);
    SetPanelEnabled(ui_->PnlKlientMobil, false);
}

void ClientsPage::KlientEndEdit()
{
    ShowEditColour(ui_->PnlKlient, false);
    ui_->PnlKlientEdtBtns->hide();
    detail_->SetEditable(false);
    ui_->DBGridKlienti->setEnabled(true);
    navigator_->setEnabled(true);
    SetPanelEnabled(ui_->PnlKlientBtns, true);
    SetPanelEnabled(ui_->PnlKlientMobil, true);
}

void ClientsPage::BtnKlientPostClick()
{
    if (!client_.editing())
        return;
    // The panel's texts must reach the editor before Post, or the stored values would be posted
    // unchanged.
    detail_->Collect(client_);
    try {
        // A false result leaves the editor open with no message here; a thrown error is shown and
        // the row also stays in editing.
        if (!client_.Post())
            return;
    } catch (const std::exception& error) {
        ReportRefusedPost(this, error);
        return;
    }
    const qint64 key = client_.postedKey();
    // The key is read before anything else runs, announced under the dataset's object name, and
    // used after the re-read. For example, a new client posted as key 57 is located and selected
    // by MoveToClient(57) once Refresh has read it in.
    dm_.SendRefreshRequest(clients_->objectName(), {}, false, key);
    KlientEndEdit();
    Refresh();
    MoveToClient(key);
}

void ClientsPage::BtnKlientCancelEditClick()
{
    // Cancelling needs an open editor and a Yes; answering No keeps the edit.
    if (!client_.editing() || !CancelEditConfirm(this))
        return;
    client_.Cancel();
    KlientEndEdit();
    // Restores the current row's stored values over what was typed.
    showClient(currentRow());
}

void ClientsPage::DbGridKlientMobilyDblClick()
{
    const QModelIndex current = ui_->DbGridKlientMobily->currentIndex();
    // A double click with no current cell asks for nothing.
    if (!current.isValid())
        return;
    emit liftRequested(clientLifts_->value(current.row(), QStringLiteral("IdMobil")));
}

void ClientsPage::DBGridKlientiSortCol(QTableView* grid, int)
{
    // Sorting is ignored while a client is edited; otherwise the panel is re-synced to the newly
    // sorted current row.
    if (client_.editing())
        return;
    SortGridByColumn(grid, clients_);
    KlientAfterScroll();
}
