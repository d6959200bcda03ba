#pragma once

#include "EditNavigator.h"

#include <QSqlDatabase>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ConnectionKeeper;
class InterTextsStore;
class QComboBox;
class QTableView;
class SqlDataSet;

namespace Ui {
class TFrmLanguage;
}

// The translation editor: the texts of a source and a target language side by side; the target's
// display names and hints are edited, copied from the source, imported from another database
// file or exchanged with translators as CSV.
class TFrmLanguage : public QWidget
{
    Q_OBJECT

public:
    // Asks for a file: save true for a file to write. Empty text: the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent, bool save, const QString& filter)>;

    // FormCreate: opens the database named by the program paths; a database that cannot be
    // opened is reported and the window stays empty.
    explicit TFrmLanguage(QWidget* parent = nullptr);
    ~TFrmLanguage() override;

    Ui::TFrmLanguage* ui() const { return ui_.get(); }
    SqlDataSet* AQbeSrcLanguage = nullptr;
    SqlDataSet* AQbeDstLanguage = nullptr;
    QSqlDatabase ADOConnMain() const { return db_; }
    bool databaseOpen() const { return store_ != nullptr; }

    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    bool dstEditing() const { return dstEditing_; }

    void CmBSrcLanguagesChange(int index);
    void CmBDstLanguagesChange(int index);
    void BtnCopyLngClick();
    void BtnDstImportClick();
    void BtnDstExportCsvClick();
    void BtnDstImportCsvClick();
    void DbGridSrcLngDblClick();
    void DbGridDstLngDblClick();
    void DbGridSrcLngSortCol(QTableView* grid, int iColBtn); // both grids
    void DbNavSrcLngClick(EditNavigator::Button button);
    void DbNavDstLngClick(EditNavigator::Button button);

private:
    void FormCreate();
    void initGrid(QTableView* grid, SqlDataSet* dataSet);
    void titleGrid(SqlDataSet* dataSet);
    void initConnections();
    void fillLanguages(QComboBox* box, const QList<std::pair<int, QString>>& languages);
    static std::optional<int> chosenLanguage(const QComboBox* box);
    void chooseLanguage(QComboBox* box, SqlDataSet* dataSet, int index);
    void UpdateCopyButton();
    void showRow(QTableView* grid, SqlDataSet* dataSet, int row);
    void moveTo(QTableView* grid, int row);
    // Moves the other grid to the row of the same control, when it has one.
    void matchRow(QTableView* fromGrid, SqlDataSet* from, QTableView* toGrid, SqlDataSet* to);
    void navigate(QTableView* grid, SqlDataSet* dataSet, EditNavigator::Button button);
    void dstRowChanged(int current, int previous);
    bool PostDst(); // false: the database refused, the row stays in editing
    void CancelDst();
    // Where the target row in editing stands now, -1 when the grid no longer has it.
    int editedDstRow();
    void requery(QTableView* grid, SqlDataSet* dataSet);
    void showError(const QString& text);
    // An action failed with text: the text, or, when the connection to the server was lost, that
    // the action was not carried out and whether the connection stands again.
    void actionFailed(const QString& text);
    // Before an action on the database: false, said in a box, when the server cannot be reached.
    bool connectedForAction();
    // The grids show again what the database holds.
    void connectionRestored();

    std::unique_ptr<Ui::TFrmLanguage> ui_;
    QSqlDatabase db_;
    std::unique_ptr<InterTextsStore> store_;
    ConnectionKeeper* keeper_ = nullptr; // on a server only
    EditNavigator* DbNavSrcLng = nullptr;
    EditNavigator* DbNavDstLng = nullptr;
    FileChooser fileChooser_;
    bool dstEditing_ = false;
    bool showingDst_ = false; // the boxes are being filled, not edited
    QString dstEditedName_;   // control name of the target row in editing
};
