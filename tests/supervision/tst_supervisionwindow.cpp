// The supervision in the real main window (offscreen, real database file, the clock moved by
// hand): a silent lift alarms and is acknowledged from the errors page; an open call escalates
// to this logged-in workstation and its detail lists what was done to it.

#include "fixture_users.h"

#include "ui_CallsPage.h"
#include "ui_LockScreen.h"
#include "ui_TFrmMain.h"

#include "AlarmConsole.h"
#include "AlarmState.h"
#include "CallActions.h"
#include "CallEscalation.h"
#include "CallRescue.h"
#include "CallsPage.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "SilentLiftCheck.h"
#include "SilentLiftsPanel.h"
#include "SupervisionConsole.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "UserSession.h"
#include "UsersPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString initialPassword = QStringLiteral("movexa1"); // the README's default

// An emergency line of another workstation, PC7, meant for it alone.
int lineOfPC7(UsersFixture& fixture)
{
    // The fixture adds the board line first; the UPDATE then sets both ComputerName and
    // DstComputer to PC7, so calls on it belong to that workstation and not to the window under
    // test.
    const int line = fixture.addBoardLine(QStringLiteral("Halvox 7"), QStringLiteral("FT7"), 0);
    fixture.dm().ExecuteSql(QStringLiteral("UPDATE Modemy SET ComputerName = 'PC7', DstComputer "
                                           "= 'PC7' WHERE IdModem = ?"),
                            {line});
    return line;
}

} // namespace

