#pragma once

#include "DateColumns.h"
#include "MsgInfo.h"
#include "ReportsDatabase.h"
#include "TReport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DayNumberDelegate;
class ParameterPage;
class TFrmResultChart;
class QTableView;
class SqlDataSet;

namespace Ui {
class TFrmReports;
}

// The reports viewer's window: the list of the plug-ins' reports, the parameter page a plug-in
// sets up, the result grid and its export to a spreadsheet file.
class TFrmReports : public QWidget
{
    Q_OBJECT

public:
    // Chooses the file of a spreadsheet export, starting in a folder; empty when cancelled.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& folder)>;

    // FormCreate; pluginFolder is where the MXR*.so plug-ins are looked for (the program's
    // folder). A database that cannot be opened is reported and the window opens anyway.
    explicit TFrmReports(const QString& pluginFolder, QWidget* parent = nullptr);
    ~TFrmReports() override; // FormDestroy

    Ui::TFrmReports* ui() const { return ui_.get(); }
    int PreparedIndex() const { return preparedIndex_; }
    bool ListBuilt() const { return listBuilt_; }
    const std::vector<std::unique_ptr<TReport>>& reports() const { return reports_; }
    SqlDataSet* AQbeResult() const { return aqbeResult_; }
    SqlDataSet* AdoQbeQuery01() const { return adoQbeQuery01_; }
    SqlDataSet* AdoQbeQuery02() const { return adoQbeQuery02_; }
    ReportsDatabase& database() { return database_; }
    ParameterPage& parameterPage() { return *parameterPage_; }

    void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }

    // Handlers.
    void FormActivate();
    void CmBLanguagesChange();
    void LiBReportNamesClick();
    void PgCtrlReportsChange();
    void ChBQuery01Click();
    void ChBQuery02Click();
    void BtnDoItClick();
    void DbGridResultSortCol(QTableView* grid, int sortState);
    void SpBtnDestXlsClick();
    // A file name ending in .png writes the result's chart instead of a spreadsheet.
    void BtnSaveToXlsClick();
    // The result as a bar or line chart, when its first column names the rows and the others
    // are numbers; otherwise a box says why not.
    void BtnShowChartClick();
    TFrmResultChart& FrmResultChart();

    // Finds, loads and describes every plug-in; registers their messages.
    void BuildReportList();
    // Resets the parameter page and applies the selected report's visible-controls text.
    void PrepareParameterPage();
    // The parameter text of the page as it stands.
    QString CollectParameterText() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitResultColumns();
    QString resultTitle() const;
    void saveChart(const QString& fileName);
    void FormCreate();
    void initConnections();
    void fillLanguages();
    void translate();
    void registerPluginMessages(const TMsgInfo* table, int count);
    void selectionGridClick(bool checked, QWidget* panel, QTableView* grid);
    bool openGridStatement(QTableView* grid, const QString& statement);
    void setTabShown(QWidget* page, bool shown);
    void showError(const QString& text);
    // An action failed with text: the text, or, when the connection to the server was lost,
    // which action failed and that the connection is opened again.
    void actionFailed(const QString& text);
    // The same for a lost connection only; false (nothing said) for any other failure.
    bool reportIfConnectionLost(const QString& text);
    // Before an action on the database: false, said in a box, when the server cannot be
    // reached now.
    bool connectedForAction();
    void connectionRestored();
    SqlDataSet* dataSetOf(QTableView* grid) const;

    std::unique_ptr<Ui::TFrmReports> ui_;
    QString pluginFolder_;
    ReportsDatabase database_;
    SqlDataSet* aqbeResult_;
    SqlDataSet* adoQbeQuery01_;
    SqlDataSet* adoQbeQuery02_;
    std::unique_ptr<ParameterPage> parameterPage_;
    std::vector<std::unique_ptr<TReport>> reports_;
    int preparedIndex_ = -1;
    bool listBuilt_ = false;
    SaveDialog saveDialog_;
    TFrmResultChart* frmResultChart_ = nullptr;
    // The date columns of the result, as its plug-in said (or the old rule).
    DateColumns resultDates_;
    DayNumberDelegate* resultDelegate_ = nullptr;
};
