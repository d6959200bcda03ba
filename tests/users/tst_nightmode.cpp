/*
 * Checks night mode against simulated boards whose lines are added with type 0 (the emergency
 * lines, named so by the test names) or type 1 (the service line). The night button sends a mode
 * switch and a mode query to each type-0 board. The window locks into night only once every such
 * board has reported night, or once the wait timer or supervision gives up on a silent one. A
 * log-in from night reopens the window as soon as the first board reports day again. Service
 * boards are never switched and never hold night back.
 */
#include "fixture_users.h"

#include "BoardSimulator.h"
#include "LiftGlobal.h"
#include "ReceivingLines.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "UsersPage.h"
#include "ui_UsersPage.h"

#include <QLabel>
#include <QMessageBox>
#include <QtTest>

namespace {
const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1");
const QString Board1 = QStringLiteral("HLV0001");
const QString Board2 = QStringLiteral("HLV0002");
const QString ServiceBoard = QStringLiteral("HLV0003");
// Reply delay for Board2, so Board1 reports first and the in-between state, with night asked for
// but not yet locked, can be checked.
constexpr int slowReplyMs = 400;

// Keeps only the mode commands from the simulator's log, in the order sent, so the comparisons
// below check both which commands went out and their order.
QStringList modeCommands(UsersFixture& fixture, const QString& serial)
{
    return fixture.boards().commandLog(serial).filter("AT@MOD");
}
} // namespace