class TestSupervisionWindow : public QObject
{
    Q_OBJECT

private slots:
    // A lift installed before now that has never called appears in the silent-lifts grid as soon
    // as the window starts, and the alarm goes on without a page switch. After logging in,
    // acknowledging its row records the user and disables the button, and a later Check keeps the
    // alarm off.
    void silentLiftAlarmsAndIsAcknowledged()
    {
        UsersFixture fixture;
        // No Volani row refers to this lift, so it has no last call; column 4 shows that as
        // "nikdy".
        fixture.dm().ExecuteSql(
            QStringLiteral(
                "INSERT INTO Mobily (Ulice, Obec, VyrobniCislo, TelefonniCislo, DatumMontaze) "
                "VALUES ('Palackého 12', 'Brno', 'SN-77', '602777888', ?)"),
            {DayNumber::now() - 5});
        // The row is inserted before startWindow and the grid is read straight after it with no
        // Check call, so the start itself must fill the panel.
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        SilentLiftsPanel& panel = window.supervision().panel();
        QTableWidget* grid = panel.DbGridSilentLifts();
        QVERIFY(!panel.isHidden());
        // Columns 0, 2, 3 and 4 hold the street, serial number, phone and last call; column 1 is
        // not compared.
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Palackého 12"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("SN-77"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("602777888"));
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("nikdy"));
        // The alarm is already active here, before anyone has logged in.
        QVERIFY(window.alarmConsole().alarm().AlarmActive());
        // The page stays where the operator is.
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtSettings);
        // The event line may be written after the start returns, so QTRY_COMPARE polls. A count of
        // exactly 1 also means the lift was not reported twice.
        QTRY_COMPARE(fixture.eventLines()
                         .filter(QStringLiteral("Výtah se neozývá: Palackého 12, Brno, v. č. "
                                                "SN-77, tel. 602777888, poslední volání nikdy"))
                         .size(),
                     1);

        // The acknowledgement takes the logged-in user's name, which column 5 must then contain.
        QVERIFY(fixture.logIn("ADMINISTRATOR", initialPassword));
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtErrors);
        // The button only becomes enabled once a row is selected.
        grid->selectRow(0);
        QVERIFY(panel.BtnAckSilentLift()->isEnabled());
        panel.BtnAckSilentLift()->click();
        // Acknowledging shows no message box.
        QVERIFY(fixture.boxes.isEmpty());
        QVERIFY2(
            grid->item(0, 5)->text().contains(QStringLiteral("ADMINISTRATOR"), Qt::CaseInsensitive),
            qPrintable(grid->item(0, 5)->text()));
        // An acknowledged row cannot be acknowledged again, so the button turns off even though
        // the row stays selected.
        QVERIFY(!panel.BtnAckSilentLift()->isEnabled());
        fixture.screenshot(QStringLiteral("silent-lifts"));
        // A minute later nothing alarms again.
        window.alarmConsole().ApplicationActivate();
        // Check is called directly instead of waiting for its timer. It must succeed and still
        // leave the alarm off, so the acknowledgement outlasts both the activation and a fresh
        // check.
        fixture.advance(60);
        QVERIFY(window.supervision().silentLifts().Check());
        QVERIFY(!window.alarmConsole().alarm().AlarmActive());
    }

    // A call received now on this workstation's own line does not escalate after 179 clock steps
    // but does after 180. The escalation shows the call page with that call current and turns the
    // alarm on. Once the call is resolved, its only listed action is the user's "Vyřízeno" and
    // later checks no longer escalate it.
    void openCallEscalatesHereAndItsDetailListsTheActions()
    {
        UsersFixture fixture;
        const int line = fixture.addBoardLine(QStringLiteral("Halvox 1"), QStringLiteral("FT1"), 0);
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        QVERIFY(fixture.logIn("ADMINISTRATOR", initialPassword));
        window.dataModule().ExecuteSql(QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, "
                                                      "CasPrijmu) VALUES (?, -1, ?)"),
                                       {line, DayNumber::now()});
        // The largest key is taken as the key of the call just inserted.
        const qint64 call =
            fixture.scalar(QStringLiteral("SELECT Max(IdVolani) FROM Volani")).toLongLong();
        CallEscalation* escalation = window.supervision().escalation();
        QVERIFY(escalation);
        // The spy is attached before the clock moves, so an emission caused by either Check below
        // is counted.
        QSignalSpy escalated(escalation, &CallEscalation::escalated);
        fixture.advance(179);
        QVERIFY(escalation->Check());
        // Check returns true even when nothing escalates. The 300 ms wait lets any queued emission
        // arrive before the count is asserted as 0.
        QTest::qWait(300);
        QCOMPARE(escalated.size(), 0);
        // One more step makes 180 in all, the first count at which the call escalates.
        fixture.advance(1);
        QVERIFY(escalation->Check());
        QVERIFY(fixture.pumpUntil([&] { return escalated.size() == 1; }));
        CallsPage& page = window.alarmConsole().callsPage();
        // The escalation switches the calls page to this call's key asynchronously, so the test
        // pumps events until it does.
        QVERIFY(fixture.pumpUntil([&] { return page.currentKey() == call; }));
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtCall);
        QVERIFY(window.alarmConsole().alarm().AlarmActive());
        QVERIFY(escalation->isEscalated(call));
        fixture.screenshot(QStringLiteral("escalated-call"));
        QTableView* grid = window.findChild<QTableView*>(QStringLiteral("DbGridCalling"));
        QVERIFY(grid);
        // Every title whole, with its sort button.
        QHeaderView* header = grid->horizontalHeader();
        // Hidden sections are skipped. A visible section narrower than its size hint would cut its
        // title; the failure message names that column.
        for (int section = 0; section < header->count(); ++section) {
            if (!header->isSectionHidden(section))
                QVERIFY2(header->sectionSize(section) >= header->sectionSizeHint(section),
                         qPrintable(grid->model()->headerData(section, Qt::Horizontal).toString()));
        }
        // The mark's icon and the time of receipt in bold fit the column.
        const int column = qobject_cast<QSqlQueryModel*>(grid->model())
                               ->record()
                               .indexOf(QStringLiteral("CasPrijmu"));
        QFont bold = grid->font();
        bold.setBold(true);
        // The required width is the bold font's height, plus the bold text width of the current
        // time, plus 8. For a height of 16 and a text width of 110, the column must be at least
        // 134 wide.
        QVERIFY(grid->columnWidth(column) >= QFontMetrics(bold).height() +
                                                 QFontMetrics(bold).horizontalAdvance(
                                                     DayNumber::formatDateTime(DayNumber::now())) +
                                                 8);

        page.calls().CloseCallOfKey(page.currentKey()); // "Vyřízeno" after its question
        // Closing updates the row later, so the test polls isOpenCall on the current row instead
        // of checking once.
        QVERIFY(fixture.pumpUntil([&] { return !page.calls().isOpenCall(page.currentRow()); }));
        QListWidget* actions = page.LiBCallActions();
        // Exactly one entry: the escalation itself adds no action row, only the resolution does.
        QVERIFY(fixture.pumpUntil([&] { return actions->count() == 1; }));
        QVERIFY2(actions->item(0)->text().contains(QStringLiteral("Vyřízeno")),
                 qPrintable(actions->item(0)->text()));
        QVERIFY(actions->item(0)->text().contains(QStringLiteral("ADMINISTRATOR"),
                                                  Qt::CaseInsensitive));
        fixture.screenshot(QStringLiteral("resolved-call"));
        // Resolved: no further escalation.
        fixture.advance(600);
        QVERIFY(escalation->Check());
        QTest::qWait(300);
        QCOMPARE(escalated.size(), 1);
    }

    // The operator leaves (log-out or night mode) holding a call of another workstation's line,
    // so none of this workstation's own: he is asked all the same, and on Yes the call is
    // released, as his CallActions row.
    void leavingWithATakenCallAsksAndReleasesIt_data()
    {
        // Four rows in all: each of the two buttons with the answer No and with Yes.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("yes");
        for (const char* button : {"BtnLogout", "BiBtnNight"}) {
            QTest::addRow("%s, No", button) << QString::fromLatin1(button) << false;
            QTest::addRow("%s, Yes", button) << QString::fromLatin1(button) << true;
        }
    }
    void leavingWithATakenCallAsksAndReleasesIt()
    {
        QFETCH(QString, button);
        QFETCH(bool, yes);
        UsersFixture fixture;
        // Calls on this line are PC7's, so the window's own workstation has none of its own open.
        const int line = lineOfPC7(fixture);
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        QVERIFY(fixture.logIn("ADMINISTRATOR", initialPassword));
        // The id is read right after login so the CallActions rows below can be matched to this
        // user.
        const int user = LiftGlobal::CurrentUserId;
        window.dataModule().ExecuteSql(QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, "
                                                      "CasPrijmu) VALUES (?, -1, ?)"),
                                       {line, DayNumber::now()});
        const qint64 call =
            fixture.scalar(QStringLiteral("SELECT Max(IdVolani) FROM Volani")).toLongLong();
        // The call must be taken before leaving; otherwise no question would be expected.
        QCOMPARE(CallRescue::Take(window.dataModule(), call, 0), CallRescue::TakeResult::Taken);

        fixture.boxes.clear();
        // Exactly one answer is queued, for the single box expected below.
        fixture.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        auto* pressed = window.usersPage().findChild<QPushButton*>(button);
        QVERIFY(pressed);
        pressed->click();
        QCOMPARE(fixture.boxes.size(), 1);
        // The box text must contain the GetMsg(1254) text followed directly by "1" and a line
        // break.
        QVERIFY2(fixture.lastBoxText().contains(GetMsg(1254) + QStringLiteral("1\n")),
                 qPrintable(fixture.lastBoxText()));
        // No keeps the operator logged in; Yes lets the log-out or night mode go ahead.
        QCOMPARE(window.userSession().loggedIn(), !yes);
        // On Yes the call has no taker (id 0); on No it is still this user's.
        QCOMPARE(CallRescue::TakerOf(window.dataModule(), call).idUser, yes ? 0 : user);
        const QList<CallActions::Entry> actions =
            CallActions::ForRecord(window.dataModule(), QStringLiteral("Volani"), call);
        // On No the Take's own "taken" row is still the last. On Yes a "released" row follows it,
        // and both rows carry this user.
        QCOMPARE(actions.last().action, QString::fromLatin1(yes ? "released" : "taken"));
        QCOMPARE(actions.last().idUser, user);
    }

    // The lock screen counts a call meant for another workstation only while that one is not
    // running (then nobody else is there to see it), and follows when it stops.
    void lockScreenCountsTheCallsOfAStoppedWorkstation()
    {
        UsersFixture fixture;
        const int line = lineOfPC7(fixture);
        // LastSeen set to now makes PC7 count as running at start, so its call is left out of the
        // lock screen's count.
        fixture.dm().ExecuteSql(QStringLiteral("INSERT INTO Workstations (ComputerName, Beat, "
                                               "LastSeen, IdUser) VALUES ('PC7', 1, ?, 0)"),
                                {DayNumber::now()});
        fixture.dm().ExecuteSql(
            QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu) VALUES (?, -1, ?)"),
            {line, DayNumber::now()});
        QVERIFY(fixture.startWindow());
        TFrmMain& window = fixture.window();
        QLabel* calls = window.lockScreen().ui()->PnlLockCalls;
        // No one is logged in here, so the lock screen is the one showing the count.
        QCOMPARE(calls->text(), QStringLiteral("Otevřená tísňová volání: 0"));

        fixture.dm().ExecuteSql(
            QStringLiteral("UPDATE Workstations SET LastSeen = NULL WHERE ComputerName = 'PC7'"));
        // The lock-screen count follows the escalation timer; shortening its interval to 50 ms
        // lets the new count appear well within the wait.
        window.supervision().escalation()->TmrEscalation()->setInterval(50);
        QVERIFY(fixture.pumpUntil([&] {
            // The text is only checked to begin with the count, so anything after it does not
            // matter.
            return calls->text().startsWith(QStringLiteral("Otevřená tísňová volání: 1"));
        }));
    }
};

QTEST_MAIN(TestSupervisionWindow)
#include "tst_supervisionwindow.moc"
