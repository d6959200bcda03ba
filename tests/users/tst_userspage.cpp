/*
 * Drives the users page of the main window through the fixture: adding, editing, removing and
 * listing users, and checking what each user level may see and do. Each test builds a fresh
 * fixture and starts the window, and most then log in as Administrator with the initial password
 * before acting on the page's buttons and edits. Results are checked in three ways: through the
 * page's widgets, through the data module's datasets AQbeUsers and AQbeUsersLog, and through
 * direct SQL on Users and UsersLog. Message boxes are recorded in fixture.boxes, and a box's
 * answer is taken from fixture.answers.
 */
#include "fixture_users.h"

#include "DbGridDelegate.h"
#include "LiftGlobal.h"
#include "Password.h"
#include "SortButtonHeader.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UserRights.h"
#include "UsersPage.h"
#include "ui_TFrmMain.h"
#include "ui_UsersPage.h"

#include <QtTest>

namespace {
const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1");

// The administrator, a full-access user and an operator.
void addTwoUsers(UsersFixture& fixture)
{
    QVERIFY(fixture.logIn(admin, initialPassword));
    fixture.advance(1);
    QVERIFY(fixture.addUser("zeman", "Adam", "Zeman", "plny-pristup", UserRights::FullAccess));
    fixture.advance(1);
    QVERIFY(fixture.addUser("novak", "Petr", "Novák", "operator1", UserRights::Operator));
}

// Shown when its page is shown (the pages of the panels are not the current ones).
bool ShownOnWindow(QWidget* widget)
{
    // isVisibleTo with the parent ignores whether the tab page holding the panel is current, so
    // only the panel's own shown or hidden state counts.
    return widget->isVisibleTo(widget->parentWidget());
}
} // namespace

