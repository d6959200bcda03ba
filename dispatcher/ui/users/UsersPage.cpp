/*
 * Page for user accounts: a grid of users over AQbeUsers, a grid of the selected user's logged
 * actions, and an edit panel for adding or changing a user. A change of row goes, through a
 * refresh request or directly, to AQbeUsersAfterScroll, which applies UserRights to the buttons
 * and to the log panel. Add and Edit open the panel through UserEditor and lock the grid and
 * buttons until Post, Cancel or DropEdit ends the edit in UsersEndEdit. After a post or a removal
 * the page announces the user through a refresh request, reads the list again and selects that
 * user.
 */
#include "UsersPage.h"

#include "ui_UsersPage.h"

#include "ControlAccess.h"
#include "DbGridColumns.h"
#include "DbGridDelegate.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "RefreshDataSet.h"
#include "RefreshRequests.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "UserRights.h"
#include "UserSession.h"

#include <QApplication>
#include <QHeaderView>
#include <QSqlRecord>

namespace {
// The name under which this page sends its refresh and after-scroll requests.
const QString usersDataSet = QStringLiteral("AQbeUsers");

struct GridColumn
{
    const char* field;
    const char* title;
};
// Each entry pairs a field of the data set with its column heading; the order of the table is the
// order of the columns.
const GridColumn userColumns[] = {
    {"UserLogin", "Přihlašovací jméno"},
    {"FstName", "Jméno"},
    {"SecName", "Příjmení"},
    {"Inserted", "Vloženo"},
    {"Changed", "Změněno"},
    {"PswChangedTime", "Heslo změněno"},
    {"PswChangedName", "Heslo změnil"},
};
const GridColumn logColumns[] = {{"ActionTime", "Čas"}, {"ActionTxt", "Akce"}};

// Looks up each field's column index in the data set and passes the indexes and titles, in table
// order, to ShowDbGridColumns.
void ShowColumns(QTableView* grid, const SqlDataSet& dataSet, const GridColumn* columns, int count)
{
    QList<int> fields;
    QStringList titles;
    for (int i = 0; i < count; ++i) {
        fields << dataSet.fieldIndex(QLatin1String(columns[i].field));
        titles << QString::fromUtf8(columns[i].title);
    }
    ShowDbGridColumns(grid, fields, titles);
}

// True for the panel itself and for any widget inside it; a null widget counts as outside.
bool Inside(const QWidget* widget, const QWidget* panel)
{
    return widget && (widget == panel || panel->isAncestorOf(widget));
}
} // namespace

UsersPage::UsersPage(TDmMain& dataModule, UserSession& session, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::UsersPage>()), dm_(dataModule), session_(session),
      editor_(dataModule), users_(dataModule.AQbeUsers), usersLog_(dataModule.AQbeUsersLog)
{
    ui_->setupUi(this);
    // The IdUser parameter is set by loadUserLog before each open; entries come newest first.
    usersLog_->setStatement(QStringLiteral("SELECT ActionTime, ActionTxt FROM UsersLog WHERE "
                                           "IdUser = :IdUser ORDER BY ActionTime DESC"));
    initGrids();
    initConnections();
    ui_->PnlUserEdit->hide();
    ui_->PnlUserLog->hide();
}

UsersPage::~UsersPage() = default;

void UsersPage::initGrids()
{
    ui_->DBGridUsers->setModel(users_);
    ui_->DBGridUsers->setItemDelegate(new DbGridDelegate(ui_->DBGridUsers));
    ui_->DBGridUsersLog->setModel(usersLog_);
    ui_->DBGridUsersLog->setItemDelegate(new DbGridDelegate(ui_->DBGridUsersLog));
    // Only the log grid gets the sorting header; DBGridUsersLogSortCol answers clicks on it.
    InstallSortButtonHeader(ui_->DBGridUsersLog);
    ui_->DBGridUsers->horizontalHeader()->setStretchLastSection(true);
    // One line a user: a name that wraps pushes the rows apart.
    ui_->DBGridUsers->setWordWrap(false);
    ui_->DBGridUsersLog->horizontalHeader()->setStretchLastSection(true);
}

