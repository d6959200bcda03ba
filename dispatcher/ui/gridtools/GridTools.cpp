/*
 * Wires up what the main window's grids share. The constructor builds the PMnGrids popup and
 * creates a GridFinder and a GridLayouts with the window as parent. AttachGrids finds the grids
 * named in MenuGrids and gives each the popup. Those in KeyGrids also get the Ctrl+F and F3
 * filter, and the lifts grid opens the SMS dialog on a double click. Each popup first records its
 * grid in menuGrid_ through PMnGridsPopup, and the menu items then act on that grid. The SMS path
 * reads the selected row of AQbeMobil, checks the number and an active line, and opens
 * TFrmLiftSms.
 */
#include "GridTools.h"

#include "GridFinder.h"
#include "GridLayouts.h"
#include "LiftGlobal.h"
#include "LiftSmsCommands.h"
#include "MessageBoxes.h"
#include "TDmMain.h"
#include "TFrmLiftSms.h"
#include "TModems.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

// The lists differ: DbGridKlientMobily has the menu but not the keys, and DBGridUsersLog has the
// menu and keys but no saved layout.
const QStringList GridTools::MenuGrids = {
    QStringLiteral("DbGridCalling"), QStringLiteral("DBGridServices"),
    QStringLiteral("DbGridErrors"),  QStringLiteral("DbGridMobily"),
    QStringLiteral("DBGridKlienti"), QStringLiteral("DbGridKlientMobily"),
    QStringLiteral("DBGridUsersLog")};
const QStringList GridTools::KeyGrids = {
    QStringLiteral("DbGridCalling"), QStringLiteral("DBGridServices"),
    QStringLiteral("DbGridErrors"),  QStringLiteral("DbGridMobily"),
    QStringLiteral("DBGridKlienti"), QStringLiteral("DBGridUsersLog")};
const QStringList GridTools::LayoutGrids = {
    QStringLiteral("DbGridCalling"), QStringLiteral("DBGridServices"),
    QStringLiteral("DbGridErrors"),  QStringLiteral("DbGridMobily"),
    QStringLiteral("DBGridKlienti"), QStringLiteral("DbGridKlientMobily")};

namespace {
// Each item gets an object name so it can be found by name, and the same "tag" property of 1 as
// the menu.
QAction* addItem(QMenu* menu, const char* name, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setProperty("tag", 1);
    return action;
}
} // namespace

// The finder and the layouts are QObjects with the window as parent, and they live as long as it
// does.
GridTools::GridTools(QWidget* window, TDmMain& dataModule, TModems& lines, EventLog& eventLog,
                     std::function<void(QWidget*)> translate)
    : QObject(window), window_(window), dm_(dataModule), lines_(lines),
      translate_(std::move(translate)), finder_(new GridFinder(translate_, window)),
      layouts_(new GridLayouts(window, eventLog))
{
    createMenu();
}

void GridTools::createMenu()
{
    pmnGrids_ = new QMenu(window_);
    pmnGrids_->setObjectName(QStringLiteral("PMnGrids"));
    pmnGrids_->setProperty("tag", 1);
    mnISaveGridColumns_ =
        addItem(pmnGrids_, "MnISaveGridColumns", QStringLiteral("Uložit vzhled tabulky"));
    mnIFindFirst_ = addItem(pmnGrids_, "MnIFindFirst", QStringLiteral("Najít (Ctrl-F)"));
    mnIFindNext_ = addItem(pmnGrids_, "MnIFindNext", QStringLiteral("Najít další (F3)"));
    mnISendSms_ = addItem(pmnGrids_, "MnISendSms", QStringLiteral("Poslat SMS"));
    connect(mnISaveGridColumns_, &QAction::triggered, this, &GridTools::MnISaveGridColumnsClick);
    connect(mnIFindFirst_, &QAction::triggered, this, &GridTools::MnIFindFirstClick);
    connect(mnIFindNext_, &QAction::triggered, this, &GridTools::MnIFindNextClick);
    connect(mnISendSms_, &QAction::triggered, this, &GridTools::MnISendSmsClick);
}

void GridTools::AttachGrids()
{
    for (const QString& name : MenuGrids) {
        auto* grid = window_->findChild<QTableView*>(name);
        // A grid already in attached_ is skipped, so a second run adds no second menu connection
        // or filter.
        if (!grid || attached_.contains(grid))
            continue;
        attached_.append(grid);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is prepared for this grid before it pops up, because its items read menuGrid_.
        // For a scroll area the requested point is in viewport coordinates, hence the mapping from
        // the viewport.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            PMnGridsPopup(grid);
            pmnGrids_->popup(grid->viewport()->mapToGlobal(at));
        });
        if (KeyGrids.contains(name))
            grid->installEventFilter(this);
        // Only the lifts grid opens the SMS dialog on a double click.
        if (name == QLatin1String(LiftsGrid))
            connect(grid, &QTableView::doubleClicked, this, &GridTools::DbGridMobilyDblClick);
    }
}

