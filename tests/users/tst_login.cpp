/*
 * Qt Test cases for the lock screen and log-in: each slot builds its own UsersFixture, starts the
 * window and works it through the fixture's widgets, then checks the globals of the current user,
 * the UsersLog rows, the event lines and the stored password text. The hash iteration count lives
 * in settings that outlive a fixture, so the tests that change it set it back to 1000.
 * failedLogInRounds measures one failed check through the session directly, bypassing the lock
 * screen. PasswordDialogDriver answers the initial-password dialog from a timer while the log-in
 * is still waiting on that dialog.
 */
#include "fixture_users.h"

#include "LiftGlobal.h"
#include "LockScreen.h"
#include "Password.h"
#include "TDmMain.h"
#include "TFrmInitialPassword.h"
#include "TFrmMain.h"
#include "UserSession.h"
#include "UsersPage.h"
#include "ui_LockScreen.h"
#include "ui_TFrmInitialPassword.h"
#include "ui_TFrmMain.h"
#include "ui_UsersPage.h"

#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {
const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1"); // the README's default

// The count of new hashes, in this test's own settings.
void setIterations(int iterations)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                       QStringLiteral("Movexa"));
    settings.setValue(QStringLiteral("Security/PasswordIterations"), iterations);
}

// The hash rounds one failed log-in with the session's own check runs.
qint64 failedLogInRounds(UsersFixture& fixture, const QString& name)
{
    // Counts hash work as the difference of the global round counter around one call. For example,
    // a known user hashed at 4000 iterations gives 4000.
    const qint64 before = PasswordRoundsRun();
    // Calls the session's LogIn with the users query's statement, so no lock screen or box takes
    // part.
    const UserSession::LoginResult result = fixture.window().userSession().LogIn(
        fixture.dm().AQbeUsers->statement(), name, QStringLiteral("Wrong-password"));
    if (result != UserSession::LoginResult::Failed)
        qWarning("log-in of %s did not fail", qPrintable(name));
    return PasswordRoundsRun() - before;
}

// Answers the dialog of the initial password's change, each time it is up, with the next step:
// the new password and its repetition, or no texts for "Storno". The error each step left.
class PasswordDialogDriver : public QObject
{
public:
    // Polls every 20 ms because the dialog is modal: the log-in is still inside the dialog's own
    // event loop, where this timer keeps firing.
    explicit PasswordDialogDriver(QList<QStringList> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &PasswordDialogDriver::answer);
        timer_.start();
    }
    QStringList errors;
    int shown = 0;

private:
    void answer()
    {
        auto* dialog = qobject_cast<TFrmInitialPassword*>(QApplication::activeModalWidget());
        // Does nothing between showings and once all steps are used up.
        if (!dialog || !dialog->isVisible() || steps_.isEmpty())
            return;
        ++shown;
        const QStringList step = steps_.takeFirst();
        // An empty step presses cancel and records no error, so errors only hold entries for
        // filled steps.
        if (step.isEmpty()) {
            dialog->ui()->BtnPswCancel->click();
            return;
        }
        dialog->ui()->EdtNewPsw->setText(step[0]);
        dialog->ui()->EdtRetypePsw->setText(step[1]);
        dialog->ui()->BtnPswPost->click();
        // Read right after posting: a refused step leaves its message here, and the accepted one
        // leaves an empty label.
        errors << dialog->ui()->LblPswError->text();
    }

    QList<QStringList> steps_;
    QTimer timer_;
};

