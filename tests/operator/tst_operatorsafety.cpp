// What happens around the operator while calls keep coming: the whole dispatcher offscreen with
// a simulated emergency board, the real database file and a clock that moves only when told.

#include "fixture_users.h"

#include "AlarmConsole.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "AlertSoundsPanel.h"
#include "BoardSimulator.h"
#include "CallEscalation.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "CallsPage.h"
#include "DayNumber.h"
#include "DefaultSounds.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "MasterDataPages.h"
#include "RecordListPage.h"
#include "SoundPlayback.h"
#include "SqlDataSet.h"
#include "SupervisionConsole.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "UsersPage.h"
#include "ui_AlertSoundsPanel.h"
#include "ui_CallsPage.h"
#include "ui_LockScreen.h"
#include "ui_TFrmMain.h"
#include "ui_UsersPage.h"

#include <QDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

namespace {

// The log-in used by startLoggedIn, and again after the lock screen in the tests below.
const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1");
// Name of the simulated emergency board; it is both the simulator's board and the device of the
// line Desk creates.
const QString Board = QStringLiteral("HLV0001");

// One lift as the tests need it: the number and serial the board reports on a call, and the street
// the tests look for in questions and on the lock screen to tell which lift was meant.
struct Lift
{
    QString telefon;
    QString serial;
    QString ulice;
};
const Lift LiftA{QStringLiteral("+420601000001"), QStringLiteral("SN-A1"),
                 QStringLiteral("Masarykova 5")};
const Lift LiftB{QStringLiteral("+420601000002"), QStringLiteral("SN-B2"),
                 QStringLiteral("Kounicova 12")};

// The dispatcher with one emergency board and two lifts it can tell apart.
class Desk
{
public:
    // The fixture owns the database and window; line holds the id addBoardLine returns, which is
    // passed to RegisterCall where a call must come from this line.
    UsersFixture f;
    int line = 0;

    // Everything is written before start, so the window finds the board line and both lifts when
    // it opens; the street is set by a separate UPDATE on the key addLift returns.
    Desk()
    {
        f.boards().addBoard(Board);
        line = f.addBoardLine(QStringLiteral("Tísňová 1"), Board, 0);
        for (const Lift& lift : {LiftA, LiftB}) {
            const int id = f.addLift(lift.telefon, lift.serial);
            f.dm().ExecuteSql(QStringLiteral("UPDATE Mobily SET Ulice = ? WHERE IdMobil = ?"),
                              {lift.ulice, id});
        }
    }

    bool start()
    {
        // Start counts as done only once the board line has no queued work, so no test places a
        // call while the line is still busy.
        return f.startWindow() && f.pumpUntil([this] { return f.boardLine(Board).queueIdle(); });
    }

    // Short-circuits, so no log-in is tried when the window failed to start.
    bool startLoggedIn() { return start() && f.logIn(admin, initialPassword); }

    AlarmConsole& console() { return f.window().alarmConsole(); }
    CallsPage& page() { return console().callsPage(); }
    QWidget* currentPage() { return f.window().ui()->PgCtrlMain->currentWidget(); }
    QString lockCalls() { return f.window().lockScreen().ui()->PnlLockCalls->text(); }
    // Counts every call row, open or not; call uses this count as the mark a new call must pass.
    int callCount() { return f.scalar(QStringLiteral("SELECT count(*) FROM Volani")).toInt(); }

    // A passenger presses the button: the board reports the lift, the call is registered,
    // announced and listed. Returns its IdVolani (0 when it never showed).
    qint64 call(const Lift& lift)
    {
        // Moves the test clock ten seconds first, so each call arrives later than the one before.
        f.advance(10);
        const int before = callCount();
        // Three steps follow, each giving 0 on failure: the board must accept the call, a new
        // Volani row must appear, and the calls list must show that key.
        if (!f.boards().placeCall(Board, lift.telefon, lift.serial))
            return 0;
        if (!f.pumpUntil([&] { return callCount() > before; }))
            return 0;
        // The newest row has the highest key, so that key is taken as the call just placed.
        const qint64 key =
            f.scalar(QStringLiteral("SELECT max(IdVolani) FROM Volani")).toLongLong();
        return f.pumpUntil([&] { return page().calls().locate(key) >= 0; }) ? key : 0;
    }