void GridTools::LoadLayouts()
{
    layouts_->LoadLayouts(LayoutGrids);
}

void GridTools::PMnGridsPopup(QTableView* grid)
{
    // menuGrid_ is a QPointer: if the grid is deleted while the menu is open, the handlers get
    // null, and FindInGrid and SaveLayout both return on that.
    menuGrid_ = grid;
    // "Poslat SMS" belongs to the lifts only, and needs a GSM line to send through.
    const bool lifts = grid && grid->objectName() == QLatin1String(LiftsGrid);
    mnISendSms_->setVisible(lifts);
    // On the lifts grid without an active line, the item is shown but disabled.
    mnISendSms_->setEnabled(lifts && lines_.FirstActiveComLine());
    // Per-grid actions appear only over their own grid; with a null grid all of them are hidden.
    for (const auto& [gridName, action] : std::as_const(gridActions_))
        action->setVisible(grid && grid->objectName() == gridName);
}

void GridTools::AddGridAction(const QString& gridName, QAction* action)
{
    const QList<QAction*> items = pmnGrids_->actions();
    // Inserted before the current first item, so the action added last ends up on top.
    pmnGrids_->insertAction(items.isEmpty() ? nullptr : items.first(), action);
    gridActions_.append({gridName, action});
}

void GridTools::MnISaveGridColumnsClick()
{
    layouts_->SaveLayout(menuGrid_);
}

void GridTools::MnIFindFirstClick()
{
    finder_->FindInGrid(menuGrid_, true);
}

void GridTools::MnIFindNextClick()
{
    finder_->FindInGrid(menuGrid_, false);
}

void GridTools::MnISendSmsClick()
{
    OpenLiftSms();
}

bool GridTools::DbGridKeyDown(QTableView* grid, QKeyEvent* event)
{
    // The modifiers must match exactly: Ctrl+Shift+F or Shift+F3 is not taken and goes on to the
    // grid.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        finder_->FindInGrid(grid, true);
        return true;
    }
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        finder_->FindInGrid(grid, false);
        return true;
    }
    return false;
}

bool GridTools::eventFilter(QObject* watched, QEvent* event)
{
    // Only grids in KeyGrids carry this filter; a key that was used is consumed, so the grid does
    // not handle it as well.
    if (event->type() == QEvent::KeyPress) {
        if (auto* grid = qobject_cast<QTableView*>(watched);
            grid && DbGridKeyDown(grid, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void GridTools::DbGridMobilyDblClick()
{
    OpenLiftSms();
}

TFrmLiftSms& GridTools::FrmLiftSms()
{
    // Created on first use with the window as parent, then reused.
    if (!frmLiftSms_)
        frmLiftSms_ = new TFrmLiftSms(translate_, window_);
    return *frmLiftSms_;
}

// The lifts grid's current row; without the grid (or a selection) the dataset's first row.
int GridTools::selectedLiftRow() const
{
    const auto* grid = window_->findChild<QTableView*>(QLatin1String(LiftsGrid));
    // The grid's row indexes the dataset only when the grid shows AQbeMobil itself; otherwise the
    // dataset's first row is used, or -1 when it is empty.
    if (grid && grid->model() == dm_.AQbeMobil && grid->currentIndex().isValid())
        return grid->currentIndex().row();
    return dm_.AQbeMobil->rowCount() > 0 ? 0 : -1;
}

void GridTools::OpenLiftSms()
{
    TFrmLiftSms& dialog = FrmLiftSms();
    const int row = selectedLiftRow();
    TModemInfo* line = lines_.FirstActiveComLine();
    // With no row or no active line, the dialog is not shown and no message is given.
    if (row < 0 || !line)
        return;
    SqlDataSet* lifts = dm_.AQbeMobil;
    const QString number = lifts->value(row, QStringLiteral("TelefonniCislo")).toString().trimmed();
    // The number goes into an AT command: a lift without a plain number gets no dialog.
    if (!LiftSmsCommands::isPlausibleNumber(number)) {
        ShowMessageBox(window_, QMessageBox::Warning, GetMsg(1093) + number);
        return;
    }
    // The header reads "Ulice, VyrobniCislo", e.g. "Hlavní 5, 12345"; the number and line go with
    // it for sending.
    dialog.Prepare(lifts->value(row, QStringLiteral("Ulice")).toString() + QStringLiteral(", ") +
                       lifts->value(row, QStringLiteral("VyrobniCislo")).toString(),
                   number, line);
    // Modal; on sending, the dialog itself queues the commands on the line it was given.
    dialog.exec();
}