class TestNightMode : public QObject
{
    Q_OBJECT

private slots:
    void nightWaitsForEveryBoardAndDayForTheFirst()
    {
        UsersFixture fixture;
        // Every active board in day mode keeps the dispatcher in day, so the service board,
        // which the night button does not switch, is in night mode already.
        for (const QString& serial : {Board1, Board2, ServiceBoard}) {
            QVERIFY(fixture.boards().addBoard(serial));
            // Modes are set before the window starts, so the start-up queries read these values.
            QVERIFY(fixture.boards().setBoardMode(serial, serial == ServiceBoard ? 0 : 1));
        }
        fixture.addBoardLine("Tísňová 1", Board1, 0);
        fixture.addBoardLine("Tísňová 2", Board2, 0);
        fixture.addBoardLine("Servisní", ServiceBoard, 1);
        QVERIFY(fixture.startWindow());
        // Waits until the start-up queries are answered, so the mode each line holds is known
        // before logging in and the log clearing below cannot race them.
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boardLine(Board1).queueIdle() && fixture.boardLine(Board2).queueIdle() &&
                   fixture.boardLine(ServiceBoard).queueIdle();
        }));
        QVERIFY(!fixture.window().NightMode);
        QVERIFY(fixture.logIn(admin, initialPassword));
        // Clears the logs, so the later comparisons see only commands caused by the night button
        // and the log-in.
        for (const QString& serial : {Board1, Board2, ServiceBoard})
            QVERIFY(fixture.boards().clearCommandLog(serial));

        // The second board answers late: the window stays open until it has reported too.
        QVERIFY(fixture.boards().setReplyDelay(Board2, slowReplyMs));
        fixture.window().BiBtnNightClick();
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(Board1).BoardMode == 0; }));
        // A negative BoardMode is the state of a board asked but not yet answered. Board1 has
        // already reported night while the delayed Board2 has not, so the window must still be
        // open.
        QVERIFY(fixture.boardLine(Board2).BoardMode < 0);
        QVERIFY(!fixture.locked());
        QVERIFY(LiftGlobal::CurrentUserId > 0);
        // A row begun meanwhile is dropped by the lock; nobody is left to be asked.
        fixture.page().ui()->BtnUserEdt->click();
        QVERIFY(fixture.page().editor().editing());
        QVERIFY(fixture.pumpUntil([&] { return fixture.locked(); }));
        QVERIFY(!fixture.page().editor().editing());
        QVERIFY(!fixture.page().ui()->PnlUserEdit->isVisible());
        QVERIFY(fixture.boxes.isEmpty());
        fixture.screenshot("night");
        QCOMPARE(fixture.boardLine(Board2).BoardMode, 0);
        QVERIFY(fixture.window().NightMode);
        QCOMPARE(fixture.lockText(), QStringLiteral("Noční režim"));
        QCOMPARE(LiftGlobal::CurrentUserId, -1);
        // Night logs the user out without a LOGOUT row.
        QCOMPARE(fixture.scalar("SELECT count(*) FROM UsersLog WHERE ActionTxt = 'LOGOUT'").toInt(),
                 0);
        // Each type-0 board gets exactly one switch to night followed by one query; the type-1
        // board gets none.
        QCOMPARE(modeCommands(fixture, Board1), QStringList({"AT@MOD0", "AT@MOD?"}));
        QCOMPARE(modeCommands(fixture, Board2), QStringList({"AT@MOD0", "AT@MOD?"}));
        QVERIFY(modeCommands(fixture, ServiceBoard).isEmpty());
        QCOMPARE(fixture.boards().boardMode(Board1), 0);

        // A log-in from night: the first board back in day mode opens the window.
        fixture.logIn(admin, initialPassword); // open only once a board has reported
        QVERIFY(fixture.boxes.isEmpty());
        QVERIFY(LiftGlobal::CurrentUserId > 0);
        QVERIFY(fixture.pumpUntil([&] { return !fixture.locked(); }));
        QCOMPARE(fixture.boardLine(Board1).BoardMode, 1);
        // The window opened on Board1's report alone; Board2 is still delayed and not yet known.
        QVERIFY(fixture.boardLine(Board2).BoardMode < 0);
        QVERIFY(!fixture.window().NightMode);
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(Board2).BoardMode == 1; }));
        QVERIFY(!fixture.locked());
        // Board2's log was not cleared between the two switches, so it holds the night pair
        // followed by the day pair.
        QCOMPARE(modeCommands(fixture, Board2),
                 QStringList({"AT@MOD0", "AT@MOD?", "AT@MOD1", "AT@MOD?"}));
        QCOMPARE(fixture.scalar("SELECT count(*) FROM UsersLog WHERE ActionTxt = 'LOGIN'").toInt(),
                 2);
        fixture.logOut();
    }

    // With only a service line, night neither waits nor sends anything: the lock and the later
    // unlock both happen within the calls themselves.
    void withoutEmergencyLinesBothHappenAtOnce()
    {
        UsersFixture fixture;
        QVERIFY(fixture.boards().addBoard(ServiceBoard));
        fixture.addBoardLine("Servisní", ServiceBoard, 1);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(ServiceBoard).queueIdle(); }));
        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(fixture.boards().clearCommandLog(ServiceBoard));
        fixture.window().BiBtnNightClick();
        // No pumping before this check: with no board to wait for, the lock is already in place
        // when the click returns.
        QVERIFY(fixture.locked());
        QCOMPARE(fixture.lockText(), QStringLiteral("Noční režim"));
        QVERIFY(fixture.window().NightMode);
        QVERIFY(fixture.logIn(admin, initialPassword));
        QVERIFY(!fixture.window().NightMode);
        // Neither switch sent any command to the service board.
        QVERIFY(fixture.boards().commandLog(ServiceBoard).isEmpty());
        fixture.logOut();
    }

    void aServiceBoardInDayModeDoesNotHoldNightBack()
    {
        UsersFixture fixture;
        for (const QString& serial : {Board1, ServiceBoard}) {
            QVERIFY(fixture.boards().addBoard(serial));
            QVERIFY(fixture.boards().setBoardMode(serial, 1));
        }
        fixture.addBoardLine("Tísňová 1", Board1, 0);
        fixture.addBoardLine("Servisní", ServiceBoard, 1);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boardLine(Board1).queueIdle() &&
                   fixture.boardLine(ServiceBoard).queueIdle();
        }));
        QVERIFY(fixture.logIn(admin, initialPassword));
        fixture.window().BiBtnNightClick();
        QVERIFY(fixture.pumpUntil([&] { return fixture.locked(); }));
        QCOMPARE(fixture.lockText(), QStringLiteral("Noční režim"));
        QCOMPARE(fixture.boards().boardMode(Board1), 0);
        QCOMPARE(fixture.boards().boardMode(ServiceBoard), 1);
        // Accepts both orders: the log-in may return with the window already open, or the window
        // opens once Board1 reports day while events are pumped.
        QVERIFY(fixture.logIn(admin, initialPassword) ||
                fixture.pumpUntil([&] { return !fixture.locked(); }));
        QCOMPARE(fixture.boards().boardMode(Board1), 1);
        fixture.logOut();
    }

    void aSilentBoardDoesNotHoldNightBackAndIsNamed()
    {
        UsersFixture fixture;
        for (const QString& serial : {Board1, Board2})
            QVERIFY(fixture.boards().addBoard(serial));
        fixture.addBoardLine("Tísňová 1", Board1, 0);
        fixture.addBoardLine("Tísňová 2", Board2, 0);
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.pumpUntil([&] {
            return fixture.boardLine(Board1).queueIdle() && fixture.boardLine(Board2).queueIdle();
        }));
        QVERIFY(fixture.logIn(admin, initialPassword));
        // Board2 stops answering only after start-up, so it has a known day mode when night is
        // asked for.
        QVERIFY(fixture.boards().setAnswer(Board2, BoardAnswer::Silent));
        fixture.window().BiBtnNightClick();
        QVERIFY(fixture.pumpUntil([&] { return fixture.boardLine(Board1).BoardMode == 0; }));
        QVERIFY(!fixture.locked());
        // The users page says what it waits for; after the time-out a message names the board.
        QLabel* wait = fixture.page().ui()->LblNightWait;
        QVERIFY(wait->isVisibleTo(&fixture.page()));
        // The wait label names the line and serial of the board still pending and leaves out the
        // one that has reported.
        QVERIFY2(wait->text().contains("Tísňová 2 (HLV0002)"), qPrintable(wait->text()));
        QVERIFY(!wait->text().contains("Tísňová 1"));
        QVERIFY(fixture.window().TmrNightWait()->isActive());
        // Calls the timer's slot directly, standing in for the time-out without waiting for the
        // timer to run out.
        fixture.window().TmrNightWaitTimer();
        // The message box is found by its object name, so this test does not depend on its title.
        auto* box = fixture.window().findChild<QMessageBox*>("LineStateBox");
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Ústředna neodpověděla na přepnutí do nočního režimu: "
                                             "Tísňová 2 (HLV0002)"));
        box->close();
        QVERIFY(fixture.pumpUntil(
            [&] { return !fixture.eventLines().filter("neodpověděla").isEmpty(); }));

        // Supervision reports the silent board as not responding; night follows. Then both
        // boards stop answering:
        // a log-in is not held at the lock screen by them.
        fixture.advance(211);
        fixture.window().receivingLines().SupervisionTick();
        QVERIFY(fixture.pumpUntil([&] { return fixture.locked(); }));
        QCOMPARE(fixture.lockText(), QStringLiteral("Noční režim"));
        QVERIFY(wait->isHidden());
        QVERIFY(fixture.boards().setAnswer(Board1, BoardAnswer::Silent));
        // With both boards silent, the log-in returns false because the window stays locked, yet
        // the user is already logged in. The wait timer's slot then opens the window without any
        // board reporting.
        QVERIFY(!fixture.logIn(admin, initialPassword));
        QVERIFY(LiftGlobal::CurrentUserId > 0);
        fixture.window().TmrNightWaitTimer();
        QVERIFY(!fixture.locked());
        QVERIFY(!fixture.window().NightMode);
        fixture.logOut();
    }
};

QTEST_MAIN(TestNightMode)
#include "tst_nightmode.moc"
