#pragma once

#include "UserEditor.h"

#include <QWidget>

#include <memory>

class QTableView;
class SqlDataSet;
class TDmMain;
class UserSession;

namespace Ui {
class UsersPage;
}

// The users page "Přepínání": the current users (DBGridUsers over AQbeUsers), their buttons
// PnlUsersBtns, the edit panel PnlUserEdit and a user's log-ins and log-outs (PnlUserLog with
// DBGridUsersLog). What a user may do follows his level and whether the row is his own.
class UsersPage : public QWidget
{
    Q_OBJECT

public:
    UsersPage(TDmMain& dataModule, UserSession& session, QWidget* parent = nullptr);
    ~UsersPage() override;

    Ui::UsersPage* ui() const { return ui_.get(); }
    UserEditor& editor() { return editor_; }

    // Reloads the list (opening it when closed), keeps the selected user and applies the rules
    // of the selected row.
    void Refresh();
    int currentRow() const;
    // Selects the user; false when he is not in the list.
    bool MoveToUser(int idUser);

    // Drops a row being added or changed without asking: the window is locking and nobody is
    // left to answer.
    void DropEdit();

    // The AFTERSCROLL request for AQbeUsers: the buttons and the activity list of the row.
    void AQbeUsersAfterScroll();

    // Handlers, public so that a test drives them as the window does.
    void BtnUserAddClick();
    void BtnUserEdtClick();
    void BtnUserDelClick();
    void BtnUserPostClick();
    void BtnUserCancelEditClick();
    void PnlUserEditExit();
    void UsersBeginEdit();
    void UsersEndEdit();
    void DBGridUsersLogSortCol(QTableView* grid, int iColBtn);

private:
    void initGrids();
    void initConnections();
    void layOutColumns();
    void selectRow(int row);
    void fillLevelItems();
    void showRow(int row);
    void loadUserLog(int idUser);
    void focusChanged(QWidget* old, QWidget* now);
    void reportError(const std::exception& error);
    void announce(int idUser);

    std::unique_ptr<Ui::UsersPage> ui_;
    TDmMain& dm_;
    UserSession& session_;
    UserEditor editor_;
    SqlDataSet* users_;
    SqlDataSet* usersLog_;
    bool columnsLaidOut_ = false;
    bool cancelling_ = false;
};
