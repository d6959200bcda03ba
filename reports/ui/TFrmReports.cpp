/*
 * Main window of the reports viewer: it lists the report plug-ins found in a folder, builds a
 * parameter page from the chosen plug-in's visible-controls text, runs the SQL the plug-in makes
 * from the collected parameter text into the result grid, and saves that result as a spreadsheet
 * or CSV file or as a PNG chart. Three SqlDataSet models back the result grid and the two
 * selection grids, and ParameterPage opens selection grids only through openGridStatement.
 * preparedIndex_ records which report's page is built, so entering the parameter tab rebuilds it
 * only when the choice changed, while listBuilt_ lets the list be built once, on the first showing
 * or activation. Database errors go through actionFailed, which tells a lost connection apart from
 * other failures.
 */
#include "TFrmReports.h"

#include "ConnectionKeeper.h"
#include "ResultChart.h"
#include "TFrmResultChart.h"

#include "DayNumberDelegate.h"
#include "InterfaceLanguage.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "NameValueList.h"
#include "ParameterPage.h"
#include "PluginDirectory.h"
#include "ProgramPaths.h"
#include "QtTranslations.h"
#include "Registry.h"
#include "ReportPlugin.h"
#include "ReportsMessages.h"
#include "ResultExport.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TranslateForm.h"
#include "ui_TFrmReports.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSqlRecord>

#include <stdexcept>