void UsersPage::initConnections()
{
    // Columns are laid out on the first opening that brings a record. The flag then keeps later
    // openings from laying them out again.
    connect(users_, &SqlDataSet::opened, this, &UsersPage::layOutColumns);
    connect(ui_->DBGridUsers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] {
                // The rules of the row come back as an AFTERSCROLL request of this computer.
                if (RefreshRequests* requests = dm_.refreshRequests())
                    requests->SendAfterScrollRequest(usersDataSet);
                else
                    AQbeUsersAfterScroll();
            });
    connect(qobject_cast<SortButtonHeader*>(ui_->DBGridUsersLog->horizontalHeader()),
            &SortButtonHeader::OnSortCol, this, &UsersPage::DBGridUsersLogSortCol);
    connect(ui_->BtnUserAdd, &QPushButton::clicked, this, &UsersPage::BtnUserAddClick);
    connect(ui_->BtnUserEdt, &QPushButton::clicked, this, &UsersPage::BtnUserEdtClick);
    connect(ui_->BtnUserDel, &QPushButton::clicked, this, &UsersPage::BtnUserDelClick);
    connect(ui_->BtnUserPost, &QPushButton::clicked, this, &UsersPage::BtnUserPostClick);
    connect(ui_->BtnUserCancelEdit, &QPushButton::clicked, this,
            &UsersPage::BtnUserCancelEditClick);
    connect(qApp, &QApplication::focusChanged, this, &UsersPage::focusChanged);
}

void UsersPage::layOutColumns()
{
    // An empty record means the data set has no fields yet, so the layout waits for a later opened
    // signal.
    if (columnsLaidOut_ || users_->record().isEmpty())
        return;
    ShowColumns(ui_->DBGridUsers, *users_, userColumns, int(std::size(userColumns)));
    columnsLaidOut_ = true;
}

int UsersPage::currentRow() const
{
    return GridCurrentRow(ui_->DBGridUsers, *users_);
}

void UsersPage::selectRow(int row)
{
    GridSelectRow(ui_->DBGridUsers, *users_, row, false);
}

void UsersPage::Refresh()
{
    // RefreshDataSet is given the current row and whether a row is being edited, and it returns
    // the row to select. Calling AQbeUsersAfterScroll directly makes the buttons and the log match
    // that row at once.
    const int row = RefreshDataSet(*users_, currentRow(), true, editor_.editing());
    ui_->DBGridUsers->resizeColumnsToContents();
    selectRow(row);
    AQbeUsersAfterScroll();
}

bool UsersPage::MoveToUser(int idUser)
{
    // A negative row means the user is not in the list; the selection is then left as it was.
    const int row = users_->locate(QStringLiteral("IdUser"), idUser);
    if (row < 0)
        return false;
    selectRow(row);
    AQbeUsersAfterScroll();
    return true;
}

void UsersPage::AQbeUsersAfterScroll()
{
    const int row = currentRow();
    const bool hasRow = row >= 0;
    // With no row selected, id 0 and level 0 go to UserRights.
    const int idUser = hasRow ? users_->value(row, QStringLiteral("IdUser")).toInt() : 0;
    const qint32 rowLevel =
        hasRow ? qint32(users_->value(row, QStringLiteral("UserLevel")).toLongLong()) : 0;
    // A row counts as the user's own only while someone is logged in and its IdUser equals the
    // current user's.
    const bool selfRow = hasRow && session_.loggedIn() && idUser == LiftGlobal::CurrentUserId;
    const UserRights::RowRights rights = UserRights::ForRow(session_.level(), selfRow, rowLevel);
    // While a row is edited the buttons stay locked; the rules apply again at its end.
    if (!editor_.editing()) {
        ui_->BtnUserAdd->setEnabled(rights.add);
        ui_->BtnUserDel->setEnabled(hasRow && rights.remove);
        ui_->BtnUserEdt->setEnabled(hasRow && rights.edit);
    }
    // The log is loaded only when it will be shown; otherwise the panel is hidden and the query is
    // not run.
    const bool showLog = hasRow && session_.loggedIn() && rights.showLog;
    ui_->PnlUserLog->setVisible(showLog);
    if (showLog)
        loadUserLog(idUser);
}

