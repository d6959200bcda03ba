/*
 * Runs the translation editor window. The source language on the left is read-only, and the target
 * language on the right has an editable display name and hint. FormCreate opens the database named
 * by ProgramPaths, builds the InterTextsStore and, for a server URL, a ConnectionKeeper. The two
 * SqlDataSet objects share one statement and differ only in the IdLang parameter each combo box
 * sets. Actions first post a pending target edit (PostDst) and check the connection
 * (connectedForAction). Failures go through actionFailed, which tells a lost connection from other
 * errors, and afterwards requery re-reads a grid, returning to the current row by control name.
 */
#include "TFrmLanguage.h"

#include "ui_TFrmLanguage.h"

#include "ConnectionKeeper.h"
#include "DatabaseConnection.h"
#include "InterTextsStore.h"
#include "InterfaceLanguage.h"
#include "LanguageMessages.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "PrivateFiles.h"
#include "ProgramPaths.h"
#include "QtTranslations.h"
#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "TextsCsv.h"
#include "TextsImport.h"
#include "TranslateForm.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QSqlRecord>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace {
// 11206655 of the original (blue-green-red): light yellow for what cannot be edited.
const QColor readOnlyColour(255, 255, 170);
const QString idLang = QStringLiteral("IdLang");
const QString controlNameField = QStringLiteral("ControlName");
// The editor always shows itself in English where texts for it exist.
constexpr int windowLanguage = 1033;

// The default for fileChooser_. It returns an empty path when the user cancels, and every caller
// stops on an empty path.
QString chooseFile(QWidget* parent, bool save, const QString& filter)
{
    return save ? QFileDialog::getSaveFileName(parent, {}, {}, filter)
                : QFileDialog::getOpenFileName(parent, {}, {}, filter);
}

// The wait cursor for the length of one action, also when it ends with an error.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    // restore() lets a handler drop the wait cursor before it shows an error box. active keeps the
    // destructor from restoring a second time.
    void restore()
    {
        if (active)
            QApplication::restoreOverrideCursor();
        active = false;
    }
    bool active = true;
};
} // namespace

TFrmLanguage::TFrmLanguage(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TFrmLanguage>()), fileChooser_(chooseFile)
{
    ui_->setupUi(this);
    // Arial, bold, 12 pixels for the whole window; child widgets inherit it unless they set their
    // own font.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    arial.setBold(true);
    setFont(arial);
    resize(679, 512);
    ui_->Panel7->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui_->Splitter1->setSizes({333, 346});
    // The yellow Base colour marks what cannot be edited: both grids, the source boxes and the
    // target's control name.
    const QList<QWidget*> readOnly = {ui_->DbGridSrcLng,        ui_->DbGridDstLng,
                                      ui_->DBEdtSrcControlName, ui_->DBEdtSrcDisplayName,
                                      ui_->DBEdtSrcHint,        ui_->DBEdtDstControlName};
    for (QWidget* widget : readOnly) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, readOnlyColour);
        widget->setPalette(palette);
    }
    // The source navigator only moves. The target navigator also posts and cancels.
    DbNavSrcLng = new EditNavigator(ui_->DbNavSrcLng, {EditNavigator::First, EditNavigator::Prior,
                                                       EditNavigator::Next, EditNavigator::Last});
    DbNavDstLng = new EditNavigator(ui_->DbNavDstLng, {EditNavigator::First, EditNavigator::Prior,
                                                       EditNavigator::Next, EditNavigator::Last,
                                                       EditNavigator::Post, EditNavigator::Cancel});
    AQbeSrcLanguage = new SqlDataSet(this);
    AQbeSrcLanguage->setObjectName(QStringLiteral("AQbeSrcLanguage"));
    AQbeDstLanguage = new SqlDataSet(this);
    AQbeDstLanguage->setObjectName(QStringLiteral("AQbeDstLanguage"));
    initGrid(ui_->DbGridSrcLng, AQbeSrcLanguage);
    initGrid(ui_->DbGridDstLng, AQbeDstLanguage);
    initConnections();
    // Runs last, once the grids, navigators and connections exist, because it opens data sets and
    // may call CmBSrcLanguagesChange.
    FormCreate();
}

