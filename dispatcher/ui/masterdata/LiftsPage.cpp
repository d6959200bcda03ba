/*
 * Shows the lifts in a grid with a detail panel, and a tab widget with the inspections, services
 * and errors of the selected lift. Selecting a lift fills the panel, sets IdMobil on all three
 * detail datasets, and reopens only the one on the visible tab; switching tabs reopens the new
 * one. The MasterRowEditor lift_ edits the panel, with lookup combos filled when an edit begins
 * and a date picker laid over the installation date field. The editor inspection_ edits inside the
 * inspections grid through GridEditModel. Removing a lift sets its Ukonceno; deleting an
 * inspection sets Deleted. Each successful post is announced with its dataset's name and key.
 */
#include "LiftsPage.h"

#include "ui_LiftsPage.h"

#include "ControlAccess.h"
#include "DayNumber.h"
#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "DbGridNavigator.h"
#include "EditPanels.h"
#include "GridEditModel.h"
#include "LiftGlobal.h"
#include "LiftIdentity.h"
#include "MasterDataColumns.h"
#include "MessageBoxes.h"
#include "RefreshDataSet.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QSqlRecord>

#include <cmath>

namespace {
// Day numbers count days, so one second is a 1/86400 fraction of 1.0.
constexpr double oneSecond = 1.0 / 86400.0;

// The fields the lift editor for table Mobily, keyed by IdMobil, reads and writes.
const QStringList liftFields = {QStringLiteral("IdKlient"),       QStringLiteral("MobilCislo"),
                                QStringLiteral("IdTypObjektu"),   QStringLiteral("IdTypSluzby"),
                                QStringLiteral("Ulice"),          QStringLiteral("Obec"),
                                QStringLiteral("TelefonniCislo"), QStringLiteral("Pobocka"),
                                QStringLiteral("TypVytahu"),      QStringLiteral("TypKomunikatoru"),
                                QStringLiteral("VyrobniCislo"),   QStringLiteral("DatumMontaze"),
                                QStringLiteral("Montoval"),       QStringLiteral("Ukonceno"),
                                QStringLiteral("Poznamka")};
// Inspection fields, including IdMobil and Deleted, which are set by code rather than typed in the
// grid.
const QStringList inspectionFields = {QStringLiteral("IdMobil"), QStringLiteral("DatumRevize"),
                                      QStringLiteral("Provedl"), QStringLiteral("Poznamka"),
                                      QStringLiteral("Deleted")};
} // namespace

LiftsPage::LiftsPage(TDmMain& dataModule, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::LiftsPage>()), dm_(dataModule),
      lifts_(dataModule.AQbeMobil), inspections_(dataModule.AQbeMobilRevize),
      lift_(dataModule, QStringLiteral("Mobily"), QStringLiteral("IdMobil"), liftFields),
      inspection_(dataModule, QStringLiteral("Revize"), QStringLiteral("IdRevize"),
                  inspectionFields)
{
    ui_->setupUi(this);
    detail_ = std::make_unique<DataFieldPanel>(ui_->PnlMobil);
    // The combo shows KlientFirma from the lift row and writes IdKlient.
    detail_->addLookup(ui_->DBLkpCmBMobilKlient, QStringLiteral("KlientFirma"),
                       QStringLiteral("IdKlient"));
    detail_->addLookup(ui_->DBLkpCmBMobilTypSluzby, QStringLiteral("NazevTypSluzby"),
                       QStringLiteral("IdTypSluzby"));
    // Created in code and kept hidden; it is laid over DBEdtMobilDatumMontaze only while that
    // field has focus during an edit.
    datePicker_ = new QDateEdit(ui_->PnlMobil);
    datePicker_->setObjectName(QStringLiteral("DtpEdtMobilDatumMontaze"));
    datePicker_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    datePicker_->setCalendarPopup(true);
    datePicker_->hide();
    // The grids and the model must exist first, because initConnections uses inspectionModel_ and
    // the grids' selection models and headers.
    initGrids();
    initConnections();
    ui_->PnlMobilEdtBtns->hide();
    // The inspection edit buttons stay disabled until an inspection edit begins.
    SetPanelEnabled(ui_->PnlMobilRevizeEdtBtns, false);
    ShowEditColour(ui_->PnlMobil, false);
    ShowEditColour(ui_->PnlMobilRevize, false);
    ui_->SplMobil->setStretchFactor(0, 3);
    ui_->SplMobil->setStretchFactor(1, 3);
}