int usersLogRows(UsersFixture& fixture, const QString& action)
{
    return fixture
        .scalar(QStringLiteral("SELECT count(*) FROM UsersLog WHERE ActionTxt = ?"), {action})
        .toInt();
}
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // At start the window is locked: the screen covers the whole window, holds the keyboard, shows
    // the settings users tab, and no user is set.
    void firstActivationLocksTheWindow()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        QVERIFY(fixture.locked());
        QCOMPARE(fixture.lockText(), QStringLiteral("Uživatel nepřihlášen"));
        QCOMPARE(window.lockScreen().objectName(), QStringLiteral("PnlLogout"));
        fixture.screenshot("lock-screen");
        QCOMPARE(window.lockScreen().geometry(), window.rect());
        QVERIFY(!window.lockScreen().ui()->ImgNight->pixmap().isNull());
        // The keyboard cannot reach what lies behind the screen.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus aimed at the event list behind the screen still ends in the name edit.
        window.ui()->LiBEvents->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), window.lockScreen().ui()->EdtLoginName);
        // The window's centre belongs to the screen or one of its children, so a click there
        // cannot reach the widgets behind it.
        QVERIFY(window.lockScreen().isAncestorOf(window.childAt(window.rect().center())) ||
                window.childAt(window.rect().center()) == &window.lockScreen());
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtSettings);
        QCOMPARE(window.ui()->PgCtrlSettings->currentWidget(), window.ui()->TaShtUsers);
        QCOMPARE(LiftGlobal::CurrentUserId, -1);
        QCOMPARE(LiftGlobal::CurrentUserLevel, -1);
        QVERIFY(LiftGlobal::CurrentUserLogin.isEmpty());
        QCOMPARE(fixture.scalar("SELECT count(*) FROM UsersLog").toInt(), 0);
        // The screen follows the window's size.
        window.resize(900, 650);
        QCOMPARE(window.lockScreen().geometry(), window.rect());
    }

    void administratorLogsInAndOut()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // The seeded row holds the initial password hashed.
        QVERIFY(IsPasswordHash(fixture.scalar("SELECT UserPsw FROM Users").toString()));
        Ui::LockScreen* box = fixture.window().lockScreen().ui();
        // Enter in the name moves on to the password.
        box->EdtLoginName->setText("ADMINISTRATOR");
        QTest::keyClick(box->EdtLoginName, Qt::Key_Return);
        QCOMPARE(fixture.window().lockScreen().focusWidget(), box->EdtPassword);
        QVERIFY(fixture.locked());
        QVERIFY(fixture.logIn("ADMINISTRATOR", initialPassword));
        QVERIFY(fixture.boxes.isEmpty());
        QCOMPARE(fixture.window().PnlActUser()->text(), QStringLiteral("ADMINISTRATOR"));
        QCOMPARE(LiftGlobal::CurrentUserLogin, QStringLiteral("ADMINISTRATOR"));
        QCOMPARE(LiftGlobal::CurrentUserLevel, -536870912);
        QCOMPARE(LiftGlobal::CurrentUserId, fixture.userId(admin));
        // Both edits are emptied after a success, so the next user starts blank.
        QVERIFY(box->EdtLoginName->text().isEmpty());
        QVERIFY(box->EdtPassword->text().isEmpty());
        QCOMPARE(usersLogRows(fixture, "LOGIN"), 1);

        fixture.logOut();
        QVERIFY(fixture.locked());
        QCOMPARE(fixture.lockText(), QStringLiteral("Uživatel nepřihlášen"));
        QVERIFY(fixture.window().PnlActUser()->text().isEmpty());
        QCOMPARE(LiftGlobal::CurrentUserId, -1);
        QCOMPARE(usersLogRows(fixture, "LOGOUT"), 1);
        // Ordering by ActionTime is definite because logIn and logOut each advance the clock one
        // second.
        QCOMPARE(fixture.column("SELECT ActionTxt FROM UsersLog ORDER BY ActionTime"),
                 QStringList({"LOGIN", "LOGOUT"}));
    }

    void wrongLogInsChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // Rows cover an unknown name, an empty and a blank password, a password differing only in
        // case or in a trailing blank (so the password is compared exactly, neither trimmed nor
        // case-folded), and an empty name.
        QTest::newRow("unknown name") << "Admin" << initialPassword;
        QTest::newRow("empty password") << admin << "";
        QTest::newRow("blank password") << admin << "   ";
        QTest::newRow("password in other case") << admin << "MOVEXA1";
        QTest::newRow("password with a blank") << admin << "movexa1 ";
        QTest::newRow("empty name") << "" << initialPassword;
    }
    void wrongLogInsChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // Each wrong attempt gives one warning box, sends focus back to the name edit and writes
        // no UsersLog row.
        QVERIFY(!fixture.logIn(name, password));
        QCOMPARE(fixture.boxes.size(), 1);
        QCOMPARE(fixture.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(fixture.boxes[0].text, QStringLiteral("Chybné jméno nebo heslo."));
        QCOMPARE(fixture.window().lockScreen().focusWidget(),
                 fixture.window().lockScreen().ui()->EdtLoginName);
        QCOMPARE(LiftGlobal::CurrentUserId, -1);
        QCOMPARE(fixture.scalar("SELECT count(*) FROM UsersLog").toInt(), 0);
        // The attempt is an event with the name as typed, never the password.
        QTRY_COMPARE(fixture.eventLines().filter("Chybné přihlášení: " + name).size(), 1);
        QCOMPARE(fixture
                     .scalar("SELECT count(*) FROM Udalosti WHERE Udalost = ?",
                             {"Chybné přihlášení: " + name})
                     .toInt(),
                 1);
        // Empty and blank passwords are skipped, since filtering on an empty text would match
        // every line.
        if (!password.trimmed().isEmpty())
            QVERIFY(fixture.eventLines().filter(password.trimmed()).isEmpty());
    }

    void repeatedFailuresLockTheLogInForAWhile()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // Five failures at one-second steps set the lock.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!fixture.logIn(admin, "guess" + QString::number(i)));
        // The sixth attempt is refused without being checked, even with the right password.
        QVERIFY(!fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.lastBoxText().startsWith("Přihlášení je po opakovaných chybách "
                                                 "zablokováno. Zkuste to znovu za "));
        QVERIFY(fixture.lastBoxText().endsWith(" s."));
        QTRY_COMPARE(
            fixture.eventLines().filter("Přihlášení odmítnuto, zablokováno: " + admin).size(), 1);
        QCOMPARE(fixture.scalar("SELECT count(*) FROM UsersLog").toInt(), 0);
        // The lock is counted from the fifth failure (t5): the refused sixth try is at t5+1, this
        // advance plus the log-in's own second reach t5+lockSeconds-1, leaving 1 second.
        fixture.advance(LoginGuard::lockSeconds - 3);
        QVERIFY(!fixture.logIn(admin, initialPassword));
        QCOMPARE(fixture.window().userSession().secondsLocked(), 1);
        // After the wait the attempt is checked again.
        fixture.advance(2);
        QVERIFY(fixture.logIn(admin, initialPassword));
        // A success starts the count afresh: four failures do not lock.
        fixture.logOut();
        // Four failures stay under the five that lock, so the count restarted at the success.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!fixture.logIn(admin, "again" + QString::number(i)));
        QVERIFY(fixture.logIn(admin, initialPassword));
    }

    void oldReversiblePasswordIsReplacedAtLogIn()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // A row as an earlier version stored it: the old text under this program's key text.
        const QString oldText = EncryptPassword(LiftGlobal::PasswordKeyText, "Stare-heslo");
        // The old reversible text has a length that is a multiple of 4.
        QCOMPARE(oldText.size() % 4, 0);
        fixture.dm().ExecuteSql("INSERT INTO Users (UserLogin, UserPsw, FstName, SecName, "
                                "UserLevel) VALUES ('novak', ?, 'Petr', 'Novák', 402653184)",
                                {oldText});
        // The password is checked case-sensitively against the old text, and a failed attempt
        // leaves the row untouched.
        QVERIFY(!fixture.logIn("novak", "stare-heslo"));
        QCOMPARE(fixture.scalar("SELECT UserPsw FROM Users WHERE UserLogin = 'novak'").toString(),
                 oldText);
        // The login name matches regardless of case, and a success replaces the old text with a
        // hash of at most 50 characters.
        QVERIFY(fixture.logIn("Novak", "Stare-heslo"));
        const QString stored =
            fixture.scalar("SELECT UserPsw FROM Users WHERE UserLogin = 'novak'").toString();
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(stored.size() <= 50);
        fixture.logOut();
        // The new hash still rejects a near miss and accepts the real password.
        QVERIFY(!fixture.logIn("novak", "Stare-heslx"));
        QVERIFY(fixture.logIn("novak", "Stare-heslo"));
    }

    // The seeded administrator's documented password opens nothing until it is replaced.
    void initialPasswordIsChangedAtFirstLogIn()
    {
        UsersFixture fixture;
        // A NULL PswChangedTime marks the seeded password as never changed. It is set before the
        // window starts.
        fixture.dm().ExecuteSql("UPDATE Users SET PswChangedTime = NULL");
        QVERIFY(fixture.startWindow());
        {
            // A single empty step cancels the dialog: the log-in fails with no box, no user and no
            // LOGIN row.
            PasswordDialogDriver driver(QList<QStringList>{QStringList()});
            QVERIFY(!fixture.logIn(admin, initialPassword));
            QCOMPARE(driver.shown, 1);
        }
        QCOMPARE(LiftGlobal::CurrentUserId, -1);
        QCOMPARE(usersLogRows(fixture, "LOGIN"), 0);
        QVERIFY(fixture.boxes.isEmpty());

        const QString newPassword = QStringLiteral("Nove-heslo1");
        {
            // The steps in order: a repetition that differs, the initial password again, a
            // five-character password, then a valid one. They give messages 1048, 1071 and 1049,
            // then an empty label.
            PasswordDialogDriver driver(QList<QStringList>{{newPassword, "Nove-heslo2"},
                                                           {initialPassword, initialPassword},
                                                           {"kratk", "kratk"},
                                                           {newPassword, newPassword}});
            QVERIFY(fixture.logIn(admin, initialPassword));
            QCOMPARE(driver.shown, 4);
            QCOMPARE(driver.errors, QStringList({GetMsg(1048), GetMsg(1071), GetMsg(1049), ""}));
        }
        QCOMPARE(LiftGlobal::CurrentUserId, fixture.userId(admin));
        QCOMPARE(usersLogRows(fixture, "LOGIN"), 1);
        // The change records its time and the changing user's id, and the stored hash verifies the
        // new password.
        QVERIFY(!fixture.scalar("SELECT PswChangedTime FROM Users").isNull());
        QCOMPARE(fixture.scalar("SELECT PswChangedId FROM Users").toInt(), fixture.userId(admin));
        QVERIFY(VerifyPassword(fixture.scalar("SELECT UserPsw FROM Users").toString(), newPassword,
                               {}));

        // From now on the new password, and no more questions.
        fixture.logOut();
        QVERIFY(!fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.logIn(admin, newPassword));
    }

    // The database decides, not this computer's configured initial password: the one the
    // database was created with must be replaced, and neither it nor the configured one is
    // taken as the new password.
    void initialPasswordOfTheDatabaseWhateverIsConfigured()
    {
        UsersFixture fixture;
        fixture.dm().ExecuteSql("UPDATE Users SET PswChangedTime = NULL");
        const QString configured = QStringLiteral("Jine-heslo1");
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervolt"),
                           QStringLiteral("Movexa"));
        // Written and synced before the window starts, so the session can read it. Both the
        // database's initial password and this configured one are refused with 1071.
        settings.setValue(QStringLiteral("Security/AdministratorInitialPassword"), configured);
        settings.sync();
        QVERIFY(fixture.startWindow());
        {
            PasswordDialogDriver driver(QList<QStringList>{{initialPassword, initialPassword},
                                                           {configured, configured},
                                                           {"Nove-heslo1", "Nove-heslo1"}});
            QVERIFY(fixture.logIn(admin, initialPassword));
            QCOMPARE(driver.errors, QStringList({GetMsg(1071), GetMsg(1071), ""}));
        }
        settings.remove(QStringLiteral("Security/AdministratorInitialPassword"));
        QVERIFY(!fixture.scalar("SELECT PswChangedTime FROM Users").isNull());
    }

    // A hash of fewer iterations than now asked for is made anew at the log-in.
    void weakerHashIsReplacedAtLogIn()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        const QString seeded = fixture.scalar("SELECT UserPsw FROM Users").toString();
        // The iteration count is the field after $p2$, so the seeded hash uses 1000.
        QVERIFY(seeded.startsWith(QStringLiteral("$p2$1000$")));
        setIterations(1300);
        QVERIFY(fixture.logIn(admin, initialPassword));
        const QString stored = fixture.scalar("SELECT UserPsw FROM Users").toString();
        QVERIFY(stored.startsWith(QStringLiteral("$p2$1300$")));
        fixture.logOut();
        QVERIFY(fixture.logIn(admin, initialPassword));
        // A second log-in at 1300 leaves the text unchanged, since the hash is no longer weaker
        // than asked.
        QCOMPARE(fixture.scalar("SELECT UserPsw FROM Users").toString(), stored);
        fixture.logOut();
        setIterations(1000);
    }

    // A failed log-in costs as much for a name that does not exist as for one that does, so
    // that its time tells nobody which names exist. Counted in hash rounds: a time measured on a
    // loaded machine would prove nothing either way.
    void unknownNameCostsWhatAKnownOneDoes()
    {
        // Set before the fixture, and HashPassword below also uses it, so the known user's hash
        // has 4000 rounds.
        setIterations(4000);
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // The known user's hash of today's count, like the unknown name's stand-in.
        fixture.dm().ExecuteSql("INSERT INTO Users (UserLogin, UserPsw, FstName, SecName, "
                                "UserLevel) VALUES ('novak', ?, 'Petr', 'Novák', 402653184)",
                                {HashPassword(QStringLiteral("Spravne-heslo"))});
        const qint64 known = failedLogInRounds(fixture, QStringLiteral("novak"));
        QCOMPARE(known, qint64(4000));
        // An unknown name costs the same 4000 rounds as a known one.
        QCOMPARE(failedLogInRounds(fixture, QStringLiteral("nikdo")), known);
        // A stored text that is not a hash that can be read costs the same.
        fixture.dm().ExecuteSql(
            "UPDATE Users SET UserPsw = '$p2$x$y$z$w' WHERE UserLogin = 'novak'");
        QCOMPARE(failedLogInRounds(fixture, QStringLiteral("novak")), known);
        setIterations(1000);
    }

    void closingIsRefusedWhileLoggedIn()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        // Switches away from the users tab to show that the refused close brings it back.
        fixture.window().ui()->PgCtrlMain->setCurrentIndex(0);
        // The close is refused with one information box, and the window stays visible on the users
        // tab with TmrInput still running.
        QVERIFY(!fixture.window().close());
        QVERIFY(fixture.window().isVisible());
        QCOMPARE(fixture.boxes.size(), 1);
        QCOMPARE(fixture.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(fixture.boxes[0].text,
                 QStringLiteral("Před ukončením programu odhlašte uživatele."));
        QCOMPARE(fixture.window().ui()->PgCtrlMain->currentWidget(),
                 fixture.window().ui()->TaShtSettings);
        QCOMPARE(fixture.window().ui()->PgCtrlSettings->currentWidget(),
                 fixture.window().ui()->TaShtUsers);
        QVERIFY(fixture.window().TmrInput->isActive());
        fixture.logOut();
        // After the log-out the close succeeds, and the last event line reports it.
        QVERIFY(fixture.window().close());
        QVERIFY(fixture.eventLines().last().endsWith(" Program uzavřen"));
    }

    void aStopFromOutsideClosesWithAUserLoggedIn()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        // Without this second the LOGOUT row would share the LOGIN row's ActionTime, and ordering
        // by time would not be definite.
        fixture.advance(1);
        // An outside stop closes even with a user logged in, shows no box, and logs the user out
        // first.
        fixture.window().StopFromOutside();
        QVERIFY(!fixture.window().isVisible());
        QVERIFY(fixture.boxes.isEmpty());
        QVERIFY(fixture.eventLines().last().endsWith(" Program uzavřen"));
        QCOMPARE(fixture.column("SELECT ActionTxt FROM UsersLog ORDER BY ActionTime"),
                 QStringList({"LOGIN", "LOGOUT"}));
        QCOMPARE(LiftGlobal::CurrentUserId, -1);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
