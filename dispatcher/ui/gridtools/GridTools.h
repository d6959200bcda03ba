#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>

class EventLog;
class GridFinder;
class GridLayouts;
class QAction;
class QKeyEvent;
class QMenu;
class QPoint;
class QTableView;
class QWidget;
class TDmMain;
class TFrmLiftSms;
class TModems;

// What the main window's data grids share: the popup menu PMnGrids ("Uložit vzhled tabulky",
// "Najít (Ctrl-F)", "Najít další (F3)", "Poslat SMS"), the keys Ctrl+F and F3, the saved
// layouts, and the SMS to the selected lift. Grids are found by name in the window, so a page
// that brings one of the named grids gets all of it; names the window lacks are skipped.
class GridTools : public QObject
{
    Q_OBJECT

public:
    static const QStringList MenuGrids;   // PMnGrids
    static const QStringList KeyGrids;    // DbGridKeyDown
    static const QStringList LayoutGrids; // layouts loaded at start
    static constexpr auto LiftsGrid = "DbGridMobily";

    // translate: translates a dialog into the current language.
    GridTools(QWidget* window, TDmMain& dataModule, TModems& lines, EventLog& eventLog,
              std::function<void(QWidget*)> translate);

    // Attaches the menu and the keys to the named grids the window has now; a grid attached
    // before is left as it is, so this can run again when pages add grids.
    void AttachGrids();
    void LoadLayouts();

    QMenu* PMnGrids() const { return pmnGrids_; }
    QAction* MnISaveGridColumns() const { return mnISaveGridColumns_; }
    QAction* MnIFindFirst() const { return mnIFindFirst_; }
    QAction* MnIFindNext() const { return mnIFindNext_; }
    QAction* MnISendSms() const { return mnISendSms_; }
    GridFinder& finder() { return *finder_; }
    GridLayouts& layouts() { return *layouts_; }
    TFrmLiftSms& FrmLiftSms(); // created at its first use

    // Handlers, public so that a test drives them as the window does.
    void PMnGridsPopup(QTableView* grid); // prepares the menu for that grid
    // An item of the menu shown for one grid only, on top of the others.
    void AddGridAction(const QString& gridName, QAction* action);
    QTableView* menuGrid() const { return menuGrid_; }
    void MnISaveGridColumnsClick();
    void MnIFindFirstClick();
    void MnIFindNextClick();
    void MnISendSmsClick();
    bool DbGridKeyDown(QTableView* grid, QKeyEvent* event); // true when the key was used
    void DbGridMobilyDblClick();
    // The SMS dialog for the selected lift of AQbeMobil; nothing without an active GSM line.
    void OpenLiftSms();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    int selectedLiftRow() const;

    QWidget* window_;
    TDmMain& dm_;
    TModems& lines_;
    std::function<void(QWidget*)> translate_;
    GridFinder* finder_;
    GridLayouts* layouts_;
    TFrmLiftSms* frmLiftSms_ = nullptr;
    QMenu* pmnGrids_ = nullptr;
    QList<QPair<QString, QAction*>> gridActions_;
    QAction* mnISaveGridColumns_ = nullptr;
    QAction* mnIFindFirst_ = nullptr;
    QAction* mnIFindNext_ = nullptr;
    QAction* mnISendSms_ = nullptr;
    QPointer<QTableView> menuGrid_;
    QList<QPointer<QTableView>> attached_;
};