void UsersPage::loadUserLog(int idUser)
{
    usersLog_->setParameter(QStringLiteral("IdUser"), idUser);
    usersLog_->open();
    // The columns are laid out again after every opening of the log.
    ShowColumns(ui_->DBGridUsersLog, *usersLog_, logColumns, int(std::size(logColumns)));
    ui_->DBGridUsersLog->resizeColumnsToContents();
}

void UsersPage::DBGridUsersLogSortCol(QTableView* grid, int)
{
    // The row and the column stay where they were.
    SortGridByColumn(grid, usersLog_);
}

void UsersPage::BtnUserAddClick()
{
    ui_->PnlUserEdit->show();
    // BeginInsert must come before UsersBeginEdit, which reads editor_.rowLevel for the new row.
    editor_.BeginInsert();
    showRow(-1);
    UsersBeginEdit();
    // The login can be entered only when adding; BtnUserEdtClick disables it, so an existing
    // user's login is not changed here.
    ui_->DBEdtUserLogin->setEnabled(true);
    ui_->LblUserLogin->setEnabled(true);
    ui_->DBEdtUserLogin->setFocus();
}

void UsersPage::BtnUserEdtClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    ui_->PnlUserEdit->show();
    editor_.BeginEdit(users_->record(row));
    showRow(row);
    UsersBeginEdit();
    ui_->DBEdtUserLogin->setEnabled(false);
    ui_->LblUserLogin->setEnabled(false);
    ui_->DBEdtFstName->setFocus();
}

void UsersPage::showRow(int row)
{
    const auto text = [this, row](const char* field) {
        // Row -1 gives empty strings, which is how a new user starts.
        return row < 0 ? QString() : users_->value(row, QLatin1String(field)).toString();
    };
    ui_->DBEdtUserLogin->setText(text("UserLogin"));
    ui_->DBEdtFstName->setText(text("FstName"));
    ui_->DBEdtSecName->setText(text("SecName"));
}

void UsersPage::fillLevelItems()
{
    ui_->CmBUserLevel->clear();
    // The item data are level values. UsersBeginEdit matches them against the row's level bits,
    // and BtnUserPostClick reads the chosen one.
    ui_->CmBUserLevel->addItem(GetMsg(1050), UserRights::FullAccess);
    ui_->CmBUserLevel->addItem(GetMsg(1051), UserRights::Operator);
}

void UsersPage::UsersBeginEdit()
{
    const qint32 rowLevel = editor_.rowLevel();
    const bool chooser = UserRights::LevelSelectorEnabled(session_.level());
    fillLevelItems();
    QComboBox* levels = ui_->CmBUserLevel;
    // The last item is the default when no item's bits appear in the row level; otherwise the
    // first matching item wins, so a level containing both items' bits selects the first.
    levels->setCurrentIndex(levels->count() - 1);
    for (int i = 0; i < levels->count(); ++i) {
        if ((levels->itemData(i).toLongLong() & rowLevel) != 0) {
            levels->setCurrentIndex(i);
            break;
        }
    }
    levels->setEnabled(chooser);
    ui_->PnlUserLevel->setVisible(UserRights::LevelPanelVisible(rowLevel));
    // isVisibleTo asks whether the level panel would show inside the edit panel, whatever the
    // state of the page around it.
    if (ui_->PnlUserLevel->isVisibleTo(ui_->PnlUserEdit))
        SetPanelEnabled(ui_->PnlUserLevel, chooser);
    const bool oldPassword = UserRights::OldPasswordRequired(session_.level(), rowLevel);
    ui_->LblOldPsw->setEnabled(oldPassword);
    ui_->EdtOldPsw->setEnabled(oldPassword);
    ui_->EdtOldPsw->clear();
    ui_->EdtNewPsw->clear();
    ui_->EdtRetypePsw->clear();
    ui_->PnlUserEdit->show();
    // The grid and the button panel stay disabled, so neither the selection nor another action can
    // change while a row is being edited.
    ui_->DBGridUsers->setEnabled(false);
    SetPanelEnabled(ui_->PnlUsersBtns, false);
}