    QVariant resolved(qint64 key)
    {
        // A NULL CasVyrizeni means the call is still open; the tests check isNull on this value.
        return f.scalar(QStringLiteral("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?"), {key});
    }
    QString note(qint64 key)
    {
        return f.scalar(QStringLiteral("SELECT Poznamka FROM Volani WHERE IdVolani = ?"), {key})
            .toString();
    }
    int callActions()
    {
        // Acknowledgements land in CallActions; the lock-screen test expects none before someone
        // logs in.
        return f.scalar(QStringLiteral("SELECT count(*) FROM CallActions")).toInt();
    }
};

} // namespace

// Each test builds its own Desk, and with it its own fixture and window.
class TestOperatorSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Sets the player program and the shipped sounds folder for every test;
        // aSoundThatCannotBePlayedIsSeen changes them and sets these same values back.
        qputenv("MOVEXA_SOUND_PLAYER", MOVEXA_SOUND_PLAYER_PATH);
        DefaultSounds::setFolder(QStringLiteral(MOVEXA_SHIPPED_SOUNDS));
    }

    // The close question must keep naming and closing the call that was selected when the button
    // was pressed, even though a newer call takes the selection while the question is open.
    void resolvingActsOnTheCallThatWasChosen()
    {
        Desk d;
        QVERIFY(d.startLoggedIn());
        const qint64 chosen = d.call(LiftA);
        QVERIFY(chosen > 0);
        // A new call is selected as it arrives, so it is the one the button will act on.
        QCOMPARE(d.page().currentKey(), chosen);
        // Formatted the same way the question shows the arrival time, so the text check below can
        // find it.
        const QString chosenTime = DayNumber::formatDateTime(
            d.f.dm()
                .SelectValue(QStringLiteral("SELECT CasPrijmu FROM Volani WHERE IdVolani = ?"),
                             {chosen})
                .toDouble());

        // While the question is open a new call arrives and becomes the selected row.
        qint64 arrived = 0;
        qint64 selectedMeanwhile = 0;
        // The fixture runs this while the question box is open, before the answer is given; a
        // second call arrives and becomes the current row.
        d.f.whileQuestionOpen = [&] {
            arrived = d.call(LiftB);
            selectedMeanwhile = d.page().currentKey();
        };
        // The click returns only after the question has been answered, so the hook has run by
        // then.
        d.page().ui()->BtnCloseCall->click();
        QVERIFY(arrived > 0);
        QCOMPARE(selectedMeanwhile, arrived);
        // The question named the call the operator chose.
        const QString question = d.f.lastBoxText();
        QVERIFY2(question.startsWith(QStringLiteral("Opravdu je volání vyřízeno?")),
                 qPrintable(question));
        QVERIFY2(question.contains(chosenTime) && question.contains(LiftA.ulice) &&
                     question.contains(QStringLiteral("linka Tísňová 1")),
                 qPrintable(question));
        // Only the chosen call got a resolve time; the call that was selected when the answer was
        // given is still open.
        QVERIFY(!d.resolved(chosen).isNull());
        QVERIFY(d.resolved(arrived).isNull());
        // The new call stays among the open ones, at the top of the list.
        QVERIFY(d.f.pumpUntil([&] { return !d.page().calls().isOpenCall(1); }));
        QCOMPARE(d.page().calls().key(0), arrived);
        QVERIFY(d.page().calls().isOpenCall(0));
        // Called directly so that the open-call count is worked out again before it is read.
        d.f.window().alarmConsole().UpdateLockScreen();
        QCOMPARE(d.console().openCalls().count, 1);
    }

    // The delete question must name and remove the chosen user, even though a refresh while it is
    // open moves that user one row down.
    void removingAUserActsOnTheUserThatWasChosen()
    {
        Desk d;
        QVERIFY(d.startLoggedIn());
        // Both users get 0x18000000, which equals the 402653184 given to the user inserted below.
        QVERIFY(d.f.addUser("novak", "Jan", "Novák", "heslo123", 0x18000000));
        QVERIFY(d.f.addUser("svoboda", "Eva", "Svobodová", "heslo123", 0x18000000));
        QVERIFY(d.f.selectUser("novak"));
        // Another workstation adds a user who sorts first: the list is read again meanwhile.
        d.f.whileQuestionOpen = [&] {
            // Written straight to the database, as another workstation would; 'abel' sorts before
            // 'novak', so after Refresh the row that held Jan Novák holds Petr Abel.
            d.f.dm().ExecuteSql(QStringLiteral(
                "INSERT INTO Users (UserLogin, FstName, SecName, UserLevel) VALUES ('abel', "
                "'Petr', 'Abel', 402653184)"));
            d.f.page().Refresh();
        };
        d.f.page().ui()->BtnUserDel->click();
        QCOMPARE(d.f.lastBoxText(), QStringLiteral("Smazat uživatele Jan Novák?"));
        // A user counts as removed when Removed is no longer NULL; the row itself stays.
        const auto removed = [&](const QString& login) {
            return !d.f.scalar(QStringLiteral("SELECT Removed FROM Users WHERE UserLogin = ?"),
                               {login})
                        .isNull();
        };
        QVERIFY(removed("novak"));
        QVERIFY(!removed("abel"));
        QVERIFY(!removed("svoboda"));
    }

    // Works as the user test does, but for lifts: the row is found by serial, and a lift inserted
    // and reread while the question is open shifts the rows.
    void removingALiftActsOnTheLiftThatWasChosen()
    {
        Desk d;
        QVERIFY(d.startLoggedIn());
        Ui::TFrmMain* ui = d.f.window().ui();
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtLifts);
        // The grid is found by object name because it belongs to the lifts page rather than to the
        // main form's ui.
        auto* grid = d.f.window().findChild<QTableView*>(QStringLiteral("DbGridMobily"));
        QVERIFY(grid);
        SqlDataSet* lifts = d.f.dm().AQbeMobil;
        // locate gives the row of LiftB in the lifts data set; column 1 only serves to put the
        // current index on that row.
        const int row = lifts->locate(QStringLiteral("VyrobniCislo"), LiftB.serial);
        QVERIFY(row >= 0);
        grid->setCurrentIndex(lifts->index(row, 1));
        d.f.whileQuestionOpen = [&] {
            d.f.dm().ExecuteSql(QStringLiteral("INSERT INTO Mobily (VyrobniCislo, Obec, Ulice) "
                                               "VALUES ('SN-0', 'Adamov', 'Nová 1')"));
            // Rereads the lifts list by the data set's object name, as a refresh request from
            // elsewhere would.
            d.f.window().masterData().ProcessRefresh(lifts->objectName());
        };
        d.f.window().findChild<QPushButton*>(QStringLiteral("BtnMobilRemove"))->click();
        QVERIFY2(d.f.lastBoxText().contains(LiftB.ulice), qPrintable(d.f.lastBoxText()));
        // A lift counts as removed when Ukonceno holds a date; the row itself stays.
        const auto ended = [&](const QString& serial) {
            return !d.f.scalar(QStringLiteral("SELECT Ukonceno FROM Mobily WHERE VyrobniCislo = ?"),
                               {serial})
                        .isNull();
        };
        QVERIFY(ended(LiftB.serial));
        QVERIFY(!ended(QStringLiteral("SN-0")));
        QVERIFY(!ended(LiftA.serial));
    }

    // Works as the user and lift tests do, but for a line on the hardware settings page.
    void removingALineActsOnTheLineThatWasChosen()
    {
        Desk d;
        QVERIFY(d.startLoggedIn());
        Ui::TFrmMain* ui = d.f.window().ui();
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtSettings);
        ui->PgCtrlSettings->setCurrentWidget(ui->TaShtHardware);
        // Tísňová 1 is the only line at this point, so row 0 is the chosen line.
        ui->DbGridModemy->setCurrentIndex(ui->DbGridModemy->model()->index(0, 0));
        // Another program adds a line that sorts first; the list is read again meanwhile.
        d.f.whileQuestionOpen = [&] {
            // Inserted under the local computer name and reread with RefreshLineList while the
            // question is open.
            d.f.dm().ExecuteSql(
                QStringLiteral("INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, "
                               "DeviceName, Baud, DataBits, StopBits, Parity) VALUES ('Nová', ?, "
                               "-1, 0, 'HLV0009', 9600, 8, 1, 0)"),
                {LiftGlobal::LocalComputerName});
            d.f.window().RefreshLineList();
        };
        ui->BtnDeleteModem->click();
        QVERIFY2(d.f.lastBoxText().contains(QStringLiteral("Tísňová 1")),
                 qPrintable(d.f.lastBoxText()));
        // A line counts as removed when its Deleted flag is set; the row itself stays.
        const auto deleted = [&](const QString& name) {
            return d.f
                .scalar(QStringLiteral("SELECT Deleted FROM Modemy WHERE ModemName = ?"), {name})
                .toBool();
        };
        QVERIFY(deleted(QStringLiteral("Tísňová 1")));
        QVERIFY(!deleted(QStringLiteral("Nová")));
    }

    // With no call sound set, the shipped sound plays; no log-in is needed for it.
    void aFreshDataFolderSoundsTheShippedAlarm()
    {
        Desk d;
        QVERIFY(d.start());
        const QString shipped = DefaultSounds::fileFor(QStringLiteral("EdtCallSound"));
        QVERIFY(QFileInfo(shipped).isFile());
        // The settings page shows what plays while nothing is set.
        QCOMPARE(d.console().sounds().ui()->EdtCallSound->text(), QString());
        // The empty field shows the shipped file as its placeholder, so the operator sees what
        // will play.
        QCOMPARE(d.console().sounds().ui()->EdtCallSound->placeholderText(), shipped);
        QVERIFY(d.call(LiftA) > 0);
        SoundPlayback* player = d.console().player().MediaPlayer();
        // The player must hold the shipped file, run the configured player program and still be
        // playing.
        QCOMPARE(player->source().toLocalFile(), QFileInfo(shipped).absoluteFilePath());
        QCOMPARE(player->playerProgram(), QStringLiteral(MOVEXA_SOUND_PLAYER_PATH));
        QVERIFY(player->isPlaying());
        // PnlSound, which carries the no-sound warning, stays hidden while the sound plays.
        QVERIFY(d.page().ui()->PnlSound->isHidden());
    }

    void aSoundThatCannotBePlayedIsSeen_data()
    {
        // Each row breaks the sound a different way: the shipped file is missing, the player
        // program fails, or the real player has no audio output.
        QTest::addColumn<QString>("fault");
        QTest::newRow("shipped file missing") << "file";
        QTest::newRow("player failing") << "player";
        // This machine has no sound card: the real player, told to need one, says so.
        QTest::newRow("no audio output") << "output";
    }
    void aSoundThatCannotBePlayedIsSeen()
    {
        QFETCH(QString, fault);
        QTemporaryDir empty;
        // Saved before the change so the guard can put it back.
        const QByteArray silentOutput = qgetenv("MOVEXA_SOUND_SILENT_OUTPUT");
        // Only one thing is broken per row; the other two stay as initTestCase set them.
        if (fault == "file")
            DefaultSounds::setFolder(empty.path());
        else if (fault == "player")
            qputenv("MOVEXA_SOUND_PLAYER", "/bin/false");
        else
            qunsetenv("MOVEXA_SOUND_SILENT_OUTPUT");
        // Runs when the test function leaves, also after a failed check, so later tests get the
        // working sound setup back.
        const auto restore = qScopeGuard([&] {
            DefaultSounds::setFolder(QStringLiteral(MOVEXA_SHIPPED_SOUNDS));
            qputenv("MOVEXA_SOUND_PLAYER", MOVEXA_SOUND_PLAYER_PATH);
            qputenv("MOVEXA_SOUND_SILENT_OUTPUT", silentOutput);
        });
        Desk d;
        QVERIFY(d.startLoggedIn());
        // Starting on the lifts page lets the checks below show that the call still takes the
        // page, with or without sound.
        d.f.window().ui()->PgCtrlMain->setCurrentWidget(d.f.window().ui()->TaShtLifts);
        QVERIFY(d.call(LiftA) > 0);
        // The flashing and the calls page come all the same; the missing sound is told.
        QVERIFY(d.f.pumpUntil([&] { return d.page().ui()->PnlSound->isVisibleTo(&d.page()); }));
        QCOMPARE(d.console().alarm().phase(), AlarmState::Phase::Alarm);
        QCOMPARE(d.currentPage(), d.f.window().ui()->TaShtCall);
        QVERIFY(d.page().ui()->PnlSound->text().startsWith(QStringLiteral("Alarm bez zvuku")));
        // The warning must also reach the event log.
        QVERIFY(d.f.pumpUntil(
            [&] { return !d.f.eventLines().filter(QStringLiteral("Alarm bez zvuku")).isEmpty(); }));
        // A second call without sound is no second event: the warning stands.
        QVERIFY(d.call(LiftB) > 0);
        // One round of events lets a second warning reach the log before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(d.f.eventLines().filter(QStringLiteral("Alarm bez zvuku")).size(), 1);
        // This text is checked only for the row where the real player has no audio output.
        if (fault == "output")
            QVERIFY2(d.page().ui()->PnlSound->text().contains("žádné zvukové výstupní zařízení"),
                     qPrintable(d.page().ui()->PnlSound->text()));
    }

    // Nobody is logged in: calls are listed on the lock screen and the alarm runs as usual, but
    // nothing done there counts as an acknowledgement.
    void theLockScreenShowsCallsAndSilencesNothing()
    {
        Desk d;
        QVERIFY(d.start());
        QVERIFY(d.f.locked());
        // The count stands on the first line; each call adds its street and line below it.
        QCOMPARE(d.lockCalls(), QStringLiteral("Otevřená tísňová volání: 0"));
        const qint64 first = d.call(LiftA);
        QVERIFY(first > 0);
        QVERIFY(d.lockCalls().startsWith(QStringLiteral("Otevřená tísňová volání: 1\n")));
        QVERIFY2(d.lockCalls().contains(LiftA.ulice), qPrintable(d.lockCalls()));
        const qint64 newest = d.call(LiftB);
        QVERIFY(newest > 0);
        QVERIFY(d.lockCalls().startsWith(QStringLiteral("Otevřená tísňová volání: 2\n")));
        QVERIFY2(d.lockCalls().contains(LiftB.ulice) &&
                     d.lockCalls().contains(QStringLiteral("linka Tísňová 1")),
                 qPrintable(d.lockCalls()));
        // Sound and flashing as with somebody logged in, but no player box over the log-in.
        QCOMPARE(d.console().alarm().phase(), AlarmState::Phase::Alarm);
        QVERIFY(d.console().player().MediaPlayer()->isPlaying());
        // The player box stays hidden over the log-in, though the player itself is playing.
        QVERIFY(d.console().player().isHidden());
        // Clicks on the lock screen and switching to the program silence nothing.
        LockScreen& lock = d.f.window().lockScreen();
        // A click on the screen's centre, one on the calls text, and then switching to the
        // program: none of these changes the alarm or records an action.
        QTest::mouseClick(&lock, Qt::LeftButton, {}, lock.rect().center());
        QTest::mouseClick(lock.ui()->PnlLockCalls, Qt::LeftButton);
        d.console().ApplicationActivate();
        QCOMPARE(d.console().alarm().phase(), AlarmState::Phase::Alarm);
        QVERIFY(d.console().player().MediaPlayer()->isPlaying());
        // Zero CallActions rows shows that nobody acknowledged while the screen was locked.
        QCOMPARE(d.callActions(), 0);
        // The fixture saves a picture of the window under this name.
        d.f.screenshot(QStringLiteral("lock-screen-with-calls"));

        // After log-in the operator is on the calls page, on the newest call.
        QVERIFY(d.f.logIn(admin, initialPassword));
        // After log-in the page and the selection move to the calls, with the newest call current.
        QCOMPARE(d.currentPage(), d.f.window().ui()->TaShtCall);
        QCOMPARE(d.page().currentKey(), newest);
        d.f.screenshot(QStringLiteral("calls-after-log-in"));
        // Now switching to the program is the operator's acknowledgement, recorded as his.
        d.console().ApplicationActivate();
        // The same ApplicationActivate that did nothing while locked now acknowledges the call,
        // and the action is stored with the logged-in administrator's id.
        QCOMPARE(d.console().alarm().phase(), AlarmState::Phase::Acknowledged);
        QCOMPARE(d.f.scalar(QStringLiteral("SELECT IdUser FROM CallActions")).toInt(),
                 d.f.userId(admin));
    }

    // A note being typed keeps its call and its text while another call and an error arrive; the
    // selection moves only when the operator leaves the note.
    void aNoteBeingTypedSurvivesNewCallsAndErrors()
    {
        Desk d;
        // An error message of a GSM line of another workstation, alerted everywhere.
        d.f.dm().ExecuteSql(QStringLiteral(
            "INSERT INTO Modemy (ModemName, ComputerName, ComPort, TypeCall, DeviceName, Baud, "
            "DataBits, StopBits, Parity) VALUES ('GSM', 'PC9', 1, 2, '', 9600, 8, 1, 0)"));
        // The new line's key, used for the error message registered below; the line is inserted
        // before start so the window reads it.
        const int gsmLine = d.f.scalar(QStringLiteral("SELECT max(IdModem) FROM Modemy")).toInt();
        QVERIFY(d.startLoggedIn());
        const qint64 typedOn = d.call(LiftA);
        QVERIFY(typedOn > 0);
        QCOMPARE(d.page().currentKey(), typedOn);
        QPlainTextEdit* memo = d.page().ui()->DBMemoCallPoznamka;
        // Focusing the memo puts the calls list into editing, which pumpUntil waits for.
        memo->setFocus(Qt::MouseFocusReason);
        QVERIFY(d.f.pumpUntil([&] { return d.page().calls().isEditing(); }));
        QTest::keyClicks(memo, QStringLiteral("Technik "));

        const qint64 newCall = d.call(LiftB);
        QVERIFY(newCall > 0);
        // The new call neither ends the editing nor moves the selection away from the call the
        // note belongs to.
        QVERIFY(d.page().calls().isEditing());
        QCOMPARE(d.page().currentKey(), typedOn);
        QTest::keyClicks(memo, QStringLiteral("jede"));

        // An error message registered through the window's own registration on the other
        // workstation's GSM line.
        const RegisteredRecord error = d.f.window().callRegistration().RegisterSms(
            LiftA.telefon, gsmLine, 2, QStringLiteral("PORUCHA DVERI"), DayNumber::now(),
            QStringLiteral("GSM"));
        QVERIFY(error.key > 0);
        // Waits until the error shows in the errors list, so the page and alarm checks below see
        // its effect.
        QVERIFY(d.f.pumpUntil([&] {
            return d.console().errorsPage().list()->locate(QStringLiteral("Id"), error.key) >= 0;
        }));
        QTest::keyClicks(memo, QStringLiteral(", volal jsem."));
        // The page stayed, the error's tab is marked, the alarm is on.
        Ui::TFrmMain* ui = d.f.window().ui();
        QCOMPARE(d.currentPage(), ui->TaShtCall);
        QVERIFY(!ui->PgCtrlMain->tabIcon(ui->PgCtrlMain->indexOf(ui->TaShtErrors)).isNull());
        QCOMPARE(d.console().alarm().phase(), AlarmState::Phase::Alarm);
        // Text typed in three pieces, before and after each arrival, is all there and in order.
        QCOMPARE(memo->toPlainText(), QStringLiteral("Technik jede, volal jsem."));

        // Leaving the note writes it whole on its own call; the new call is selected then.
        d.page().ui()->DbGridCalling->setFocus(Qt::MouseFocusReason);
        // Leaving the memo ends editing and writes the note; only then does the newest call become
        // current.
        QVERIFY(d.f.pumpUntil([&] { return !d.page().calls().isEditing(); }));
        QCOMPARE(d.note(typedOn), QStringLiteral("Technik jede, volal jsem."));
        // The new call got none of the note.
        QCOMPARE(d.note(newCall), QString());
        QCOMPARE(d.page().currentKey(), newCall);
        // Opening the errors page clears its mark.
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtErrors);
        // Only opening the errors page clears the mark.
        QVERIFY(ui->PgCtrlMain->tabIcon(ui->PgCtrlMain->indexOf(ui->TaShtErrors)).isNull());
    }

    // An edit open in the errors grid is not lost when an emergency call takes the page; the text
    // goes to the error it was typed on.
    void aNoteInTheErrorsGridSurvivesAnEmergencyCall()
    {
        Desk d;
        QVERIFY(d.startLoggedIn());
        // Registered on the board line with type 2 and a text, which yields a row in the errors
        // list under the returned key.
        const RegisteredRecord error = d.f.window().callRegistration().RegisterCall(
            LiftB.telefon, {}, d.line, 2, QStringLiteral("PORUCHA"), DayNumber::now());
        QVERIFY(error.key > 0);
        Ui::TFrmMain* ui = d.f.window().ui();
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtErrors);
        SqlDataSet* list = d.f.dm().AQbeErrors;
        QVERIFY(d.f.pumpUntil([&] { return list->locate(QStringLiteral("Id"), error.key) >= 0; }));
        QTableView* grid = ui->DbGridErrors;
        grid->setFocus();
        // The current cell is the error's Poznamka column, so typing edits the note.
        grid->setCurrentIndex(list->index(list->locate(QStringLiteral("Id"), error.key),
                                          list->fieldIndex(QStringLiteral("Poznamka"))));
        // A shifted V opens the cell editor with the first letter, and the rest is typed into that
        // editor; together they give "Volal servis".
        QTest::keyClick(grid, 'V', Qt::ShiftModifier);
        QLineEdit* editor = nullptr;
        QVERIFY(d.f.pumpUntil([&] { return (editor = grid->findChild<QLineEdit*>()) != nullptr; }));
        QTest::keyClicks(editor, QStringLiteral("olal servis"));
        // An emergency call comes to the front; the typed note goes to its error message.
        QVERIFY(d.call(LiftA) > 0);
        QCOMPARE(d.currentPage(), ui->TaShtCall);
        // The note reaches the error row after the page has changed away from the grid.
        QVERIFY(d.f.pumpUntil([&] {
            return d.f.scalar(QStringLiteral("SELECT Poznamka FROM Errors WHERE Id = ?"),
                              {error.key})
                       .toString() == QStringLiteral("Volal servis");
        }));
    }

    // An error message takes the page only when no emergency call is open; with an open call the
    // calls page stays.
    void anErrorTakesThePageOnlyFromAnIdleOperator_data()
    {
        QTest::addColumn<bool>("openCall");
        QTest::addColumn<QString>("page");
        QTest::newRow("no open call") << false << "TaShtErrors";
        QTest::newRow("open emergency call") << true << "TaShtCall";
    }
    void anErrorTakesThePageOnlyFromAnIdleOperator()
    {
        QFETCH(bool, openCall);
        Desk d;
        QVERIFY(d.startLoggedIn());
        // Both rows start on the calls page; with an open call the page must stay there.
        d.f.window().ui()->PgCtrlMain->setCurrentWidget(d.f.window().ui()->TaShtCall);
        if (openCall)
            QVERIFY(d.call(LiftA) > 0);
        const RegisteredRecord error = d.f.window().callRegistration().RegisterCall(
            LiftB.telefon, {}, d.line, 2, QStringLiteral("PORUCHA"), DayNumber::now());
        QVERIFY(error.key > 0);
        QVERIFY(d.f.pumpUntil([&] {
            return d.console().errorsPage().list()->locate(QStringLiteral("Id"), error.key) >= 0;
        }));
        // Compares the current page's object name with the expected name for the row.
        QTEST(d.currentPage()->objectName(), "page");
    }

    // A modal dialog that is open when a call and an escalation arrive stays open and active,
    // while the page behind it still turns to the calls.
    void anAlertLeavesAnOpenDialogAsItIs()
    {
        Desk d;
        QVERIFY(d.startLoggedIn());
        const qint64 open = d.call(LiftA);
        QVERIFY(open > 0);
        Ui::TFrmMain* ui = d.f.window().ui();
        ui->PgCtrlMain->setCurrentWidget(ui->TaShtSettings);
        // The operator is in the line dialog when a new call and an escalation arrive.
        bool stillOpen = false;
        // Queued with zero delay, so it runs inside the dialog's event loop once the button below
        // has opened it.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QVERIFY(d.call(LiftB) > 0);
            // Emitted directly to stand for an escalation of the open call.
            emit d.f.window().supervision().escalation()->escalated(open, 1, false);
            QCoreApplication::processEvents();
            // Read before closing: after the alerts the dialog must still be visible and still be
            // the active modal widget.
            stillOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            // Rejecting closes the dialog, which lets the click below return.
            static_cast<QDialog*>(dialog)->reject();
        });
        // Blocks until the dialog above is rejected.
        ui->BtnNewModem->click();
        QVERIFY(stillOpen);
        QCOMPARE(d.currentPage(), ui->TaShtCall);
        // The rejected dialog added no line, so only Tísňová 1 remains.
        QCOMPARE(d.f.scalar(QStringLiteral("SELECT count(*) FROM Modemy")).toInt(), 1);
    }

    // The same question is checked for both ways of leaving: logging out and night mode.
    void leavingOpenCallsIsAskedFor_data()
    {
        QTest::addColumn<bool>("night");
        QTest::newRow("log-out") << false;
        QTest::newRow("night mode") << true;
    }
    void leavingOpenCallsIsAskedFor()
    {
        QFETCH(bool, night);
        Desk d;
        QVERIFY(d.startLoggedIn());
        // Night mode goes through BiBtnNight on the fixture's page, log-out through the fixture.
        const auto leave = [&] {
            if (night)
                d.f.page().ui()->BiBtnNight->click();
            else
                d.f.logOut();
        };
        // Without open calls nothing is asked.
        d.f.boxes.clear();
        // With no open call, leaving asks nothing and the window locks.
        leave();
        QVERIFY(d.f.boxes.isEmpty());
        QVERIFY(d.f.pumpUntil([&] { return d.f.locked(); }));
        d.f.logIn(admin, initialPassword); // from night the window opens on the board's report
        QVERIFY(d.f.pumpUntil([&] { return !d.f.locked(); }));
        QVERIFY(d.call(LiftA) > 0);
        QVERIFY(d.call(LiftB) > 0);
        d.f.boxes.clear();
        // The queued answer goes to the next box; No keeps the operator at the desk and the window
        // unlocked.
        d.f.answers = {QMessageBox::No};
        leave();
        QCOMPARE(d.f.boxes.size(), 1);
        // The question counts this workstation's open calls, here the two just placed.
        QVERIFY2(d.f.lastBoxText().startsWith(
                     QStringLiteral("Otevřená tísňová volání na tomto pracovišti: 2\n")),
                 qPrintable(d.f.lastBoxText()));
        QVERIFY(!d.f.locked());
        // Yes lets the leave go through and the window locks; NightMode is set only on the night
        // row.
        d.f.answers = {QMessageBox::Yes};
        leave();
        QVERIFY(d.f.pumpUntil([&] { return d.f.locked(); }));
        QCOMPARE(d.f.window().NightMode, night);
    }
};

QTEST_MAIN(TestOperatorSafety)
#include "tst_operatorsafety.moc"