TFrmLanguage::~TFrmLanguage()
{
    // The name is taken before db_ is cleared. The data sets and the store drop their copies of
    // the connection first, so that removeDatabase finds it out of use.
    const QString name = db_.connectionName();
    AQbeSrcLanguage->close();
    AQbeDstLanguage->close();
    AQbeSrcLanguage->setConnection({});
    AQbeDstLanguage->setConnection({});
    store_.reset();
    db_ = QSqlDatabase();
    // An empty name means FormCreate never opened a database.
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

void TFrmLanguage::initGrid(QTableView* grid, SqlDataSet* dataSet)
{
    grid->setModel(dataSet);
    // On a server the texts of a language are read a window at a time as the grid shows them.
    dataSet->setServerCursor(true);
    InstallSortButtonHeader(grid);
    // Rows are one text line plus 4 pixels high.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    // IdLanguage is carried, not shown.
    connect(dataSet, &SqlDataSet::opened, grid, [this, grid, dataSet] {
        grid->setColumnHidden(0, true);
        // The titles are applied again on every open of the data set.
        titleGrid(dataSet);
    });
}

// Titles come from the labels' text, already translated by TranslateForm, without a trailing
// colon. Example: a label "Hint:" titles the Hint column "Hint". The source labels title both
// grids.
void TFrmLanguage::titleGrid(SqlDataSet* dataSet)
{
    // The columns are titled like the boxes below the grids, in the window's language.
    const std::pair<const char*, QLabel*> titles[] = {{"ControlName", ui_->LblSrcControlName},
                                                      {"DisplayName", ui_->LblSrcDisplayName},
                                                      {"Hint", ui_->LblSrcHint}};
    for (const auto& [field, label] : titles) {
        const int column = dataSet->record().indexOf(QLatin1String(field));
        QString title = label->text();
        if (title.endsWith(QLatin1Char(':')))
            title.chop(1);
        // A field the result lacks (column -1) keeps its header.
        if (column >= 0)
            dataSet->setHeaderData(column, Qt::Horizontal, title);
    }
    // Every title whole, with its sort button; the texts below scroll.
    QTableView* grid = dataSet == AQbeSrcLanguage ? ui_->DbGridSrcLng : ui_->DbGridDstLng;
    QHeaderView* header = grid->horizontalHeader();
    // Sections only grow: each takes the larger of its current width and its title's size hint.
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(
            column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
}

void TFrmLanguage::initConnections()
{
    connect(ui_->CmBSrcLanguages, &QComboBox::activated, this,
            &TFrmLanguage::CmBSrcLanguagesChange);
    connect(ui_->CmBDstLanguages, &QComboBox::activated, this,
            &TFrmLanguage::CmBDstLanguagesChange);
    connect(ui_->BtnCopyLng, &QPushButton::clicked, this, &TFrmLanguage::BtnCopyLngClick);
    connect(ui_->BtnDstImport, &QPushButton::clicked, this, &TFrmLanguage::BtnDstImportClick);
    connect(ui_->BtnDstExportCsv, &QPushButton::clicked, this, &TFrmLanguage::BtnDstExportCsvClick);
    connect(ui_->BtnDstImportCsv, &QPushButton::clicked, this, &TFrmLanguage::BtnDstImportCsvClick);
    connect(ui_->DbGridSrcLng, &QTableView::doubleClicked, this,
            &TFrmLanguage::DbGridSrcLngDblClick);
    connect(ui_->DbGridDstLng, &QTableView::doubleClicked, this,
            &TFrmLanguage::DbGridDstLngDblClick);
    // Both headers use the one sort handler, which finds its data set from the grid it is given.
    for (QTableView* grid : {ui_->DbGridSrcLng, ui_->DbGridDstLng})
        connect(qobject_cast<SortButtonHeader*>(grid->horizontalHeader()),
                &SortButtonHeader::OnSortCol, this, &TFrmLanguage::DbGridSrcLngSortCol);
    connect(DbNavSrcLng, &EditNavigator::clicked, this, &TFrmLanguage::DbNavSrcLngClick);
    connect(DbNavDstLng, &EditNavigator::clicked, this, &TFrmLanguage::DbNavDstLngClick);
    connect(ui_->DbGridSrcLng->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                showRow(ui_->DbGridSrcLng, AQbeSrcLanguage, current.row());
            });
    connect(ui_->DbGridDstLng->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                dstRowChanged(current.row(), previous.row());
            });
    // The first edit of a target text starts editing and remembers the row's control name, and
    // later keystrokes change nothing here. With no row shown (an empty control name), typing
    // starts no edit.
    for (QLineEdit* edit : {ui_->DBEdtDstDisplayName, ui_->DBEdtDstHint})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (dstEditing_ || ui_->DBEdtDstControlName->text().isEmpty())
                return;
            dstEditing_ = true;
            dstEditedName_ = ui_->DBEdtDstControlName->text();
            DbNavDstLng->setEditing(true);
        });
}