class TestUsersPage : public QObject
{
    Q_OBJECT

private slots:
    void administratorAddsUsersListedBySecondName()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        addTwoUsers(fixture);
        SqlDataSet* users = fixture.dm().AQbeUsers;
        QStringList secNames;
        for (int row = 0; row < users->rowCount(); ++row)
            secNames << users->value(row, "SecName").toString();
        // The list is ordered by second name, so the user added last sits between the other two.
        QCOMPARE(secNames, QStringList({"Administrator", "Novák", "Zeman"}));
        QCOMPARE(fixture.page().currentRow(), 1); // the user just added
        QVERIFY(fixture.selectUser("novak"));
        fixture.screenshot("users-administrator");
        const int adminId = fixture.userId(admin);
        // The stored levels are compared as raw integers: one value for full access and one for
        // operator. The operator value appears again wherever a row must end up at operator level.
        QCOMPARE(fixture.scalar("SELECT UserLevel FROM Users WHERE UserLogin = 'zeman'").toInt(),
                 1610612736);
        QCOMPARE(fixture.scalar("SELECT UserLevel FROM Users WHERE UserLogin = 'novak'").toInt(),
                 402653184);
        // PswChangedId records who set the password, here the administrator who added the user.
        QCOMPARE(fixture.scalar("SELECT PswChangedId FROM Users WHERE UserLogin = 'novak'").toInt(),
                 adminId);
        QVERIFY(fixture.scalar("SELECT Inserted FROM Users WHERE UserLogin = 'novak'").isNull());
        QVERIFY(!fixture.scalar("SELECT Changed FROM Users WHERE UserLogin = 'novak'").isNull());
        // The password column holds a hash, not the typed text.
        QVERIFY(IsPasswordHash(
            fixture.scalar("SELECT UserPsw FROM Users WHERE UserLogin = 'novak'").toString()));
        // The grid shows the description's columns, times as times.
        QTableView* grid = fixture.page().ui()->DBGridUsers;
        QStringList shown;
        // Walks the header in visual order, maps each position to the model column and skips
        // hidden columns, so both the order and the choice of columns are checked.
        for (int visual = 0; visual < grid->model()->columnCount(); ++visual) {
            const int logical = grid->horizontalHeader()->logicalIndex(visual);
            if (!grid->isColumnHidden(logical))
                shown << users->record().fieldName(logical);
        }
        QCOMPARE(shown, QStringList({"UserLogin", "FstName", "SecName", "Inserted", "Changed",
                                     "PswChangedTime", "PswChangedName"}));
        // Who set the password, by name: the administrator added the user.
        QCOMPARE(users->value(users->locate("UserLogin", "novak"), "PswChangedName").toString(),
                 QStringLiteral("System Administrator"));
        // Both new users can log in.
        fixture.logOut();
        // Log-in names match regardless of case: "Zeman" and "NOVAK" log in with the names stored
        // in lower case.
        QVERIFY(fixture.logIn("Zeman", "plny-pristup"));
        fixture.logOut();
        QVERIFY(fixture.logIn("NOVAK", "operator1"));
    }

    // The password length is checked at its edges: 5 and 16 characters are refused, 6 and 15 are
    // saved, and an empty password gets the same length message. A log-in name of spaces counts as
    // blank, and the taken-name check ignores case, so "ADMINISTRATOR" collides with
    // Administrator.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("message"); // empty: saved
        const QString length = QStringLiteral("Heslo musí mít délku 6 - 15 znaků.");
        QTest::newRow("5 characters") << "kral"
                                      << "12345"
                                      << "12345" << length;
        QTest::newRow("6 characters") << "kral"
                                      << "123456"
                                      << "123456"
                                      << "";
        QTest::newRow("15 characters") << "kral"
                                       << "123456789012345"
                                       << "123456789012345"
                                       << "";
        QTest::newRow("16 characters") << "kral"
                                       << "1234567890123456"
                                       << "1234567890123456" << length;
        QTest::newRow("no password") << "kral"
                                     << ""
                                     << "" << length;
        QTest::newRow("repetition differs") << "kral"
                                            << "123456"
                                            << "123457"
                                            << "Opakování nového heslo se neshoduje.";
        QTest::newRow("blank log-in name") << "  "
                                           << "123456"
                                           << "123456"
                                           << "Přihlašovací jméno nemůže být prázdné.";
        QTest::newRow("log-in name taken") << "ADMINISTRATOR"
                                           << "123456"
                                           << "123456"
                                           << "Přihlašovací jméno je již použito.";
    }
    void saveChecks()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, retyped);
        QFETCH(QString, message);
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        Ui::UsersPage* ui = fixture.page().ui();
        ui->BtnUserAdd->click();
        // While adding, the grid and the add button are disabled, so the row being edited cannot
        // be left through them.
        QVERIFY(ui->PnlUserEdit->isVisible());
        QVERIFY(ui->DBEdtUserLogin->isEnabled());
        QVERIFY(!ui->DBGridUsers->isEnabled());
        QVERIFY(!ui->BtnUserAdd->isEnabled());
        ui->DBEdtUserLogin->setText(login);
        ui->DBEdtFstName->setText("Jan");
        ui->DBEdtSecName->setText("Král");
        ui->EdtNewPsw->setText(password);
        ui->EdtRetypePsw->setText(retyped);
        ui->BtnUserPost->click();
        const int rows = fixture.scalar("SELECT count(*) FROM Users").toInt();
        if (message.isEmpty()) {
            QVERIFY(fixture.boxes.isEmpty());
            // Two rows mean the administrator plus the new user; on a refused save the count stays
            // at one.
            QCOMPARE(rows, 2);
            QVERIFY(!ui->PnlUserEdit->isVisible());
            fixture.logOut();
            // A saved row must also work as credentials, not just appear in the table.
            QVERIFY(fixture.logIn(login, password));
        } else {
            QCOMPARE(fixture.lastBoxText(), message);
            // Refusals come as information boxes, and the row stays in editing so the user can
            // correct it.
            QCOMPARE(fixture.boxes.last().icon, QMessageBox::Information);
            QCOMPARE(rows, 1);
            // The row stays in editing.
            QVERIFY(ui->PnlUserEdit->isVisible());
            QVERIFY(fixture.page().editor().editing());
        }
    }

    void levelsShowAndHideControls()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        addTwoUsers(fixture);
        Ui::TFrmMain* ui = fixture.window().ui();
        const auto systemAndHardwareShown = [ui] {
            return ui->PgCtrlSettings->isTabVisible(ui->PgCtrlSettings->indexOf(ui->TaShtSystem)) &&
                   ui->PgCtrlSettings->isTabVisible(ui->PgCtrlSettings->indexOf(ui->TaShtHardware));
        };
        // The panels are looked up by object name. The QVERIFY loop stops the test before the
        // predicates could dereference a missing one.
        const QList<QWidget*> editPanels = {
            fixture.window().findChild<QWidget*>("PnlKlientBtns"),
            fixture.window().findChild<QWidget*>("PnlMobilBtns"),
            fixture.window().findChild<QWidget*>("PnlMobilRevizeBts"),
            fixture.window().findChild<QWidget*>("PnlTypObjektuBts"),
            fixture.window().findChild<QWidget*>("PnlTypSluzbyBts")};
        for (QWidget* panel : editPanels)
            QVERIFY(panel);
        const auto panelsShown = [&] {
            return std::all_of(editPanels.begin(), editPanels.end(), ShownOnWindow);
        };
        const auto panelsHidden = [&] {
            return std::none_of(editPanels.begin(), editPanels.end(), ShownOnWindow);
        };
        QVERIFY(systemAndHardwareShown());
        QVERIFY(panelsShown());
        fixture.logOut();
        // An operator loses the system and hardware tabs and every edit panel, but keeps the users
        // tab.
        QVERIFY(fixture.logIn("novak", "operator1"));
        QVERIFY(!ui->PgCtrlSettings->isTabVisible(ui->PgCtrlSettings->indexOf(ui->TaShtSystem)));
        QVERIFY(!ui->PgCtrlSettings->isTabVisible(ui->PgCtrlSettings->indexOf(ui->TaShtHardware)));
        QVERIFY(ui->PgCtrlSettings->isTabVisible(ui->PgCtrlSettings->indexOf(ui->TaShtUsers)));
        QVERIFY(panelsHidden());
        fixture.logOut();
        QVERIFY(fixture.logIn("zeman", "plny-pristup"));
        QVERIFY(systemAndHardwareShown());
        QVERIFY(panelsShown());
    }

    void operatorChangesOnlyHisOwnPassword()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        addTwoUsers(fixture);
        fixture.logOut();
        QVERIFY(fixture.logIn("novak", "operator1"));
        Ui::UsersPage* ui = fixture.page().ui();
        // Another user's row: nothing to do, no activity list.
        QVERIFY(fixture.selectUser("zeman"));
        QVERIFY(!ui->BtnUserAdd->isEnabled());
        QVERIFY(!ui->BtnUserDel->isEnabled());
        QVERIFY(!ui->BtnUserEdt->isEnabled());
        QVERIFY(!ui->PnlUserLog->isVisible());
        // His own row: change, and his own log-ins.
        QVERIFY(fixture.selectUser("novak"));
        QVERIFY(!ui->BtnUserAdd->isEnabled());
        QVERIFY(!ui->BtnUserDel->isEnabled());
        QVERIFY(ui->BtnUserEdt->isEnabled());
        QVERIFY(ui->PnlUserLog->isVisible());
        // One activity row: his single log-in in this test, since addTwoUsers only created him.
        QCOMPARE(fixture.dm().AQbeUsersLog->rowCount(), 1);
        fixture.screenshot("users-operator");
        ui->BtnUserEdt->click();
        fixture.screenshot("users-operator-editing");
        QVERIFY(!ui->DBEdtUserLogin->isEnabled());
        QVERIFY(ui->EdtOldPsw->isEnabled());
        QVERIFY(ui->PnlUserLevel->isVisibleTo(ui->PnlUserEdit));
        // The level selector is shown but disabled, showing his current level.
        QVERIFY(!ui->CmBUserLevel->isEnabled());
        QCOMPARE(ui->CmBUserLevel->currentData().toInt(), UserRights::Operator);
        ui->EdtOldPsw->setText("operator2");
        ui->EdtNewPsw->setText("noveheslo");
        ui->EdtRetypePsw->setText("noveheslo");
        ui->BtnUserPost->click();
        // A wrong old password is refused with a box before anything is written.
        QCOMPARE(fixture.lastBoxText(),
                 QStringLiteral("Dosud platné heslo nebylo správně zadáno."));
        ui->EdtOldPsw->setText("operator1");
        // Even a level chosen behind the disabled selector is not taken.
        ui->CmBUserLevel->setCurrentIndex(ui->CmBUserLevel->findData(UserRights::FullAccess));
        fixture.advance(1);
        ui->BtnUserPost->click();
        // Still one box, the earlier refusal, so the successful save raised none.
        QCOMPARE(fixture.boxes.size(), 1);
        QVERIFY(!ui->PnlUserEdit->isVisible());
        QCOMPARE(fixture.scalar("SELECT UserLevel FROM Users WHERE UserLogin = 'novak'").toInt(),
                 402653184);
        // After changing it himself, he is recorded as the one who set his password.
        QCOMPARE(fixture.scalar("SELECT PswChangedId FROM Users WHERE UserLogin = 'novak'").toInt(),
                 fixture.userId("novak"));
        // The end of editing keeps his limits.
        QVERIFY(!ui->BtnUserAdd->isEnabled());
        fixture.logOut();
        // The old password stops working once the new one is saved.
        QVERIFY(!fixture.logIn("novak", "operator1"));
        QVERIFY(fixture.logIn("novak", "noveheslo"));
        // The rules hold below the window too: another row cannot be saved.
        fixture.page().editor().BeginEdit(
            fixture.dm().AQbeUsers->record(fixture.dm().AQbeUsers->locate("UserLogin", "zeman")));
        UserEditor::Input input;
        input.fstName = "X";
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 fixture.page().editor().Post(input, LiftGlobal::CurrentUserId,
                                                              LiftGlobal::CurrentUserLevel));
    }

    void administratorRowKeepsItsLevel()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        addTwoUsers(fixture);
        Ui::UsersPage* ui = fixture.page().ui();
        QVERIFY(fixture.selectUser(admin));
        QVERIFY(ui->BtnUserEdt->isEnabled());
        QVERIFY(!ui->BtnUserDel->isEnabled());
        ui->BtnUserEdt->click();
        QVERIFY(ui->EdtOldPsw->isEnabled());
        // For the administrator's own row the level panel is hidden, and the old password is
        // required.
        QVERIFY(!ui->PnlUserLevel->isVisibleTo(ui->PnlUserEdit));
        ui->EdtNewPsw->setText("spravce-2");
        ui->EdtRetypePsw->setText("spravce-2");
        ui->BtnUserPost->click();
        QCOMPARE(fixture.lastBoxText(),
                 QStringLiteral("Dosud platné heslo nebylo správně zadáno."));
        ui->EdtOldPsw->setText(initialPassword);
        // A level picked on the hidden selector is ignored: the stored value after the save is
        // still the administrator's.
        ui->CmBUserLevel->setCurrentIndex(ui->CmBUserLevel->findData(UserRights::Operator));
        ui->BtnUserPost->click();
        QVERIFY(!ui->PnlUserEdit->isVisible());
        QCOMPARE(fixture.scalar("SELECT UserLevel FROM Users WHERE UserLogin = ?", {admin}).toInt(),
                 -536870912);

        // Another user's password and level without the old password.
        QVERIFY(fixture.selectUser("zeman"));
        QVERIFY(ui->BtnUserDel->isEnabled());
        ui->BtnUserEdt->click();
        // Editing another user's row, the administrator needs no old password and may change the
        // level. Setting operator stores the same value as for novak.
        QVERIFY(!ui->EdtOldPsw->isEnabled());
        QVERIFY(!ui->LblOldPsw->isEnabled());
        QVERIFY(ui->CmBUserLevel->isEnabled());
        QCOMPARE(ui->CmBUserLevel->currentData().toInt(), UserRights::FullAccess);
        ui->CmBUserLevel->setCurrentIndex(ui->CmBUserLevel->findData(UserRights::Operator));
        ui->EdtNewPsw->setText("zeman-nove");
        ui->EdtRetypePsw->setText("zeman-nove");
        ui->BtnUserPost->click();
        QVERIFY(!ui->PnlUserEdit->isVisible());
        QCOMPARE(fixture.scalar("SELECT UserLevel FROM Users WHERE UserLogin = 'zeman'").toInt(),
                 402653184);
        fixture.logOut();
        QVERIFY(fixture.logIn("zeman", "zeman-nove"));
    }

    void removedUserLeavesTheListAndCannotLogIn()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        addTwoUsers(fixture);
        fixture.logOut();
        QVERIFY(fixture.logIn("novak", "operator1"));
        fixture.logOut();
        QVERIFY(fixture.logIn(admin, initialPassword));
        const int novak = fixture.userId("novak");
        QVERIFY(fixture.selectUser("novak"));
        // The administrator sees anybody's activity.
        QVERIFY(fixture.page().ui()->PnlUserLog->isVisible());
        QCOMPARE(fixture.dm().AQbeUsersLog->rowCount(), 2);
        // Only the first delete prompt gets an answer here: No, which leaves the row in the list.
        // The second click is expected to remove it.
        fixture.answers = {QMessageBox::No};
        fixture.page().ui()->BtnUserDel->click();
        QCOMPARE(fixture.lastBoxText(), QStringLiteral("Smazat uživatele Petr Novák?"));
        QVERIFY(fixture.dm().AQbeUsers->locate("IdUser", novak) >= 0);
        fixture.page().ui()->BtnUserDel->click();
        QCOMPARE(fixture.dm().AQbeUsers->locate("IdUser", novak), -1);
        // Removal keeps the row, marked by a positive Removed value, together with his two
        // activity rows; only the list and the log-in lose him.
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Users WHERE IdUser = ?", {novak}).toInt(), 1);
        QVERIFY(fixture.scalar("SELECT Removed FROM Users WHERE IdUser = ?", {novak}).toDouble() >
                0);
        QCOMPARE(fixture.scalar("SELECT count(*) FROM UsersLog WHERE IdUser = ?", {novak}).toInt(),
                 2);
        fixture.logOut();
        QVERIFY(!fixture.logIn("novak", "operator1"));
        QCOMPARE(fixture.lastBoxText(), QStringLiteral("Chybné jméno nebo heslo."));

        // Removed on another workstation while this list still shows him.
        QVERIFY(fixture.dm().AQbeUsers->locate("UserLogin", "zeman") >= 0);
        // Marks zeman removed just before the database's current time, as another workstation
        // would. The list is not re-read, so it still shows him, but the log-in checks the
        // database and refuses him.
        fixture.dm().ExecuteSql(
            "UPDATE Users SET Removed = Now() - 0.001 WHERE UserLogin = 'zeman'");
        QVERIFY(fixture.dm().AQbeUsers->locate("UserLogin", "zeman") >= 0);
        QVERIFY(!fixture.logIn("zeman", "plny-pristup"));
    }

    void cancelAsksAndKeepsTheRules()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        addTwoUsers(fixture);
        fixture.logOut();
        QVERIFY(fixture.logIn("zeman", "plny-pristup"));
        Ui::UsersPage* ui = fixture.page().ui();
        QVERIFY(fixture.selectUser("zeman"));
        ui->BtnUserEdt->click();
        ui->DBEdtFstName->setText("Adéla");
        // Answering No to the cancel prompt keeps the panel open and puts the focus back on the
        // cancel button. The next click closes the panel without writing the changed first name.
        fixture.answers = {QMessageBox::No};
        ui->BtnUserCancelEdit->click();
        QCOMPARE(fixture.lastBoxText(), QStringLiteral("Zrušit provedené změny?"));
        QVERIFY(ui->PnlUserEdit->isVisible());
        QCOMPARE(fixture.window().focusWidget(), ui->BtnUserCancelEdit);
        ui->BtnUserCancelEdit->click();
        QVERIFY(!ui->PnlUserEdit->isVisible());
        QVERIFY(ui->DBGridUsers->isEnabled());
        QCOMPARE(fixture.scalar("SELECT FstName FROM Users WHERE UserLogin = 'zeman'").toString(),
                 QStringLiteral("Adam"));
        // Full access: no adding, no removing, but everybody's activity.
        QVERIFY(!ui->BtnUserAdd->isEnabled());
        QVERIFY(!ui->BtnUserDel->isEnabled());
        QVERIFY(fixture.selectUser("novak"));
        QVERIFY(ui->PnlUserLog->isVisible());
        QVERIFY(!ui->BtnUserEdt->isEnabled());
    }

    void leavingTheEditPanelAsksToCancel()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        // The window must be active for the focus change below to reach the edit panel and raise
        // its prompt.
        fixture.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window()));
        Ui::UsersPage* ui = fixture.page().ui();
        ui->BtnUserAdd->click();
        QCOMPARE(QApplication::focusWidget(), ui->DBEdtUserLogin);
        fixture.answers = {QMessageBox::Yes};
        // A control outside the panel takes the focus.
        fixture.window().ui()->PgCtrlMain->tabBar()->setFocus();
        QCOMPARE(fixture.lastBoxText(), QStringLiteral("Zrušit provedené změny?"));
        QVERIFY(!ui->PnlUserEdit->isVisible());
        QVERIFY(!fixture.page().editor().editing());
    }

    void activityListSortsByItsTitles()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // Two full log-in and log-out cycles plus the current log-in give five activity rows,
        // three LOGIN and two LOGOUT.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(fixture.logIn(admin, initialPassword));
            fixture.logOut();
        }
        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.selectUser(admin));
        SqlDataSet* log = fixture.dm().AQbeUsersLog;
        const auto column = [log](const char* field) {
            QStringList result;
            for (int row = 0; row < log->rowCount(); ++row)
                result << log->value(row, field).toString();
            return result;
        };
        const auto times = [log] {
            QList<double> result;
            for (int row = 0; row < log->rowCount(); ++row)
                result << log->value(row, "ActionTime").toDouble();
            return result;
        };
        QCOMPARE(log->rowCount(), 5);
        QList<double> expected = times();
        // By default the list shows the newest entry first.
        QVERIFY(std::is_sorted(expected.rbegin(), expected.rend())); // newest first
        QTableView* grid = fixture.page().ui()->DBGridUsersLog;
        auto* header = qobject_cast<SortButtonHeader*>(grid->horizontalHeader());
        QVERIFY(header);
        QVERIFY(header->sortButtonsShown());
        // setSortState takes the field index times two. With that even value the test expects
        // ascending order, as the comparisons after each sort show.
        header->setSortState(log->fieldIndex("ActionTxt") * 2);
        emit header->OnSortCol(grid, header->SortState());
        QCOMPARE(column("ActionTxt"), QStringList({"LOGIN", "LOGIN", "LOGIN", "LOGOUT", "LOGOUT"}));
        // Stored as the words, shown as captions.
        QCOMPARE(DbFieldText("ActionTxt", log->value(0, "ActionTxt")),
                 QStringLiteral("Přihlášení"));
        QCOMPARE(DbFieldText("ActionTxt", log->value(4, "ActionTxt")), QStringLiteral("Odhlášení"));
        header->setSortState(log->fieldIndex("ActionTime") * 2);
        emit header->OnSortCol(grid, header->SortState());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(times(), expected);
        // Sorting keeps the query limited to the selected user by its IdUser parameter.
        QVERIFY(log->statement().contains("IdUser = :IdUser"));
    }
};

QTEST_MAIN(TestUsersPage)
#include "tst_userspage.moc"