void UsersPage::UsersEndEdit()
{
    ui_->PnlUserEdit->hide();
    ui_->DBGridUsers->setEnabled(true);
    SetPanelEnabled(ui_->PnlUsersBtns, true);
    // Enabling the whole panel would also enable what the user may not do.
    AQbeUsersAfterScroll();
}

void UsersPage::BtnUserPostClick()
{
    UserEditor::Input input;
    input.userLogin = ui_->DBEdtUserLogin->text();
    input.fstName = ui_->DBEdtFstName->text();
    input.secName = ui_->DBEdtSecName->text();
    input.oldPsw = ui_->EdtOldPsw->text();
    input.newPsw = ui_->EdtNewPsw->text();
    input.retypePsw = ui_->EdtRetypePsw->text();
    input.selectedLevel = qint32(ui_->CmBUserLevel->currentData().toLongLong());
    int message = 0;
    try {
        // Post returns a message number for input it refuses, leaving the panel open, and 0 once
        // the row is stored. A failed write throws; the error is shown and the edit stays open.
        message = editor_.Post(input, LiftGlobal::CurrentUserId, session_.level());
    } catch (const std::exception& error) {
        reportError(error);
        return;
    }
    if (message != 0) {
        ShowMessageBox(this, QMessageBox::Information, GetMsg(message));
        return;
    }
    // After the edit ends, Refresh runs with editing false and reads the list in full, then the
    // posted user is selected.
    const int idUser = editor_.postedId();
    announce(idUser);
    UsersEndEdit();
    Refresh();
    MoveToUser(idUser);
}

void UsersPage::BtnUserCancelEditClick()
{
    if (!editor_.editing())
        return;
    // While the question box is open, cancelling_ keeps PnlUserEditExit from asking a second time.
    cancelling_ = true;
    const auto answer = ShowMessageBox(this, QMessageBox::Question, GetMsg(1008),
                                       QMessageBox::Yes | QMessageBox::No);
    cancelling_ = false;
    if (answer == QMessageBox::Yes) {
        editor_.Cancel();
        UsersEndEdit();
    }
    // After a No answer, focus returns to a control inside the panel, so a later move out of the
    // panel asks again.
    if (ui_->PnlUserEdit->isVisible())
        ui_->BtnUserCancelEdit->setFocus();
}

// Ends any edit without asking; does nothing when no row is being edited.
void UsersPage::DropEdit()
{
    if (!editor_.editing())
        return;
    editor_.Cancel();
    UsersEndEdit();
}

void UsersPage::PnlUserEditExit()
{
    if (editor_.editing() && !cancelling_)
        BtnUserCancelEditClick();
}

void UsersPage::focusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window leaves the panel; a message box or
    // another program taking the focus does not.
    if (!now || now->window() != window() || !Inside(old, ui_->PnlUserEdit) ||
        Inside(now, ui_->PnlUserEdit))
        return;
    PnlUserEditExit();
}

void UsersPage::BtnUserDelClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The user is taken before the question: the list may be read again while it is open.
    const int idUser = users_->value(row, QStringLiteral("IdUser")).toInt();
    const QString text =
        GetMsg(1046) + QLatin1Char(' ') + users_->value(row, QStringLiteral("FstName")).toString() +
        QLatin1Char(' ') + users_->value(row, QStringLiteral("SecName")).toString() +
        QLatin1Char('?');
    if (ShowMessageBox(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    try {
        // On a failed removal the error is shown, and there is neither an announcement nor a new
        // reading of the list.
        editor_.Remove(idUser, session_.level());
    } catch (const std::exception& error) {
        reportError(error);
        return;
    }
    announce(idUser);
    Refresh();
}

void UsersPage::announce(int idUser)
{
    // Other workstations and this page learn of the change through this request, which names the
    // user data set and the user's id.
    dm_.SendRefreshRequest(usersDataSet, {}, false, idUser);
}

void UsersPage::reportError(const std::exception& error)
{
    ShowMessageBox(this, QMessageBox::Critical, QString::fromUtf8(error.what()));
}