LiftsPage::~LiftsPage() = default;

void LiftsPage::initGrids()
{
    ui_->DbGridMobily->setModel(lifts_);
    ui_->DbGridMobily->setItemDelegate(new DbGridDelegate(ui_->DbGridMobily));
    InstallSortButtonHeader(ui_->DbGridMobily);
    navigator_ = new DbGridNavigator(this);
    navigator_->setObjectName(QStringLiteral("DBNavMobily"));
    navigator_->setGrid(ui_->DbGridMobily);
    ui_->MobilyGridColumn->addWidget(navigator_);
    // Only these three fields can be typed in the grid; IdMobil is set when an inspection is
    // added.
    inspectionModel_ = new GridEditModel(
        inspections_, &inspection_,
        {QStringLiteral("DatumRevize"), QStringLiteral("Provedl"), QStringLiteral("Poznamka")},
        this);
    ui_->DbGridMobilyRevize->setModel(inspectionModel_);
    // Called after setModel, because WatchGrid connects to the grid's current selection model and
    // delegate.
    inspectionModel_->WatchGrid(ui_->DbGridMobilyRevize);
    ui_->DbGridMobilyServis->setModel(dm_.AQbeMobilServices);
    ui_->DbGridMobilyServis->setItemDelegate(new DbGridDelegate(ui_->DbGridMobilyServis));
    InstallSortButtonHeader(ui_->DbGridMobilyServis);
    ui_->DbGridMobilyErrors->setModel(dm_.AQbeMobilErrors);
    ui_->DbGridMobilyErrors->setItemDelegate(new DbGridDelegate(ui_->DbGridMobilyErrors));
    InstallSortButtonHeader(ui_->DbGridMobilyErrors);
    for (QTableView* grid :
         {ui_->DbGridMobilyRevize, ui_->DbGridMobilyServis, ui_->DbGridMobilyErrors})
        grid->horizontalHeader()->setStretchLastSection(true);
}

void LiftsPage::initConnections()
{
    connect(lifts_, &SqlDataSet::opened, this, &LiftsPage::layOutColumns);
    connect(ui_->DbGridMobily->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LiftsPage::MobilAfterScroll);
    connect(lifts_, &QAbstractItemModel::modelReset, this, &LiftsPage::MobilAfterScroll);
    // One handler serves all three sortable grids and tells them apart by their model.
    for (QTableView* grid : {ui_->DbGridMobily, ui_->DbGridMobilyServis, ui_->DbGridMobilyErrors})
        connect(qobject_cast<SortButtonHeader*>(grid->horizontalHeader()),
                &SortButtonHeader::OnSortCol, this, &LiftsPage::DbGridMobilySortCol);
    // Unlike the lifts grid, the detail grids are laid out again on every open, with no once-only
    // flag.
    connect(inspections_, &SqlDataSet::opened, this, [this] {
        ShowDbGridColumns(
            ui_->DbGridMobilyRevize,
            MasterDataColumns::Fields(*inspections_, MasterDataColumns::Inspections()),
            MasterDataColumns::Titles(MasterDataColumns::Inspections()));
    });
    connect(dm_.AQbeMobilServices, &SqlDataSet::opened, this, [this] {
        ShowDbGridColumns(
            ui_->DbGridMobilyServis,
            MasterDataColumns::Fields(*dm_.AQbeMobilServices, MasterDataColumns::LiftServices()),
            MasterDataColumns::Titles(MasterDataColumns::LiftServices()));
    });
    connect(dm_.AQbeMobilErrors, &SqlDataSet::opened, this, [this] {
        ShowDbGridColumns(
            ui_->DbGridMobilyErrors,
            MasterDataColumns::Fields(*dm_.AQbeMobilErrors, MasterDataColumns::LiftErrors()),
            MasterDataColumns::Titles(MasterDataColumns::LiftErrors()));
    });
    connect(ui_->PgCtrlLiftInfo, &QTabWidget::currentChanged, this,
            &LiftsPage::PgCtrlLiftInfoChange);
    connect(ui_->BtnMobilAdd, &QPushButton::clicked, this, &LiftsPage::BtnMobilAddClick);
    connect(ui_->BtnMobilEdit, &QPushButton::clicked, this, &LiftsPage::BtnMobilEditClick);
    connect(ui_->BtnMobilRemove, &QPushButton::clicked, this, &LiftsPage::BtnMobilRemoveClick);
    connect(ui_->BtnMobilPost, &QPushButton::clicked, this, &LiftsPage::BtnMobilPostClick);
    connect(ui_->BtnMobilCancelEdit, &QPushButton::clicked, this,
            &LiftsPage::BtnMobilCancelEditClick);
    connect(ui_->BtnMobilRevizeAdd, &QPushButton::clicked, this,
            &LiftsPage::BtnMobilRevizeAddClick);
    connect(ui_->BtnMobilRevizeEdit, &QPushButton::clicked, this,
            &LiftsPage::BtnMobilRevizeEditClick);
    connect(ui_->BtnMobilRevizeDelete, &QPushButton::clicked, this,
            &LiftsPage::BtnMobilRevizeDeleteClick);
    connect(ui_->BtnMobilRevizePost, &QPushButton::clicked, this,
            &LiftsPage::BtnMobilRevizePostClick);
    connect(ui_->BtnMobilRevizeCancelEdit, &QPushButton::clicked, this,
            &LiftsPage::BtnMobilRevizeCancelEditClick);
    // The grid's own post of the edited inspection (Enter, or leaving the row).
    connect(inspectionModel_, &GridEditModel::postRequested, this, [this] { postInspection(); });
    connect(datePicker_, &QDateEdit::dateChanged, this, &LiftsPage::DtpEdtMobilDatumMontazeChange);
    // Focus into the text field opens the picker; the picker's own focus loss closes it.
    ui_->DBEdtMobilDatumMontaze->installEventFilter(this);
    datePicker_->installEventFilter(this);
}