void TFrmLanguage::FormCreate()
{
    static std::atomic<int> windows = 0;
    // The window shows the base texts (Czech) unless language 1033 was translated; Qt's own
    // buttons and dialogs follow the base language.
    LoadQtTranslations(0);
    try {
        const QString location = ProgramPaths::databaseLocation();
        // The editor edits texts in a database the dispatcher made; it never makes an empty one.
        if (!DatabaseConnection::isUrl(location) && !QFileInfo::exists(location))
            throw std::runtime_error(location.toStdString() + ": no such database file");
        // Each window gets its own connection name from the counter, so a second window does not
        // replace the first one's connection.
        db_ = DatabaseConnection::open(QStringLiteral("MovexaLanguage%1").arg(++windows), location);
    } catch (const std::exception& error) {
        // Also on the console, and only once the window stands: offscreen nobody sees the box.
        const QString text = QString::fromUtf8(error.what());
        qWarning("MovexaLanguage: %s", error.what());
        QTimer::singleShot(0, this, [this, text] { showError(text); });
        // Without a store, the copy, import and CSV buttons stay disabled.
        UpdateCopyButton();
        return;
    }
    // The store shares db_. The keeper exists only for a server URL, and with no keeper every
    // action goes ahead without a connection check.
    store_ = std::make_unique<InterTextsStore>(db_);
    if (DatabaseConnection::isUrl(ProgramPaths::databaseLocation())) {
        keeper_ =
            new ConnectionKeeper(db_.connectionName(), ProgramPaths::databaseLocation(), this);
        connect(keeper_, &ConnectionKeeper::connectionRestored, this,
                &TFrmLanguage::connectionRestored);
    }
    for (SqlDataSet* dataSet : {AQbeSrcLanguage, AQbeDstLanguage}) {
        dataSet->setConnection(db_);
        // Both sides run the same statement; only the IdLang value each combo box sets tells them
        // apart.
        dataSet->setStatement(InterTextsStore::TextsStatement());
    }
    try {
        QList<std::pair<int, QString>> languages;
        for (const InterTextsStore::Language& language : store_->SourceLanguages())
            languages.append({language.id, language.name});
        fillLanguages(ui_->CmBSrcLanguages, languages);
        // The base language (id 0) is chosen at start and loaded directly, because setCurrentIndex
        // does not emit activated. Without texts of language 0, the source side stays empty.
        const int base = ui_->CmBSrcLanguages->findData(0);
        ui_->CmBSrcLanguages->setCurrentIndex(base);
        if (base >= 0)
            CmBSrcLanguagesChange(base);
        // Translation runs after the source grid is filled and before titleGrid, so the titles
        // take the translated label texts.
        TranslateForm(this, nullptr, windowLanguage, true, LanguageMessages(),
                      LanguageMessageCount(), db_);
        titleGrid(AQbeSrcLanguage);
        titleGrid(AQbeDstLanguage);
        languages.clear();
        for (const InterTextsStore::Language& language : store_->TargetLanguages())
            languages.append({language.id, language.name});
        fillLanguages(ui_->CmBDstLanguages, languages);
        // No target is chosen at start, so the target grid and the target-only buttons stay unused
        // until the user picks one.
        ui_->CmBDstLanguages->setCurrentIndex(-1);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
    UpdateCopyButton();
}

void TFrmLanguage::fillLanguages(QComboBox* box, const QList<std::pair<int, QString>>& languages)
{
    box->clear();
    // Each item carries the language id as its data, which chosenLanguage reads back.
    for (const auto& [id, name] : languages)
        box->addItem(InterfaceLanguage::displayName(id, name), id);
}

std::optional<int> TFrmLanguage::chosenLanguage(const QComboBox* box)
{
    // Index -1, as set for the target at start, means nothing is chosen.
    if (box->currentIndex() < 0)
        return std::nullopt;
    return box->currentData().toInt();
}

void TFrmLanguage::CmBSrcLanguagesChange(int index)
{
    // The source side is never edited, so no post comes first.
    chooseLanguage(ui_->CmBSrcLanguages, AQbeSrcLanguage, index);
}

void TFrmLanguage::CmBDstLanguagesChange(int index)
{
    // A pending edit of the old target is saved first, and the switch is skipped when that fails.
    if (!PostDst())
        return;
    chooseLanguage(ui_->CmBDstLanguages, AQbeDstLanguage, index);
}

void TFrmLanguage::chooseLanguage(QComboBox* box, SqlDataSet* dataSet, int index)
{
    // Nothing happens without a store, or when the server cannot be reached.
    if (index < 0 || !store_ || !connectedForAction())
        return;
    dataSet->setParameter(idLang, box->itemData(index).toInt());
    requery(dataSet == AQbeSrcLanguage ? ui_->DbGridSrcLng : ui_->DbGridDstLng, dataSet);
    UpdateCopyButton();
}

void TFrmLanguage::UpdateCopyButton()
{
    const std::optional<int> target = chosenLanguage(ui_->CmBDstLanguages);
    // Copy needs both languages as CopyEnabled requires. The CSV buttons need a target above 0,
    // and the database import needs only the store.
    ui_->BtnCopyLng->setEnabled(
        store_ && InterTextsStore::CopyEnabled(chosenLanguage(ui_->CmBSrcLanguages), target));
    ui_->BtnDstImport->setEnabled(store_ != nullptr);
    ui_->BtnDstExportCsv->setEnabled(store_ && target && *target > 0);
    ui_->BtnDstImportCsv->setEnabled(ui_->BtnDstExportCsv->isEnabled());
}

void TFrmLanguage::requery(QTableView* grid, SqlDataSet* dataSet)
{
    // A data set never opened and without an IdLang value has nothing to read.
    if (!dataSet->isOpen() && dataSet->parameterValues().value(0).isNull())
        return;
    // Back on the row that was current, found by its control name; the first row otherwise.
    const int current = grid->currentIndex().row();
    const QString name =
        current >= 0 ? dataSet->value(current, controlNameField).toString() : QString();
    // Column 0 is hidden, so the cursor goes to column 1 at least.
    const int column = std::max(grid->currentIndex().column(), 1);
    if (!dataSet->open()) {
        actionFailed(dataSet->lastErrorText());
        return;
    }
    // A negative locate result, meaning the name is gone, gives row 0. Example: a name found at
    // row 7 returns the cursor to row 7.
    const int row = name.isEmpty() ? 0 : std::max(dataSet->locate(controlNameField, name), 0);
    // An empty result has no index to make current, so the boxes are cleared directly.
    if (dataSet->rowCount() > 0)
        grid->setCurrentIndex(dataSet->index(row, column));
    else
        showRow(grid, dataSet, -1);
}

// Row -1 clears the three boxes.
void TFrmLanguage::showRow(QTableView* grid, SqlDataSet* dataSet, int row)
{
    const bool source = grid == ui_->DbGridSrcLng;
    QLineEdit* boxes[] = {source ? ui_->DBEdtSrcControlName : ui_->DBEdtDstControlName,
                          source ? ui_->DBEdtSrcDisplayName : ui_->DBEdtDstDisplayName,
                          source ? ui_->DBEdtSrcHint : ui_->DBEdtDstHint};
    const char* fields[] = {"ControlName", "DisplayName", "Hint"};
    for (int i = 0; i < 3; ++i)
        boxes[i]->setText(row >= 0 ? dataSet->value(row, QLatin1String(fields[i])).toString()
                                   : QString());
}

void TFrmLanguage::moveTo(QTableView* grid, int row)
{
    const int column = std::max(grid->currentIndex().column(), 1);
    // Rows outside the loaded range are ignored, so Prior on the first row and Next past the end
    // do nothing.
    if (row >= 0 && row < grid->model()->rowCount())
        grid->setCurrentIndex(grid->model()->index(row, column));
}

void TFrmLanguage::navigate(QTableView* grid, SqlDataSet* dataSet, EditNavigator::Button button)
{
    const int current = grid->currentIndex().row();
    switch (button) {
    case EditNavigator::First:
        moveTo(grid, 0);
        break;
    case EditNavigator::Prior:
        moveTo(grid, current - 1);
        break;
    case EditNavigator::Next:
        // Next on the last loaded row fetches the next batch first, so a server cursor can be
        // walked to its end.
        if (current + 1 >= dataSet->rowCount() && dataSet->canFetchMore())
            dataSet->fetchMore();
        moveTo(grid, current + 1);
        break;
    case EditNavigator::Last:
        // Last loads every remaining batch before it moves.
        while (dataSet->canFetchMore())
            dataSet->fetchMore();
        moveTo(grid, dataSet->rowCount() - 1);
        break;
    // Post and Cancel are handled by DbNavDstLngClick, and the source navigator has neither.
    default:
        break;
    }
}

void TFrmLanguage::DbNavSrcLngClick(EditNavigator::Button button)
{
    navigate(ui_->DbGridSrcLng, AQbeSrcLanguage, button);
}

void TFrmLanguage::DbNavDstLngClick(EditNavigator::Button button)
{
    if (button == EditNavigator::Post)
        PostDst();
    else if (button == EditNavigator::Cancel)
        CancelDst();
    else
        navigate(ui_->DbGridDstLng, AQbeDstLanguage, button);
}

void TFrmLanguage::dstRowChanged(int current, int previous)
{
    // The edited row is known by its control name: the grid may have been read anew meanwhile
    // (a server connection back), the row then standing elsewhere.
    if (!dstEditing_ ||
        AQbeDstLanguage->value(current, controlNameField).toString() == dstEditedName_) {
        if (!dstEditing_)
            showRow(ui_->DbGridDstLng, AQbeDstLanguage, current);
        return;
    }
    // Moving away saves the edited row; the grid is re-read after the move has finished.
    const QString target = AQbeDstLanguage->value(current, controlNameField).toString();
    Q_UNUSED(previous);
    // On failure the cursor goes back to the edited row, which stays in editing with its typed
    // texts. On success the row chosen by the move is found again by name after the re-read.
    QTimer::singleShot(0, this, [this, target] {
        if (!PostDst()) {
            moveTo(ui_->DbGridDstLng, editedDstRow());
            return;
        }
        const int row = AQbeDstLanguage->locate(controlNameField, target);
        if (row >= 0)
            moveTo(ui_->DbGridDstLng, row);
    });
}

// Returns true when nothing is pending or the save worked, so callers can put it in front of their
// own action.
bool TFrmLanguage::PostDst()
{
    if (!dstEditing_)
        return true;
    const std::optional<int> target = chosenLanguage(ui_->CmBDstLanguages);
    // One statement: stored whole or not at all; refused, the row stays in editing with the
    // texts typed.
    if (!connectedForAction())
        return false;
    try {
        // The texts come from the boxes, not from the grid.
        store_->SaveTexts(target.value_or(0), ui_->DBEdtDstControlName->text(),
                          ui_->DBEdtDstDisplayName->text(), ui_->DBEdtDstHint->text());
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
        return false;
    }
    dstEditing_ = false;
    DbNavDstLng->setEditing(false);
    // The cursor goes back to the edited row before the re-read, so requery returns to that row by
    // its control name.
    moveTo(ui_->DbGridDstLng, editedDstRow());
    requery(ui_->DbGridDstLng, AQbeDstLanguage);
    return true;
}

// Nothing is written. The boxes are refilled from the grid's row, which drops what was typed.
void TFrmLanguage::CancelDst()
{
    if (!dstEditing_)
        return;
    dstEditing_ = false;
    DbNavDstLng->setEditing(false);
    const int row = editedDstRow();
    moveTo(ui_->DbGridDstLng, row);
    // When the edited name is no longer in the grid, the current row's texts are shown.
    showRow(ui_->DbGridDstLng, AQbeDstLanguage,
            row >= 0 ? row : ui_->DbGridDstLng->currentIndex().row());
}

int TFrmLanguage::editedDstRow()
{
    // Negative when the edited name is not among the rows.
    return AQbeDstLanguage->locate(controlNameField, dstEditedName_);
}

void TFrmLanguage::BtnCopyLngClick()
{
    const std::optional<int> source = chosenLanguage(ui_->CmBSrcLanguages);
    const std::optional<int> target = chosenLanguage(ui_->CmBDstLanguages);
    // PostDst runs before the copy, so a pending edit is stored first.
    if (!store_ || !InterTextsStore::CopyEnabled(source, target) || !PostDst() ||
        !connectedForAction())
        return;
    WaitCursor wait;
    try {
        store_->CopyMissing(*source, *target);
    } catch (const std::exception& error) {
        wait.restore();
        actionFailed(QString::fromUtf8(error.what()));
        return;
    }
    // Only the target grid is re-read. The count CopyMissing returns is not shown.
    requery(ui_->DbGridDstLng, AQbeDstLanguage);
}

void TFrmLanguage::DbGridSrcLngDblClick()
{
    matchRow(ui_->DbGridSrcLng, AQbeSrcLanguage, ui_->DbGridDstLng, AQbeDstLanguage);
}

void TFrmLanguage::DbGridDstLngDblClick()
{
    matchRow(ui_->DbGridDstLng, AQbeDstLanguage, ui_->DbGridSrcLng, AQbeSrcLanguage);
}

void TFrmLanguage::matchRow(QTableView* fromGrid, SqlDataSet* from, QTableView* toGrid,
                            SqlDataSet* to)
{
    // Both data sets must be open and the grid clicked must have a current row.
    if (!from->isOpen() || !to->isOpen())
        return;
    const int row = fromGrid->currentIndex().row();
    if (row < 0)
        return;
    // The other grid moves to the row with the same control name, when one is found.
    const int found = to->locate(controlNameField, from->value(row, controlNameField));
    if (found >= 0)
        moveTo(toGrid, found);
}

void TFrmLanguage::DbGridSrcLngSortCol(QTableView* grid, int iColBtn)
{
    Q_UNUSED(iColBtn); // the header keeps the new state for SortGridByColumn
    SqlDataSet* dataSet = grid == ui_->DbGridSrcLng ? AQbeSrcLanguage : AQbeDstLanguage;
    // Sorting the target re-reads it, so a pending edit is saved first.
    if ((dataSet == AQbeDstLanguage && !PostDst()) || !connectedForAction())
        return;
    const int column = grid->currentIndex().column();
    SortGridByColumn(grid, dataSet);
    // Keeps the column the user was in after the sort has moved the current row.
    if (column >= 0 && grid->currentIndex().isValid())
        grid->setCurrentIndex(dataSet->index(grid->currentIndex().row(), column));
}

void TFrmLanguage::BtnDstImportClick()
{
    if (!store_)
        return;
    const QString path =
        fileChooser_(this, false, QStringLiteral("Databáze Movexa (*.db);;Všechny soubory (*)"));
    if (path.isEmpty() || !PostDst() || !connectedForAction())
        return;
    WaitCursor wait;
    try {
        // The import may fill rows of any language, so both open grids are re-read afterwards.
        TextsImport::ImportDatabaseFile(db_, path);
    } catch (const std::exception& error) {
        wait.restore();
        actionFailed(QString::fromUtf8(error.what()));
        return;
    }
    for (auto [grid, dataSet] : {std::pair{ui_->DbGridSrcLng, AQbeSrcLanguage},
                                 std::pair{ui_->DbGridDstLng, AQbeDstLanguage}}) {
        if (dataSet->isOpen())
            requery(grid, dataSet);
    }
    // The cursor is restored before the box, so it does not stay busy while the box waits.
    wait.restore();
    ShowMessageBox(this, QMessageBox::Warning, GetMsg(2001));
}

void TFrmLanguage::BtnDstExportCsvClick()
{
    const std::optional<int> target = chosenLanguage(ui_->CmBDstLanguages);
    if (!store_ || !target)
        return;
    const QString path = fileChooser_(this, true, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty() || !PostDst() || !connectedForAction())
        return;
    try {
        // With no source chosen, language 0 supplies the source columns.
        const QByteArray csv =
            store_->ExportCsv(chosenLanguage(ui_->CmBSrcLanguages).value_or(0), *target);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
            throw std::runtime_error(
                (path + QStringLiteral(": ") + file.errorString()).toStdString());
        PrivateFiles::ApplyUserPermissions(path);
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
        return;
    }
    ShowMessageBox(this, QMessageBox::Information, GetMsg(2005));
}

void TFrmLanguage::BtnDstImportCsvClick()
{
    const std::optional<int> target = chosenLanguage(ui_->CmBDstLanguages);
    if (!store_ || !target)
        return;
    const QString path = fileChooser_(this, false, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty() || !PostDst() || !connectedForAction())
        return;
    QFile file(path);
    // A file that cannot be opened is not a database failure, so it goes to showError rather than
    // actionFailed.
    if (!file.open(QIODevice::ReadOnly)) {
        showError(path + QStringLiteral(": ") + file.errorString());
        return;
    }
    try {
        // The whole file is read into memory; ImportCsv parses and validates it before any write.
        store_->ImportCsv(*target, file.readAll());
    } catch (const TextsCsv::MalformedCsv& error) {
        showError(GetMsg(2003) + QLatin1Char(' ') + QString::number(error.line()) +
                  QStringLiteral(": ") + QString::fromUtf8(error.what()));
        return;
    } catch (const std::exception& error) {
        actionFailed(QString::fromUtf8(error.what()));
        return;
    }
    requery(ui_->DbGridDstLng, AQbeDstLanguage);
    ShowMessageBox(this, QMessageBox::Information, GetMsg(2004));
}

void TFrmLanguage::showError(const QString& text)
{
    ShowMessageBox(this, QMessageBox::Critical, text);
}

void TFrmLanguage::actionFailed(const QString& text)
{
    // Without a keeper, or when the keeper does not take the error for a lost connection, the text
    // is shown as it is.
    if (!keeper_ || !keeper_->CheckAfterFailure(text)) {
        showError(text);
        return;
    }
    const QString reason = keeper_->lastError();
    // The server may be back already (a restart): then the grids are read anew at once.
    keeper_->TryNow();
    // The message is 2006, then the reason, then 2007 when the connection is back or 2008 when it
    // is still being restored.
    showError(GetMsg(2006) + QLatin1Char(' ') + reason + QLatin1Char('\n') +
              GetMsg(keeper_->isConnected() ? 2007 : 2008));
}

bool TFrmLanguage::connectedForAction()
{
    // With no keeper (a local file), actions always go ahead.
    if (!keeper_)
        return true;
    // A connection already seen broken (by an earlier statement) is opened anew first.
    keeper_->CheckAfterFailure();
    if (keeper_->TryNow())
        return true;
    // Message 2009 with the keeper's reason; the caller drops its action.
    showError(GetMsg(2009) + QLatin1Char(' ') + keeper_->lastError());
    return false;
}

void TFrmLanguage::connectionRestored()
{
    // Only grids already open are re-read, each back on its current row by control name.
    for (auto [grid, dataSet] : {std::pair{ui_->DbGridSrcLng, AQbeSrcLanguage},
                                 std::pair{ui_->DbGridDstLng, AQbeDstLanguage}}) {
        if (dataSet->isOpen())
            requery(grid, dataSet);
    }
}
