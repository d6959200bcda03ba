#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

class MasterRowEditor;
class NoteCellDelegate;
class QTableView;
class SqlDataSet;
class TDmMain;

// The list of service calls or error messages on its page: day numbers shown as times, the
// description's columns, sorting by the title buttons, the refresh that a new record brings and
// the jump to the record's lift on a double click. The note (which first holds the received
// identification text) is typed over in the grid itself.
class RecordListPage : public QObject
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
    };

    // grid shows list; liftList is the selected lift's list of the same records (refreshed with
    // it when open).
    RecordListPage(QTableView* grid, SqlDataSet* list, SqlDataSet* liftList, QList<Column> columns,
                   QObject* parent = nullptr);
    ~RecordListPage() override;

    // The note cells take typing: a changed note is written to table (Services or Errors) with
    // its value bound, and the lists here and on the other workstations are read again; a
    // note the database refuses is shown with its message and opened again as typed.
    void EnableNoteEditing(TDmMain& dataModule, const QString& table);

    QTableView* grid() const { return grid_; }
    SqlDataSet* list() const { return list_; }

    // Reloads the lift's list (only when open) and the list (opening it when closed), keeping
    // the selected record. False when the list could not be read: its rows stay as they were;
    // also while a note is being typed, when the reload follows the closing of the cell.
    bool Refresh();
    // Selects the record with that Id; false when it is not in the list.
    bool MoveToRecord(qint64 key);

    // DBGridServicesDblClick / DbGridErrorsDblClick.
    void GridDblClick();
    // DBGridServicesSortCol and the shared sort handler of the error list.
    void GridSortCol(QTableView* grid, int iColBtn);

signals:
    void liftRequested(const QVariant& idMobil);

private:
    void layOutColumns();
    bool writeNote(int row, const QString& note);
    void selectRow(int row, int column = -1); // column -1: the current one, else the first shown

    QTableView* grid_;
    SqlDataSet* list_;
    SqlDataSet* liftList_;
    QList<Column> columns_;
    bool columnsLaidOut_ = false;
    TDmMain* dataModule_ = nullptr;
    std::unique_ptr<MasterRowEditor> noteEditor_;
    NoteCellDelegate* noteDelegate_ = nullptr;
    std::pair<qint64, QString> refusedNote_; // record Id and text the database last refused
    bool refreshWaiting_ = false; // a reload asked for while a note was being typed
};