bool LiftsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Focus going into the picker's calendar popup (PopupFocusReason) does not hide it; otherwise
    // opening the calendar would close the picker.
    if (watched == ui_->DBEdtMobilDatumMontaze && event->type() == QEvent::FocusIn)
        DBEdtMobilDatumMontazeEnter();
    else if (watched == datePicker_ && event->type() == QEvent::FocusOut &&
             static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        DtpEdtMobilDatumMontazeExit();
    // Events are only observed, never consumed.
    return QWidget::eventFilter(watched, event);
}

void LiftsPage::layOutColumns()
{
    if (columnsLaidOut_ || lifts_->record().isEmpty())
        return;
    ShowDbGridColumns(ui_->DbGridMobily,
                      MasterDataColumns::Fields(*lifts_, MasterDataColumns::Lifts()),
                      MasterDataColumns::Titles(MasterDataColumns::Lifts()));
    ui_->DbGridMobily->resizeColumnsToContents();
    columnsLaidOut_ = true;
}

int LiftsPage::currentRow() const
{
    return GridCurrentRow(ui_->DbGridMobily, *lifts_);
}

QVariant LiftsPage::currentId() const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : lifts_->value(row, QStringLiteral("IdMobil"));
}

void LiftsPage::selectRow(int row)
{
    GridSelectRow(ui_->DbGridMobily, *lifts_, row, true);
    MobilAfterScroll();
}

void LiftsPage::Refresh()
{
    // The lifts are re-read first, and opened only if they were still closed.
    RefreshLifts();
    if (!lifts_->isOpen())
        lifts_->open();
}

void LiftsPage::RefreshLifts()
{
    selectRow(RefreshDataSet(*lifts_, currentRow(), true, lift_.editing()));
}