namespace {

// The wait cursor for the span of one action, restored however the action ends.
class WaitCursor
{
public:
    // Override cursors stack in Qt, so each instance pushes one and its destructor pops exactly
    // that one, even when the action returns early or throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable: a copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Save dialog over the given folder with three file types; returns the chosen path, or an empty
// string when cancelled or when nothing was selected.
QString ChooseSpreadsheetFile(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDlgXls"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(folder);
    const QStringList filters{QStringLiteral("Microsoft Excel (*.xls)"),
                              QStringLiteral("Microsoft Excel 2007 (*.xlsx)"),
                              QStringLiteral("CSV UTF-8 (*.csv)")};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    // A name typed without extension takes the one of the chosen filter.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        // For the filter "CSV UTF-8 (*.csv)" the last "*." is found, mid past it gives "csv)", and
        // chopped(1) drops the closing parenthesis, leaving "csv".
        const qsizetype dot = f.lastIndexOf(QLatin1String("*."));
        dialog.setDefaultSuffix(f.mid(dot + 2).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// The three datasets are children of the window, so Qt deletes them with it; saveDialog_ holds
// ChooseSpreadsheetFile, which SpBtnDestXlsClick calls with the start folder.
TFrmReports::TFrmReports(const QString& pluginFolder, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TFrmReports>()), pluginFolder_(pluginFolder),
      aqbeResult_(new SqlDataSet(this)), adoQbeQuery01_(new SqlDataSet(this)),
      adoQbeQuery02_(new SqlDataSet(this)), saveDialog_(ChooseSpreadsheetFile)
{
    // Must run first: every step below works on widgets that setupUi creates.
    ui_->setupUi(this);
    aqbeResult_->setObjectName(QStringLiteral("AQbeResult"));
    adoQbeQuery01_->setObjectName(QStringLiteral("AdoQbeQuery01"));
    adoQbeQuery02_->setObjectName(QStringLiteral("AdoQbeQuery02"));
    // One bold 12-pixel font for the whole window; the report title uses the same font at 16
    // pixels.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);
    QFont titleFont = font;
    titleFont.setPixelSize(16);
    ui_->LblSelReportName->setFont(titleFont);

    // Each grid gets its own dataset as model, a day-number delegate and a header with sort
    // buttons; only the result grid's delegate is kept, because BtnDoItClick hands it the date
    // columns of each run.
    const std::pair<QTableView*, SqlDataSet*> grids[] = {{ui_->DbGridResult, aqbeResult_},
                                                         {ui_->DbGridQuery01, adoQbeQuery01_},
                                                         {ui_->DbGridQuery02, adoQbeQuery02_}};
    for (const auto& [grid, dataSet] : grids) {
        grid->setModel(dataSet);
        auto* delegate = new DayNumberDelegate(grid);
        if (grid == ui_->DbGridResult)
            resultDelegate_ = delegate;
        grid->setItemDelegate(delegate);
        InstallSortButtonHeader(grid);
        grid->horizontalHeader()->setFont(font);
    }
    ui_->DBNavigator1->setGrid(ui_->DbGridResult);
    ui_->DbNavQuery01->setGrid(ui_->DbGridQuery01);
    ui_->DbNavQuery02->setGrid(ui_->DbGridQuery02);
    // A drop-down list starts with nothing chosen: without a choice it sends no parameter.
    ui_->CmBHours->setCurrentIndex(-1);

    // The page gets a callback rather than the database: the grid statements it finds are opened
    // through openGridStatement.
    parameterPage_ = std::make_unique<ParameterPage>(
        this, ui_->PnlSetParams, ui_->GrBParam, [this](QTableView* grid, const QString& statement) {
            return openGridStatement(grid, statement);
        });
    // At start only the report list tab shows; the parameter tab appears when a report is picked,
    // and the result tab appears after a run.
    setTabShown(ui_->TaShtSetParams, false);
    setTabShown(ui_->TaShtResult, false);
    ui_->PgCtrlReports->setCurrentWidget(ui_->TaShtViewDll);
    initConnections();
    // FormCreate opens the database and fills the languages; the report list itself waits for
    // FormActivate.
    FormCreate();
}

TFrmReports::~TFrmReports()
{
    // FormDestroy: the reports go before the connections the datasets use.
    reports_.clear();
    // Each dataset is closed and given an empty connection before the database itself is closed.
    for (SqlDataSet* dataSet : {aqbeResult_, adoQbeQuery01_, adoQbeQuery02_}) {
        dataSet->close();
        dataSet->setConnection(QSqlDatabase());
    }
    database_.close();
}

void TFrmReports::initConnections()
{
    connect(ui_->CmBLanguages, &QComboBox::currentIndexChanged, this,
            &TFrmReports::CmBLanguagesChange);
    // Both currentRowChanged and itemClicked lead to LiBReportNamesClick, so clicking the row that
    // is already current still shows its description and its tabs.
    connect(ui_->LiBReportNames, &QListWidget::currentRowChanged, this,
            &TFrmReports::LiBReportNamesClick);
    connect(ui_->LiBReportNames, &QListWidget::itemClicked, this,
            &TFrmReports::LiBReportNamesClick);
    connect(ui_->PgCtrlReports, &QTabWidget::currentChanged, this,
            &TFrmReports::PgCtrlReportsChange);
    connect(ui_->ChBQuery01, &QCheckBox::toggled, this, &TFrmReports::ChBQuery01Click);
    connect(ui_->ChBQuery02, &QCheckBox::toggled, this, &TFrmReports::ChBQuery02Click);
    connect(ui_->BtnDoIt, &QPushButton::clicked, this, &TFrmReports::BtnDoItClick);
    connect(ui_->SpBtnDestXls, &QToolButton::clicked, this, &TFrmReports::SpBtnDestXlsClick);
    connect(ui_->BtnSaveToXls, &QPushButton::clicked, this, &TFrmReports::BtnSaveToXlsClick);
    connect(ui_->BtnShowChart, &QPushButton::clicked, this, &TFrmReports::BtnShowChartClick);
    // The static_cast relies on the constructor's InstallSortButtonHeader having put a
    // SortButtonHeader on each of these grids.
    for (QTableView* grid : {ui_->DbGridResult, ui_->DbGridQuery01, ui_->DbGridQuery02}) {
        connect(static_cast<SortButtonHeader*>(grid->horizontalHeader()),
                &SortButtonHeader::OnSortCol, this, &TFrmReports::DbGridResultSortCol);
    }
    // Rows scrolled into view that the server can no longer give.
    for (SqlDataSet* dataSet : {aqbeResult_, adoQbeQuery01_, adoQbeQuery02_})
        connect(dataSet, &SqlDataSet::readFailed, this, &TFrmReports::actionFailed);
}

void TFrmReports::showError(const QString& text)
{
    ShowMessageBox(this, QMessageBox::Critical, text);
}

// A text that reportIfConnectionLost recognises gets the connection message; any other text is
// shown as it is.
void TFrmReports::actionFailed(const QString& text)
{
    if (!reportIfConnectionLost(text))
        showError(text);
}

// Returns false and shows nothing when the text is not a lost connection; otherwise a single
// message gives the reason and says whether the connection is back already or is still being
// restored.
bool TFrmReports::reportIfConnectionLost(const QString& text)
{
    if (!database_.connectionLost(text))
        return false;
    showError(GetMsg(ReportsMessages::ConnectionLost) + QLatin1Char(' ') + database_.lostReason() +
              QLatin1Char('\n') +
              GetMsg(database_.isConnected() ? ReportsMessages::Reconnected
                                             : ReportsMessages::Reconnecting));
    return true;
}

// Runs on the keeper's connectionRestored signal.
void TFrmReports::connectionRestored()
{
    // The rows the server kept for the grids went with the old connection: read anew.
    for (QTableView* grid : {ui_->DbGridResult, ui_->DbGridQuery01, ui_->DbGridQuery02}) {
        SqlDataSet* dataSet = dataSetOf(grid);
        // Grids that were closed stay closed, and a reopen that fails is skipped without a
        // message.
        if (!dataSet->isOpen() || !database_.openReadOnly(*dataSet))
            continue;
        // Selection grids hide column 0, the row key, again, as openGridStatement does; the result
        // grid shows every column.
        if (grid != ui_->DbGridResult)
            grid->setColumnHidden(0, true);
    }
}

// Gate for each user action that reads the database: true when a connection is available,
// otherwise an error naming the reason and false.
bool TFrmReports::connectedForAction()
{
    if (database_.ensureConnected())
        return true;
    showError(GetMsg(ReportsMessages::DatabaseUnavailable) + QLatin1Char(' ') +
              database_.lostReason());
    return false;
}

void TFrmReports::setTabShown(QWidget* page, bool shown)
{
    // The tab is hidden by its page rather than removed, so the page and its widgets stay in
    // place.
    ui_->PgCtrlReports->setTabVisible(ui_->PgCtrlReports->indexOf(page), shown);
}

void TFrmReports::FormCreate()
{
    // No parameter page is prepared and no report list is built yet; FormActivate builds the list.
    preparedIndex_ = -1;
    listBuilt_ = false;
    // Until the database names the display language, Qt speaks the base language.
    LoadQtTranslations(LiftGlobal::CurrentLanguageId);
    // The viewer's own texts are there even when the database is not.
    LiftGlobal::LoadDefaultMessages(ReportsMessages::table(), ReportsMessages::count(), true);
    // Plug-ins that keep a file (a trace) find the data folder here.
    qputenv("MOVEXA_HOME", QFile::encodeName(ProgramPaths::home()));
    // A failure while opening or translating is shown, and the window still comes up with the
    // default texts.
    try {
        database_.open(ProgramPaths::databaseLocation());
        if (ConnectionKeeper* keeper = database_.mainKeeper())
            connect(keeper, &ConnectionKeeper::connectionRestored, this,
                    &TFrmReports::connectionRestored);
        const QString language = ReadRegistryString(QStringLiteral("\\Software\\Tervolt\\Movexa\\"),
                                                    QStringLiteral("IdLanguage"), true);
        bool whole = false;
        // A missing id, or one that is not a whole decimal number, falls back to 0: " 3 " gives 3,
        // "3a" gives 0.
        const int id = language.trimmed().toInt(&whole, 10);
        LiftGlobal::CurrentLanguageId = !language.isEmpty() && whole ? id : 0;
        // Filled before translate, so the box selects the current id; the check below fills it
        // again when the box came out empty.
        fillLanguages();
        translate();
        // On a new database the first translation writes the first texts: only now is the base
        // language offered.
        if (ui_->CmBLanguages->count() == 0)
            fillLanguages();
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
}

void TFrmReports::fillLanguages()
{
    // Signals are blocked so that clearing and refilling the box does not fire CmBLanguagesChange,
    // which would translate and rebuild the list.
    const QSignalBlocker quiet(ui_->CmBLanguages);
    ui_->CmBLanguages->clear();
    for (const auto& [id, name] : database_.languages()) {
        // Each item carries its language id as data, which CmBLanguagesChange reads back.
        ui_->CmBLanguages->addItem(InterfaceLanguage::displayName(id, name), id);
        if (id == LiftGlobal::CurrentLanguageId)
            ui_->CmBLanguages->setCurrentIndex(ui_->CmBLanguages->count() - 1);
    }
}

void TFrmReports::translate()
{
    // Qt's own texts are loaded for the current language before the window's texts are translated
    // from the database texts.
    LoadQtTranslations(LiftGlobal::CurrentLanguageId);
    TranslateForm(this, nullptr, LiftGlobal::CurrentLanguageId, true, ReportsMessages::table(),
                  ReportsMessages::count(), database_.texts());
}

void TFrmReports::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Offscreen and on some window managers a window is never activated: the first showing
    // counts as the first activation.
    FormActivate();
}

bool TFrmReports::event(QEvent* event)
{
    // Every activation calls FormActivate; listBuilt_ makes every call after the first return at
    // once.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TFrmReports::FormActivate()
{
    if (listBuilt_)
        return;
    // Set before the build, so a build that fails is not retried on every activation.
    listBuilt_ = true;
    try {
        BuildReportList();
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
}

void TFrmReports::registerPluginMessages(const TMsgInfo* table, int count)
{
    // With the database open, a plug-in's messages are translated into the current language from
    // the database texts; without it they keep their default texts.
    if (database_.isOpen())
        TranslateForm(nullptr, nullptr, LiftGlobal::CurrentLanguageId, false, table, count,
                      database_.texts());
    else
        LiftGlobal::LoadDefaultMessages(table, count, false);
}

void TFrmReports::BuildReportList()
{
    {
        // Cleared with signals blocked, so currentRowChanged does not run LiBReportNamesClick on a
        // list that is being emptied.
        const QSignalBlocker quiet(ui_->LiBReportNames);
        ui_->LiBReportNames->clear();
    }
    // reports_ and the list rows stay index for index, which LiBReportNamesClick and BtnDoItClick
    // rely on; a plug-in that fails to load or gives no description gets neither a row nor an
    // entry.
    reports_.clear();
    preparedIndex_ = -1;
    for (const QString& fileName : FindReportPlugins(pluginFolder_)) {
        // The plug-in object is local: only its file name is kept, and the plug-in is opened again
        // by that name when its page or its SQL is needed.
        ReportPlugin plugin(fileName);
        if (!plugin.isLoaded())
            continue;
        // Registered before GetMsg reads the name and description ids below.
        if (const auto messages = plugin.constMessages())
            registerPluginMessages(messages->table, messages->count);
        const auto description = plugin.description();
        if (!description)
            continue;
        auto report = std::make_unique<TReport>();
        report->FileName = fileName;
        report->ReportName = GetMsg(description->first);
        report->ReportDesc = GetMsg(description->second);
        const QSignalBlocker quiet(ui_->LiBReportNames);
        ui_->LiBReportNames->addItem(report->ReportName);
        reports_.push_back(std::move(report));
    }
}

void TFrmReports::CmBLanguagesChange()
{
    const int index = ui_->CmBLanguages->currentIndex();
    // Without a chosen item there is no language to switch to.
    if (index < 0)
        return;
    // The id is set before the connection check, so later translations use the new language even
    // when the database is unreachable now.
    LiftGlobal::CurrentLanguageId = ui_->CmBLanguages->itemData(index).toInt();
    try {
        if (!connectedForAction())
            return;
        translate();
        // Rebuilding the list reloads the plug-ins' messages in the new language and resets
        // preparedIndex_.
        BuildReportList();
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
    }
    // Both tabs are hidden in every outcome, so a report has to be picked again from the list.
    setTabShown(ui_->TaShtSetParams, false);
    setTabShown(ui_->TaShtResult, false);
}

void TFrmReports::LiBReportNamesClick()
{
    const int index = ui_->LiBReportNames->currentRow();
    // A row with no report behind it, or no current row at all, is ignored.
    if (index < 0 || index >= int(reports_.size()))
        return;
    const TReport& report = *reports_[std::size_t(index)];
    ui_->LiBReportDesc->clear();
    ui_->LiBReportDesc->addItems(NameValueList::splitLines(report.ReportDesc));
    ui_->LblSelReportName->setText(report.ReportName);
    // Picking a report offers its parameter tab and hides any old result, which belongs to
    // whatever ran before.
    setTabShown(ui_->TaShtSetParams, true);
    setTabShown(ui_->TaShtResult, false);
}

void TFrmReports::PgCtrlReportsChange()
{
    // Only entering the parameter tab builds the page, and only when the chosen report differs
    // from the one built last, so values entered there survive tab switches.
    if (ui_->PgCtrlReports->currentWidget() != ui_->TaShtSetParams)
        return;
    if (ui_->LiBReportNames->currentRow() == preparedIndex_)
        return;
    PrepareParameterPage();
}

void TFrmReports::PrepareParameterPage()
{
    setTabShown(ui_->TaShtResult, false);
    // Recorded before the build, so a plug-in that fails to load still counts as prepared and is
    // not retried until the choice changes.
    preparedIndex_ = ui_->LiBReportNames->currentRow();
    NameValueList lines;
    if (preparedIndex_ >= 0 && preparedIndex_ < int(reports_.size())) {
        ReportPlugin plugin(reports_[std::size_t(preparedIndex_)]->FileName);
        if (const auto text = plugin.visibleControls())
            lines = NameValueList::parse(*text);
    }
    // reset runs even when there are no lines, so a report without a visible-controls text shows a
    // page with its tagged controls hidden.
    parameterPage_->reset();
    for (const NameValueList::Entry& line : lines.entries()) {
        parameterPage_->applyLine(line.name, line.value);
        // The page repaints while it is built.
        QCoreApplication::processEvents();
    }
}

void TFrmReports::selectionGridClick(bool checked, QWidget* panel, QTableView* grid)
{
    // Checking the box shows the panel and its grid and translates the grid's titles; unchecking
    // it only hides the panel and keeps the grid's rows.
    panel->setVisible(checked);
    if (!checked)
        return;
    grid->show();
    try {
        TranslateForm(this, grid, LiftGlobal::CurrentLanguageId, false, nullptr, 0,
                      database_.texts());
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
    }
}

void TFrmReports::ChBQuery01Click()
{
    selectionGridClick(ui_->ChBQuery01->isChecked(), ui_->PnlQuery01, ui_->DbGridQuery01);
}

void TFrmReports::ChBQuery02Click()
{
    selectionGridClick(ui_->ChBQuery02->isChecked(), ui_->PnlQuery02, ui_->DbGridQuery02);
}

SqlDataSet* TFrmReports::dataSetOf(QTableView* grid) const
{
    // Null for a null grid, or for a grid whose model is not a SqlDataSet.
    return grid ? qobject_cast<SqlDataSet*>(grid->model()) : nullptr;
}

bool TFrmReports::openGridStatement(QTableView* grid, const QString& statement)
{
    SqlDataSet* dataSet = dataSetOf(grid);
    // Fails without touching the dataset when there is no dataset or no database; past this point
    // the old rows are dropped before the new statement is tried.
    if (!dataSet || !database_.ensureConnected() || !database_.isOpen())
        return false;
    dataSet->close();
    dataSet->setStatement(statement);
    if (!database_.openReadOnly(*dataSet)) {
        // A statement the plug-in got wrong leaves the grid empty, as ever; a lost server is said.
        reportIfConnectionLost(dataSet->lastErrorText());
        return false;
    }
    // The first field is the row's key, which the parameter text carries.
    grid->setColumnHidden(0, true);
    // The current cell goes to row 0, column 1, because column 0 is hidden; with a single column
    // it stays at column 0, since min(1, 1 - 1) is 0.
    if (dataSet->rowCount() > 0)
        grid->setCurrentIndex(dataSet->index(0, std::min(1, dataSet->columnCount() - 1)));
    return true;
}

QString TFrmReports::CollectParameterText() const
{
    // Collected anew on every call, so the text reflects the controls as they are when the report
    // runs.
    return parameterPage_->collect().text();
}

void TFrmReports::BtnDoItClick()
{
    // The wait cursor stays up to the end of the function, through translation and column fitting
    // as well.
    const WaitCursor wait;
    // The old result is closed first, so a failed or empty run leaves no stale rows in the result
    // tab.
    aqbeResult_->close();
    try {
        if (!connectedForAction())
            return;
        // When no report is prepared, or the plug-in does not load or gives no SQL, nothing runs
        // and the result tab still shows, empty.
        if (preparedIndex_ >= 0 && preparedIndex_ < int(reports_.size())) {
            ReportPlugin plugin(reports_[std::size_t(preparedIndex_)]->FileName);
            const QString parameters = CollectParameterText();
            if (const auto sql =
                    plugin.isLoaded() ? plugin.sqlWithParams(parameters) : std::nullopt) {
                // Worked out from the same parameter text; without them resultDates_ is an empty
                // DateColumns, which the export and the chart also use.
                const std::optional<QStringList> dates = plugin.dateColumns(parameters);
                resultDates_ = dates ? DateColumns(*dates) : DateColumns();
                resultDelegate_->setDateColumns(resultDates_);
                aqbeResult_->setStatement(*sql);
                // A failed open becomes an exception, so it goes down the same actionFailed path
                // as the other errors.
                if (!database_.openReadOnly(*aqbeResult_))
                    throw std::runtime_error(aqbeResult_->lastErrorText().toStdString());
            }
        }
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
        // On failure the tabs stay as they were.
        return;
    }
    setTabShown(ui_->TaShtResult, true);
    try {
        // Column titles are translated only when a result is open.
        if (aqbeResult_->isOpen())
            TranslateForm(this, ui_->DbGridResult, LiftGlobal::CurrentLanguageId, false, nullptr, 0,
                          database_.texts());
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
    }
    fitResultColumns();
    ui_->PgCtrlReports->setCurrentWidget(ui_->TaShtResult);
}

void TFrmReports::fitResultColumns()
{
    // Titles and the rows read so far whole, a long text up to a third of the grid (the rest
    // in its tool tip).
    QTableView* grid = ui_->DbGridResult;
    grid->resizeColumnsToContents();
    // With a 900-pixel viewport a column may be at most 300 pixels wide; below a 600-pixel
    // viewport the limit stays 200.
    const int widest = std::max(grid->viewport()->width() / 3, 200);
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->columnWidth(column) > widest)
            grid->setColumnWidth(column, widest);
    }
}

// Slot for each grid's sort-button header; the int argument is unused, and the column comes from
// the current cell.
void TFrmReports::DbGridResultSortCol(QTableView* grid, int)
{
    SqlDataSet* dataSet = dataSetOf(grid);
    if (!dataSet || !dataSet->isOpen())
        return;
    // Read before sorting, so the current cell can be put back on the same column afterwards.
    const int column = grid->currentIndex().column();
    if (!connectedForAction())
        return;
    if (!SortGridByColumn(grid, dataSet)) {
        // A failure is reported only when it left the dataset closed with an error text; otherwise
        // it passes without a message.
        if (!dataSet->isOpen() && !dataSet->lastErrorText().isEmpty())
            actionFailed(dataSet->lastErrorText());
        return;
    }
    // On selection grids the key column is hidden again, as after openGridStatement.
    if (grid != ui_->DbGridResult)
        grid->setColumnHidden(0, true);
    if (column >= 0 && grid->currentIndex().isValid())
        grid->setCurrentIndex(dataSet->index(grid->currentIndex().row(), column));
}

void TFrmReports::SpBtnDestXlsClick()
{
    const QString current = ui_->CmBDstXls->currentText().trimmed();
    // The dialog opens in the folder of the typed file, or in the home folder when the box is
    // empty; "/data/out/r.xls" gives "/data/out".
    const QString folder = current.isEmpty() ? ProgramPaths::home() : QFileInfo(current).path();
    const QString chosen = saveDialog_ ? saveDialog_(this, folder) : QString();
    if (!chosen.isEmpty())
        ui_->CmBDstXls->setEditText(chosen);
}

void TFrmReports::BtnSaveToXlsClick()
{
    const QString fileName = ui_->CmBDstXls->currentText().trimmed();
    if (fileName.isEmpty())
        return;
    // A name not yet in the box, compared without regard to case, is added to its list, and
    // setEditText puts the exact name back in the edit field.
    if (ui_->CmBDstXls->findText(fileName, Qt::MatchFixedString) < 0) {
        ui_->CmBDstXls->addItem(fileName);
        ui_->CmBDstXls->setEditText(fileName);
    }
    // The name is remembered before this check, so it is kept even when there is nothing to save.
    if (!aqbeResult_->isOpen())
        return;
    // A .png name saves the result's chart instead of its rows.
    if (fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        saveChart(fileName);
        return;
    }

    QStringList titles;
    for (int column = 0; column < aqbeResult_->columnCount(); ++column)
        titles << aqbeResult_->headerData(column, Qt::Horizontal).toString();
    // Checked after the titles are read and before any row is read for the file.
    if (!connectedForAction())
        return;

    QProgressDialog progress(GetMsg(ReportsMessages::ExportProgress),
                             GetMsg(ReportsMessages::CancelExport), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    // The progress dialog appears only when the export runs longer than half a second.
    progress.setMinimumDuration(500);
    // A result of unknown size shows a busy bar.
    const ResultExport::Result result = ResultExport::write(
        fileName, titles, aqbeResult_, resultDates_, [&progress](int done, int total) {
            // The range is set on every call; a total of 0 makes a 0..0 range and so a busy bar,
            // and returning false stops the export once Cancel is pressed.
            progress.setMaximum(total);
            progress.setValue(total > 0 ? done : 0);
            return !progress.wasCanceled();
        });
    progress.reset();
    if (result.outcome == ResultExport::Outcome::Written) {
        // As after walking the result: on its last row.
        aqbeResult_->fetchAll();
        // A current column of -1 (no current cell) becomes 0, so the last row's first cell is
        // chosen.
        if (aqbeResult_->rowCount() > 0)
            ui_->DbGridResult->setCurrentIndex(
                aqbeResult_->index(aqbeResult_->rowCount() - 1,
                                   std::max(ui_->DbGridResult->currentIndex().column(), 0)));
    }

    // Each outcome gets its own message; only a write error and a read failure are shown as
    // errors, and a read failure goes through the lost-connection check.
    switch (result.outcome) {
    case ResultExport::Outcome::Written:
        ShowMessageBox(this, QMessageBox::Information,
                       GetMsg(ReportsMessages::FileCreated) + fileName);
        break;
    case ResultExport::Outcome::CannotCreate:
        ShowMessageBox(this, QMessageBox::Information,
                       GetMsg(ReportsMessages::CannotCreateFile) + fileName);
        break;
    case ResultExport::Outcome::TooManyRows:
        ShowMessageBox(this, QMessageBox::Information, GetMsg(ReportsMessages::TooManyRowsForXls));
        break;
    case ResultExport::Outcome::WriteFailed:
        showError(GetMsg(ReportsMessages::WriteFailed) + result.errorText);
        break;
    case ResultExport::Outcome::Cancelled:
        ShowMessageBox(this, QMessageBox::Information, GetMsg(ReportsMessages::ExportCancelled));
        break;
    case ResultExport::Outcome::ReadFailed:
        actionFailed(result.errorText);
        break;
    }
}

QString TFrmReports::resultTitle() const
{
    // The chart's title is the name of the selected report, empty when no report is selected.
    const QListWidgetItem* report = ui_->LiBReportNames->currentItem();
    return report ? report->text() : QString();
}

TFrmResultChart& TFrmReports::FrmResultChart()
{
    // Created on first use as a child of this window and translated once; later calls return the
    // same dialog.
    if (!frmResultChart_) {
        frmResultChart_ = new TFrmResultChart(this);
        TranslateForm(frmResultChart_, nullptr, LiftGlobal::CurrentLanguageId, false, nullptr, 0,
                      database_.texts());
    }
    return *frmResultChart_;
}

void TFrmReports::BtnShowChartClick()
{
    if (!aqbeResult_->isOpen())
        return;
    // Some results give no chart: ResultChart::FromModel signals that with an empty value.
    const std::optional<ResultChart> chart = ResultChart::FromModel(*aqbeResult_, resultDates_);
    if (!chart) {
        ShowMessageBox(this, QMessageBox::Information, GetMsg(ReportsMessages::NoChart));
        return;
    }
    // The chart dialog starts in the same folder as the spreadsheet target.
    const QString current = ui_->CmBDstXls->currentText().trimmed();
    TFrmResultChart& dialog = FrmResultChart();
    dialog.showResult(*chart, resultTitle(),
                      current.isEmpty() ? ProgramPaths::home() : QFileInfo(current).path());
    dialog.exec();
}

void TFrmReports::saveChart(const QString& fileName)
{
    const std::optional<ResultChart> chart = ResultChart::FromModel(*aqbeResult_, resultDates_);
    if (!chart) {
        ShowMessageBox(this, QMessageBox::Information, GetMsg(ReportsMessages::NoChart));
        return;
    }
    TFrmResultChart& dialog = FrmResultChart();
    // Drawn with the dialog's current chart kind without showing the dialog, then written as a
    // 1200 by 700 pixel picture.
    dialog.view().draw(*chart, dialog.kind(), resultTitle());
    if (dialog.view().savePng(fileName, QSize(1200, 700)))
        ShowMessageBox(this, QMessageBox::Information,
                       GetMsg(ReportsMessages::FileCreated) + fileName);
    else
        ShowMessageBox(this, QMessageBox::Information,
                       GetMsg(ReportsMessages::ChartNotSaved) + fileName);
}
