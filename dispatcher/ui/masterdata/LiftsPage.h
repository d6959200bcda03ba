#pragma once

#include "DataFieldPanel.h"
#include "MasterRowEditor.h"

#include <QVariant>
#include <QWidget>

#include <memory>

class DbGridNavigator;
class GridEditModel;
class QDateEdit;
class QTableView;
class SqlDataSet;
class TDmMain;

namespace Ui {
class LiftsPage;
}

// The page "Výtahy": the supervised lifts (DbGridMobily over AQbeMobil) with the detail panel
// PnlMobil, and below them the selected lift's inspections (edited in their grid), service
// calls and error messages. Lifts are never deleted: "Vyřadit z evidence" ends them.
class LiftsPage : public QWidget
{
    Q_OBJECT

public:
    LiftsPage(TDmMain& dataModule, QWidget* parent = nullptr);
    ~LiftsPage() override;

    Ui::LiftsPage* ui() const { return ui_.get(); }
    MasterRowEditor& liftEditor() { return lift_; }
    MasterRowEditor& inspectionEditor() { return inspection_; }
    QDateEdit* DtpEdtMobilDatumMontaze() const { return datePicker_; }
    DbGridNavigator* navigator() const { return navigator_; }

    // The page is shown: the lifts are read again (opened when closed), then the shown
    // sub-page.
    void Refresh();
    // A lift or an inspection was changed here or on another workstation.
    void RefreshLifts();
    void RefreshInspections();
    // Selects the lift; false when it is not among the current lifts.
    bool MoveToLift(const QVariant& idMobil);
    int currentRow() const;
    QVariant currentId() const;

    // Handlers, public so that a test drives them as the window does.
    void PgCtrlLiftInfoChange();
    void BtnMobilAddClick();
    void BtnMobilEditClick();
    void BtnMobilRemoveClick();
    void BtnMobilPostClick();
    void BtnMobilCancelEditClick();
    void BtnMobilRevizeAddClick();
    void BtnMobilRevizeEditClick();
    void BtnMobilRevizeDeleteClick();
    void BtnMobilRevizePostClick();
    void BtnMobilRevizeCancelEditClick();
    void MobilBeginEdit();
    void MobilEndEdit();
    void MobilRevizeBeginEdit();
    void MobilRevizeEndEdit();
    void DBEdtMobilDatumMontazeEnter();
    void DtpEdtMobilDatumMontazeChange();
    void DtpEdtMobilDatumMontazeExit();
    void DbGridMobilySortCol(QTableView* grid, int iColBtn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initGrids();
    void initConnections();
    void layOutColumns();
    void MobilAfterScroll();
    void showLift(int row);
    void fillLookups(bool all);
    void selectRow(int row);
    // Asks when the lift could not be identified, refuses a serial number in use.
    bool liftCanBeSaved();
    bool postLift();
    bool postInspection();
    void announce(const QString& dataSet, qint64 key);
    int currentInspectionRow() const;
    void selectInspection(qint64 idRevize);

    std::unique_ptr<Ui::LiftsPage> ui_;
    TDmMain& dm_;
    SqlDataSet* lifts_;
    SqlDataSet* inspections_;
    MasterRowEditor lift_;
    MasterRowEditor inspection_;
    std::unique_ptr<DataFieldPanel> detail_;
    GridEditModel* inspectionModel_ = nullptr;
    DbGridNavigator* navigator_ = nullptr;
    QDateEdit* datePicker_ = nullptr;
    bool columnsLaidOut_ = false;
};