bool LiftsPage::MoveToLift(const QVariant& idMobil)
{
    // A closed dataset is opened first; if that fails, or the id is not found, false is returned
    // and the selection stays.
    if (!lifts_->isOpen() && !lifts_->open())
        return false;
    const int row = lifts_->locate(QStringLiteral("IdMobil"), idMobil);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void LiftsPage::MobilAfterScroll()
{
    // The row being edited stays on the panel.
    if (lift_.editing())
        return;
    // Parameters are set on all three detail datasets, but only the visible tab's dataset is
    // reread. While an inspection is edited none is, and the new parameter takes effect on the
    // next reopen.
    showLift(currentRow());
    const QVariant id = currentId();
    const QVariant key = id.isValid() ? id : QVariant(-1);
    for (SqlDataSet* detail : {inspections_, dm_.AQbeMobilServices, dm_.AQbeMobilErrors})
        detail->setParameter(QStringLiteral("IdMobil"), key);
    if (!inspection_.editing())
        PgCtrlLiftInfoChange();
}

void LiftsPage::showLift(int row)
{
    // Browse state empties the combos, so Show's not-found branch adds the row's own name as the
    // only item. For example, IdKlient 7 with its KlientFirma text becomes that single item.
    fillLookups(false);
    const QSqlRecord record = row < 0 ? QSqlRecord() : lifts_->record(row);
    detail_->Show([&record](const QString& field) { return record.value(field); });
}

void LiftsPage::fillLookups(bool all)
{
    ui_->DBLkpCmBMobilKlient->clear();
    ui_->DBLkpCmBMobilTypSluzby->clear();
    if (!all)
        return;
    // The current clients and all service types, as they stand when the edit begins.
    const auto fill = [](QComboBox* list, SqlDataSet& lookup, const char* key, const char* name) {
        // Reopened each time, so the lists offer clients and service types as they stand when the
        // edit begins.
        if (lookup.isOpen())
            lookup.reopen();
        else
            lookup.open();
        // SQL models fetch lazily; every row is fetched so the list is complete.
        while (lookup.canFetchMore())
            lookup.fetchMore();
        const int keyColumn = lookup.fieldIndex(QLatin1String(key));
        const int nameColumn = lookup.fieldIndex(QLatin1String(name));
        // The empty first item with no data lets the operator choose no value; Collect then writes
        // a null key.
        list->addItem(QString(), QVariant());
        for (int row = 0; row < lookup.rowCount(); ++row) {
            const QSqlRecord record = lookup.record(row);
            // Keys are stored as qlonglong to match the conversion DataFieldPanel::Show uses with
            // findData.
            list->addItem(record.value(nameColumn).toString(),
                          record.value(keyColumn).toLongLong());
        }
    };
    fill(ui_->DBLkpCmBMobilKlient, *dm_.AQbeKlientLookup, "IdKlient", "Firma");
    fill(ui_->DBLkpCmBMobilTypSluzby, *dm_.AQbeLkpTypSluzby, "IdTypSluzby", "Nazev");
}

void LiftsPage::PgCtrlLiftInfoChange()
{
    QWidget* page = ui_->PgCtrlLiftInfo->currentWidget();
    // Any tab other than the two named ones reads the errors.
    SqlDataSet* detail = page == ui_->TaShtRevize        ? inspections_
                         : page == ui_->TaShtMobilServis ? dm_.AQbeMobilServices
                                                         : dm_.AQbeMobilErrors;
    // While an inspection is edited, its dataset is not reopened, because the edited grid row is
    // tied to the current source rows.
    if (detail == inspections_ && inspection_.editing())
        return;
    if (detail->isOpen())
        detail->reopen();
    else
        detail->open();
}

void LiftsPage::BtnMobilAddClick()
{
    if (lift_.editing())
        return;
    lift_.BeginInsert();
    MobilBeginEdit();
    // A new lift starts from empty controls; the freshly filled combos select nothing for a null
    // key.
    detail_->Show([](const QString&) { return QVariant(); });
    ui_->DBEdtMobilUlice->setFocus();
}

void LiftsPage::BtnMobilEditClick()
{
    const int row = currentRow();
    if (lift_.editing() || row < 0)
        return;
    const QSqlRecord record = lifts_->record(row);
    lift_.BeginEdit(record);
    MobilBeginEdit();
    // Shown again after MobilBeginEdit, because fillLookups(true) cleared and refilled the combos,
    // and the row's keys must be selected among the new items.
    detail_->Show([&record](const QString& field) { return record.value(field); });
    ui_->DBEdtMobilUlice->setFocus();
}

void LiftsPage::MobilBeginEdit()
{
    ShowEditColour(ui_->PnlMobil, true);
    ui_->PnlMobilEdtBtns->show();
    // The lists are filled before the controls become editable, so the operator never sees the
    // single-item browse lists.
    fillLookups(true);
    detail_->SetEditable(true);
    ui_->DbGridMobily->setEnabled(false);
    navigator_->setEnabled(false);
    // While a lift is edited, no inspection edit can start or be confirmed.
    SetPanelEnabled(ui_->PnlMobilRevizeBts, false);
    SetPanelEnabled(ui_->PnlMobilRevizeEdtBtns, false);
}

void LiftsPage::MobilEndEdit()
{
    ShowEditColour(ui_->PnlMobil, false);
    ui_->PnlMobilEdtBtns->hide();
    datePicker_->hide();
    detail_->SetEditable(false);
    ui_->DbGridMobily->setEnabled(true);
    navigator_->setEnabled(true);
    SetPanelEnabled(ui_->PnlMobilRevizeBts, true);
    // The inspection edit buttons come back only if an inspection edit is still open.
    SetPanelEnabled(ui_->PnlMobilRevizeEdtBtns, inspection_.editing());
}

void LiftsPage::BtnMobilPostClick()
{
    if (!lift_.editing())
        return;
    detail_->Collect(lift_);
    // The checks run before the post; a refusal by either leaves the lift in editing.
    if (!liftCanBeSaved() || !postLift())
        return;
    const qint64 key = lift_.postedKey();
    // Announced before the re-read, using the key taken from the editor right after the post.
    announce(lifts_->objectName(), key);
    MobilEndEdit();
    RefreshLifts();
    MoveToLift(key);
}

bool LiftsPage::liftCanBeSaved()
{
    // The serial is checked against other lifts as of now, excluding this lift's own key. The
    // returned text names the other lift and is empty when there is none.
    const QString serial = lift_.value(QStringLiteral("VyrobniCislo")).toString();
    try {
        const QString other = LiftIdentity::OtherLiftWithSerial(dm_.ADOConnMain(), serial,
                                                                lift_.key(), DayNumber::now());
        if (!other.isEmpty()) {
            // Calls from either lift could no longer be told apart.
            ShowMessageBox(this, QMessageBox::Warning, GetMsg(1148) + other);
            ui_->DBEdtMobilVyrobniCislo->setFocus();
            return false;
        }
    } catch (const std::exception& error) {
        // A failed check is reported like a refused post and blocks the save.
        ReportRefusedPost(this, error);
        return false;
    }
    // The result holds message numbers for the missing items. They are listed between messages
    // 1143 and 1147, and Yes saves anyway.
    const QList<int> missing =
        LiftIdentity::MissingItems(serial, lift_.value(QStringLiteral("TelefonniCislo")),
                                   lift_.value(QStringLiteral("IdKlient")));
    if (missing.isEmpty())
        return true;
    QStringList items;
    for (const int message : missing)
        items << GetMsg(message);
    return ShowMessageBox(this, QMessageBox::Question,
                          GetMsg(1143) + items.join(QStringLiteral(", ")) + QStringLiteral(". ") +
                              GetMsg(1147),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool LiftsPage::postLift()
{
    try {
        // A false result is returned with no message; a thrown error is reported here.
        return lift_.Post();
    } catch (const std::exception& error) {
        ReportRefusedPost(this, error);
        return false;
    }
}

void LiftsPage::BtnMobilCancelEditClick()
{
    if (!lift_.editing() || !CancelEditConfirm(this))
        return;
    lift_.Cancel();
    MobilEndEdit();
    // Restores the current row's stored values over what was typed.
    showLift(currentRow());
}

void LiftsPage::BtnMobilRemoveClick()
{
    const int row = currentRow();
    if (lift_.editing() || row < 0)
        return;
    // The lift is taken before the question, which names it: the list may be read again while
    // it is open.
    const QSqlRecord lift = lifts_->record(row);
    const QString text = GetMsg(1011) + QStringLiteral("\n\n") +
                         QStringList{lift.value(QStringLiteral("Ulice")).toString(),
                                     lift.value(QStringLiteral("Obec")).toString(),
                                     lift.value(QStringLiteral("VyrobniCislo")).toString()}
                             .join(QStringLiteral(", "));
    if (ShowMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Removal is an edit that ends the lift one second before now, without opening the panel for
    // editing. Example: now at day number N writes N - 1/86400.
    lift_.BeginEdit(lift);
    lift_.setValue(QStringLiteral("Ukonceno"), DayNumber::now() - oneSecond);
    if (!postLift()) {
        // A failed post cancels so the editor is not left open on the removed lift.
        lift_.Cancel();
        return;
    }
    announce(lifts_->objectName(), lift_.postedKey());
    RefreshLifts();
}

void LiftsPage::DBEdtMobilDatumMontazeEnter()
{
    if (!lift_.editing())
        return;
    const QVariant day = lift_.value(QStringLiteral("DatumMontaze"));
    // With no stored date, the picker starts at today.
    const QDate date =
        day.isNull() ? QDate::currentDate() : DayNumber::toDateTime(day.toDouble()).date();
    // The field's geometry is relative to its own parent, so it is shifted by that parent's
    // position in PnlMobil, where the picker lives, to cover the field exactly.
    datePicker_->setGeometry(ui_->DBEdtMobilDatumMontaze->geometry().translated(
        ui_->DBEdtMobilDatumMontaze->parentWidget()->mapTo(ui_->PnlMobil, QPoint(0, 0))));
    {
        // Blocked so that placing the current date does not fire dateChanged and write the value
        // as if it had been chosen.
        const QSignalBlocker blocker(datePicker_);
        datePicker_->setDate(date);
    }
    datePicker_->show();
    datePicker_->raise();
    datePicker_->setFocus();
    // Showing the field's own date is a change too when the field had none.
    if (day.isNull())
        DtpEdtMobilDatumMontazeChange();
}

void LiftsPage::DtpEdtMobilDatumMontazeChange()
{
    if (!lift_.editing())
        return;
    // The chosen day is stored as its midnight day number, and the text field shows the same date
    // formatted.
    const double day = DayNumber::fromDateTime(QDateTime(datePicker_->date(), QTime(0, 0)));
    lift_.setValue(QStringLiteral("DatumMontaze"), day);
    ui_->DBEdtMobilDatumMontaze->setText(DayNumber::formatDate(day));
}

void LiftsPage::DtpEdtMobilDatumMontazeExit()
{
    datePicker_->hide();
}

void LiftsPage::DbGridMobilySortCol(QTableView* grid, int)
{
    // Only grids backed by an SqlDataSet are sorted; the lifts grid is not sorted while a lift is
    // edited.
    auto* dataSet = qobject_cast<SqlDataSet*>(grid->model());
    if (!dataSet || (dataSet == lifts_ && lift_.editing()))
        return;
    SortGridByColumn(grid, dataSet);
    // Only the lifts grid drives the panel and detail tabs, so only it needs re-syncing after a
    // sort.
    if (dataSet == lifts_)
        MobilAfterScroll();
}

// Inspections.

int LiftsPage::currentInspectionRow() const
{
    const QModelIndex current = ui_->DbGridMobilyRevize->currentIndex();
    // With no current cell the first dataset row is taken. Grid rows are translated to dataset
    // rows, so an added row (grid row 0 during an insert) gives -1. Example: during an insert,
    // grid row 3 is dataset row 2.
    const int row = current.isValid() ? inspectionModel_->sourceRow(current.row()) : 0;
    // A closed dataset or an out-of-range row gives -1.
    return inspections_->isOpen() && row >= 0 && row < inspections_->rowCount() ? row : -1;
}

void LiftsPage::selectInspection(qint64 idRevize)
{
    const int row = inspections_->locate(QStringLiteral("IdRevize"), idRevize);
    if (row < 0)
        return;
    // The cursor goes to the first visible column, or column 0 when none is visible.
    const int column = std::max(FirstVisibleColumn(ui_->DbGridMobilyRevize), 0);
    ui_->DbGridMobilyRevize->setCurrentIndex(
        inspectionModel_->index(inspectionModel_->gridRow(row), column));
}

void LiftsPage::RefreshInspections()
{
    // Nothing is re-read during an inspection edit or while the inspections are closed.
    if (inspection_.editing() || !inspections_->isOpen())
        return;
    const int row = currentInspectionRow();
    // Key 0 stands for no row; selectInspection leaves the cell as it is when locate finds
    // nothing.
    const qint64 key =
        row < 0 ? 0 : inspections_->value(row, QStringLiteral("IdRevize")).toLongLong();
    inspections_->reopen();
    selectInspection(key);
}

void LiftsPage::BtnMobilRevizeAddClick()
{
    // An inspection can only be added to a selected lift.
    const QVariant idMobil = currentId();
    if (inspection_.editing() || !idMobil.isValid())
        return;
    // The new inspection belongs to the selected lift, dated today.
    inspection_.BeginInsert({{QStringLiteral("IdMobil"), idMobil},
                             {QStringLiteral("DatumRevize"), std::floor(DayNumber::now())}});
    MobilRevizeBeginEdit();
}

void LiftsPage::BtnMobilRevizeEditClick()
{
    const int row = currentInspectionRow();
    if (inspection_.editing() || row < 0)
        return;
    inspection_.BeginEdit(inspections_->record(row));
    MobilRevizeBeginEdit();
}

void LiftsPage::MobilRevizeBeginEdit()
{
    QTableView* grid = ui_->DbGridMobilyRevize;
    // An insert passes -1 so the model adds its extra row at grid row 0; an edit passes the
    // dataset row.
    const int sourceRow = inspection_.inserting() ? -1 : currentInspectionRow();
    inspectionModel_->BeginEditing(sourceRow);
    ShowEditColour(ui_->PnlMobilRevize, true);
    SetPanelEnabled(ui_->PnlMobilRevizeBts, false);
    SetPanelEnabled(ui_->PnlMobilRevizeEdtBtns, true);
    // The cursor opens on the DatumRevize column, or column 0 if the field is missing.
    const int column = std::max(inspections_->fieldIndex(QStringLiteral("DatumRevize")), 0);
    const QModelIndex index = inspectionModel_->index(inspectionModel_->editedRow(), column);
    grid->setCurrentIndex(index);
    grid->setFocus();
}

void LiftsPage::MobilRevizeEndEdit()
{
    // The model drops its added row, or repaints the edited one, before the buttons change state.
    inspectionModel_->EndEditing();
    ShowEditColour(ui_->PnlMobilRevize, false);
    SetPanelEnabled(ui_->PnlMobilRevizeBts, true);
    SetPanelEnabled(ui_->PnlMobilRevizeEdtBtns, false);
}

void LiftsPage::BtnMobilRevizePostClick()
{
    // Text still in an open cell is pushed into the editor first, or Post would miss it.
    CommitOpenCell(ui_->DbGridMobilyRevize);
    postInspection();
}

bool LiftsPage::postInspection()
{
    // Also reached from the grid's postRequested; with no open edit it does nothing.
    if (!inspection_.editing())
        return false;
    try {
        if (!inspection_.Post())
            return false;
    } catch (const std::exception& error) {
        ReportRefusedPost(this, error);
        return false;
    }
    const qint64 key = inspection_.postedKey();
    announce(inspections_->objectName(), key);
    // The model's extra row is removed before the dataset is reopened, so the forwarded reset
    // finds the row count matching the source again.
    MobilRevizeEndEdit();
    RefreshInspections();
    selectInspection(key);
    return true;
}

void LiftsPage::BtnMobilRevizeCancelEditClick()
{
    if (!inspection_.editing() || !CancelEditConfirm(this))
        return;
    inspection_.Cancel();
    // For an insert, ending the edit removes the added grid row.
    MobilRevizeEndEdit();
}

void LiftsPage::BtnMobilRevizeDeleteClick()
{
    const int row = currentInspectionRow();
    if (inspection_.editing() || row < 0)
        return;
    const QSqlRecord record = inspections_->record(row);
    const QVariant day = record.value(QStringLiteral("DatumRevize"));
    // The question is message 1012 followed by the inspection's date, if it has one, and a
    // question mark.
    const QString text = GetMsg(1012) + QLatin1Char(' ') +
                         (day.isNull() ? QString() : DayNumber::formatDate(day.toDouble())) +
                         QLatin1Char('?');
    if (ShowMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Deletion only flags the row with Deleted and posts it as an edit.
    inspection_.BeginEdit(record);
    inspection_.setValue(QStringLiteral("Deleted"), true);
    try {
        inspection_.Post();
    } catch (const std::exception& error) {
        // The editor is closed before the message, so the row is not left open.
        inspection_.Cancel();
        ReportRefusedPost(this, error);
        return;
    }
    announce(inspections_->objectName(), inspection_.postedKey());
    RefreshInspections();
}

void LiftsPage::announce(const QString& dataSet, qint64 key)
{
    // Every post on this page is announced the same way, with the dataset's object name and the
    // posted key.
    dm_.SendRefreshRequest(dataSet, {}, false, key);
}
