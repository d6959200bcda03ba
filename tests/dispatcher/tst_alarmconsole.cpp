/*
 * Drives the dispatcher's main window through its alarm console on a fresh database, checking how
 * new records alert, sound and switch pages, how calls are closed, annotated, coloured, sorted and
 * dialled back, and how record grids take notes. Each test builds a Console, which seeds one line,
 * one lift with its client and three short sound files; open() then makes the TFrmMain, and tests
 * that click through the interface also show it and log in. The wall clock is fixed for the whole
 * run, and the repeat test also replaces the elapsed-time source so ticks can be stepped without
 * waiting.
 */
#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include "AlarmConsole.h"
#include "AlarmRepeat.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "AlertSoundsPanel.h"
#include "CallBack.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "CallsPage.h"
#include "Clock.h"
#include "DayNumber.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "LockScreen.h"
#include "MessageBoxes.h"
#include "RecordListPage.h"
#include "SortButtonHeader.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_AlertPlayer.h"
#include "ui_AlertSoundsPanel.h"
#include "ui_CallsPage.h"
#include "ui_LockScreen.h"
#include "ui_TFrmMain.h"

#include "DbGridColumns.h"
#include "DbGridDelegate.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QStringListModel>
#include <QtTest>

using namespace AlarmRows;

namespace {

// Base day number for seeded times; a fraction adds part of a day, e.g. day + 0.25 is six hours
// later.
const double day = 46000.0;

// Records what the receiving lines were asked to dial.
class RecordingCallBackTarget : public CallBackTarget
{
public:
    // What QueueCallBack reports back; false plays an absent board.
    bool boardPresent = true;
    QString deviceName;
    QList<CallBackCommand> commands;

    // Keeps the device and the commands for the test to inspect instead of dialling.
    bool QueueCallBack(const QString& device, const QList<CallBackCommand>& queued) override
    {
        deviceName = device;
        commands = queued;
        return boardPresent;
    }
};

// A main window on a fresh database with one board line, one lift and the three sound files.
struct Console
{
    DispatcherFixture fixture;
    int line = 0;
    int lift = 0;
    QString callSound, errorSound, servisSound;
    std::unique_ptr<TFrmMain> window;

    // typeCall as in newRecordAlerts: 0 emergency call, 1 service call, 2 error message;
    // dstComputer names the computer the line's records are meant for.
    explicit Console(const QString& dstComputer = {}, int typeCall = 0)
    {
        // The line below is registered for PC1, so this workstation counts as that computer.
        LiftGlobal::LocalComputerName = QStringLiteral("PC1");
        line = addLine(fixture, "PC1", dstComputer, typeCall);
        lift = addLiftWithClient(fixture, "123456789", "Brno", "Firma a.s.");
        callSound = writeWav(fixture.home() + "/call.wav", 200);
        errorSound = writeWav(fixture.home() + "/error.wav", 200);
        servisSound = writeWav(fixture.home() + "/servis.wav", 200);
        // The settings point at the files just written, which the sound panel then shows.
        fixture.dm().SetSetting("EdtCallSound", callSound);
        fixture.dm().SetSetting("EdtErrorSound", errorSound);
        fixture.dm().SetSetting("EdtServisSound", servisSound);
    }
    TFrmMain& open()
    {
        // The window is built only here, after all seeding, so it loads the seeded rows and
        // settings.
        window = std::make_unique<TFrmMain>(fixture.dm(), TFrmMain::Options{});
        window->resize(1100, 720);
        return *window;
    }
    // A shown window locks itself; the seeded administrator opens it.
    void logIn()
    {
        // Log-in is tried only once the window's first activation is done.
        QTRY_VERIFY(window->firstActivationDone());
        Ui::LockScreen* box = window->lockScreen().ui();
        box->EdtLoginName->setText(QStringLiteral("Administrator"));
        box->EdtPassword->setText(QStringLiteral("movexa1"));
        window->BtnLoginClick();
        QVERIFY(!window->lockScreen().isVisible());
    }
    AlarmConsole& console() { return window->alarmConsole(); }
    CallsPage& page() { return console().callsPage(); }
    Ui::CallsPage* pageUi() { return page().ui(); }
    // The sound last handed to the media player, as a local path; empty when none was given.
    QString playedSound() { return console().player().MediaPlayer()->source().toLocalFile(); }
};

// Samples a pixel 3 pixels in from the right edge of the row's cell in visual column 1, at the
// cell's vertical centre.
QColor PixelOfRow(QTableView* grid, int row)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell =
        grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(1)));
    return image.pixelColor(cell.right() - 3, cell.center().y());
}

} // namespace

class TestAlarmConsole : public QObject
{
    Q_OBJECT

    const QDateTime now{QDate(2026, 12, 12), QTime(10, 15, 30)};

private slots:
    void initTestCase()
    {
        // Fixes the program's wall clock for every test, so stored times compare exactly, e.g. a
        // resolution time with DayNumber::fromDateTime(now).
        Clock::setSource([this] { return now; });
        // Sounds go through the player program whose path is given at build time.
        qputenv("MOVEXA_SOUND_PLAYER", MOVEXA_SOUND_PLAYER_PATH);
    }
    void cleanupTestCase() { Clock::resetSource(); }

    void pagesHoldTheConsole()
    {
        Console c;
        TFrmMain& window = c.open();
        // Exactly one calls grid exists, and it shows the data module's call list.
        QCOMPARE(window.findChildren<QTableView*>("DbGridCalling").size(), 1);
        QCOMPARE(window.findChild<QTableView*>("DbGridCalling")->model(),
                 c.fixture.dm().AQbeCallWithDet);
        QVERIFY(window.ui()->TaShtCall->isAncestorOf(c.pageUi()->PnlCallDetail));
        QVERIFY(window.ui()->TaShtSystem->isAncestorOf(c.console().sounds().ui()->EdtCallSound));
        QCOMPARE(c.console().sounds().ui()->EdtCallSound->text(), c.callSound);
        QCOMPARE(c.console().player().objectName(), QStringLiteral("PnlPlayer"));
        QCOMPARE(c.console().player().parentWidget(), &window);
        QVERIFY(c.console().player().isHidden());
        QVERIFY(c.pageUi()->PnlCallingInfo->isHidden());
        // 5000 ms is how long the call-back result stays up.
        QCOMPARE(c.page().TmrDisplaying()->interval(), 5000);
        // Every list grid shows sort buttons in its header.
        for (QTableView* grid :
             {c.pageUi()->DbGridCalling, window.ui()->DBGridServices, window.ui()->DbGridErrors}) {
            auto* header = qobject_cast<SortButtonHeader*>(grid->horizontalHeader());
            QVERIFY2(header && header->sortButtonsShown(), qPrintable(grid->objectName()));
        }
    }

    void newRecordAlerts_data()
    {
        QTest::addColumn<int>("callType");
        QTest::addColumn<QString>("dstComputer");
        QTest::addColumn<QString>("page"); // page shown afterwards
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QString>("sound");    // call, error, servis or empty
        QTest::addColumn<bool>("listShowsIt"); // the record's list was reloaded

        QTest::newRow("emergency call, every computer") << 0 << ""
                                                        << "TaShtCall" << true << "call" << true;
        // pc1 differs from the local name only in case and still counts as this computer.
        QTest::newRow("emergency call, this computer") << 0 << "pc1"
                                                       << "TaShtCall" << true << "call" << true;
        // An emergency call for another computer neither alarms nor is loaded; the page stays
        // where it was.
        QTest::newRow("emergency call, another computer") << 0 << "PC2"
                                                          << "TaShtEvents" << false << "" << false;
        QTest::newRow("error message, every computer") << 2 << ""
                                                       << "TaShtErrors" << true << "error" << true;
        // An error message or service call for another computer is still listed, but silently.
        QTest::newRow("error message, another computer") << 2 << "PC2"
                                                         << "TaShtEvents" << false << "" << true;
        // A service call only plays its sound: no alarm and no page switch.
        QTest::newRow("service call: sound only") << 1 << ""
                                                  << "TaShtEvents" << false << "servis" << true;
        QTest::newRow("service call, another computer") << 1 << "PC2"
                                                        << "TaShtEvents" << false << "" << true;
    }
    void newRecordAlerts()
    {
        QFETCH(int, callType);
        QFETCH(QString, dstComputer);
        QFETCH(QString, page);
        QFETCH(bool, alarm);
        QFETCH(QString, sound);
        QFETCH(bool, listShowsIt);

        Console c(dstComputer, callType);
        TFrmMain& window = c.open();
        // Starting on the events page shows whether the record moves the window elsewhere.
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtEvents);
        // Only an error message carries a text; the other types register with an empty one.
        const RegisteredRecord record = window.callRegistration().RegisterCall(
            "+420123456789", {}, c.line, callType, callType == 2 ? "ERR 5" : "", 0);
        // A positive key shows the record was stored.
        QVERIFY(record.key > 0);

        SqlDataSet* list = callType == 0   ? c.fixture.dm().AQbeCallWithDet
                           : callType == 1 ? c.fixture.dm().AQbeServices
                                           : c.fixture.dm().AQbeErrors;
        // A reloaded list is waited for; otherwise a short wait gives a queued reload time to
        // show.
        if (listShowsIt)
            QTRY_COMPARE(list->rowCount(), 1);
        else
            QTest::qWait(50); // the announcement is queued; nothing may follow it
        // Counted again after the wait, so a case that must stay empty fails if a late reload
        // brings the record in.
        QCOMPARE(list->rowCount(), listShowsIt ? 1 : 0);
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget()->objectName(), page);
        QCOMPARE(c.console().alarm().phase() == AlarmState::Phase::Alarm, alarm);
        // appIcon is 1 while the alarm is on and 0 otherwise.
        QCOMPARE(c.console().alarm().appIcon(), alarm ? 1 : 0);
        const QString expectedSound = sound == "call"     ? c.callSound
                                      : sound == "error"  ? c.errorSound
                                      : sound == "servis" ? c.servisSound
                                                          : QString();
        QCOMPARE(c.playedSound(), expectedSound);
        // A new emergency call becomes the current row and, being open, shows the close button.
        if (callType == 0 && listShowsIt) {
            QCOMPARE(c.page().calls().key(c.page().currentRow()), record.key);
            QVERIFY(c.pageUi()->BtnCloseCall->isVisibleTo(&c.page()));
        }
        // An alerting error message is selected as the first row of its grid.
        if (callType == 2 && listShowsIt && alarm) {
            QCOMPARE(window.ui()->DbGridErrors->currentIndex().row(), 0);
        }
    }

    void recordAnnouncedMovesToTheNewCall()
    {
        Console c;
        // One call exists before the window opens; two more are added directly, so only an
        // announcement brings them into the list.
        addCall(c.fixture, c.line, c.lift, day + 0.1);
        TFrmMain& window = c.open();
        const qint64 newer = addCall(c.fixture, c.line, c.lift, day + 0.2);
        const qint64 older = addCall(c.fixture, c.line, c.lift, day + 0.05);
        c.console().setLocalAnnouncements(false);
        // The table name matches regardless of case ('VOLANI' here, 'Volani' below); the
        // new-record mark moves the selection onto that call.
        c.console().recordAnnounced("VOLANI", older, true, true);
        QCOMPARE(c.fixture.dm().AQbeCallWithDet->rowCount(), 3);
        QCOMPARE(c.page().calls().key(c.page().currentRow()), older);
        // Times 0.2, 0.1 and 0.05 put the oldest call last, at row 2.
        QCOMPARE(c.page().currentRow(), 2);
        // Without the new-record mark the list is reloaded and stays on the call.
        c.console().recordAnnounced("Volani", newer, false, true);
        QCOMPARE(c.page().calls().key(c.page().currentRow()), older);
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtCall);
    }

    void minimisedWindowComesUpMaximised()
    {
        Console c;
        TFrmMain& window = c.open();
        window.show();
        window.showMinimized();
        // Minimising is recorded as the last system command.
        QCOMPARE(window.LastSysCommand, TFrmMain::SC_MINIMIZE);
        // An alarm brings the minimised window back maximised.
        c.console().StartAlarm();
        QVERIFY(window.isMaximized());
        QCOMPARE(window.LastSysCommand, TFrmMain::SC_MAXIMIZE);
    }

    // An emergency call nobody acts on sounds again, with the flashing, after the interval set
    // on the System page, without taking the page; what another workstation does to it in the
    // database ends it at the next tick or with its announcement. 0 sounds once.
    void untakenCallSoundsAgain_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("elsewhere"); // what another workstation does then
        QTest::addColumn<bool>("announced");    // and whether its announcement has come
        QTest::newRow("resolved, announced") << 15 << "resolve" << true;
        QTest::newRow("taken, not yet announced") << 15 << "take" << false;
        QTest::newRow("resolved, not yet announced") << 20 << "resolve" << false;
        QTest::newRow("0 sounds once") << 0 << "" << false;
    }
    void untakenCallSoundsAgain()
    {
        QFETCH(int, seconds);
        QFETCH(QString, elsewhere);
        QFETCH(bool, announced);

        qint64 elapsed = 0;
        // Elapsed time comes from this counter, so the test advances it by hand instead of
        // waiting.
        Clock::setElapsedSource([&elapsed] { return elapsed; });
        Console c;
        // A one-minute sound outlasts the test, so isPlaying tells whether it was started, not
        // whether it ended.
        c.callSound = writeWav(c.fixture.home() + "/call.wav", 60000);
        TFrmMain& window = c.open();
        c.console().sounds().ui()->SpEdtAlarmRepeat->setValue(seconds);
        // Setting the spin box stores the interval in the database at once.
        QCOMPARE(AlarmRepeat::storedSeconds(c.fixture.dm()), seconds);
        const qint64 key =
            window.callRegistration().RegisterCall("+420123456789", {}, c.line, 0, "", 0).key;
        QTRY_COMPARE(c.fixture.dm().AQbeCallWithDet->rowCount(), 1);
        SoundPlayback* player = c.console().player().MediaPlayer();
        QVERIFY(player->isPlaying());
        QSignalSpy repeated(&c.console(), &AlarmConsole::alarmRepeated);

        // The operator looked at the window and went to another page; the sound ended.
        c.console().ApplicationActivate();
        // Activation, a blink tick and Stop stand for an operator who saw the alarm and silenced
        // it; the call itself stays untaken.
        c.console().alarm().TmrMsgBlinkTimer();
        c.console().player().MediaPlayerClick(AlertPlayer::Button::Stop);
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtEvents);
        // One millisecond short of the interval, e.g. 15 s gives 14999 ms, and the tick must not
        // sound; 0 is stepped like 1 s by qMax.
        elapsed += qMax(seconds, 1) * 1000 - 1;
        c.console().repeat().Tick();
        QVERIFY(!player->isPlaying());
        // Now exactly at the interval, the repeat is due.
        elapsed += 1;
        c.console().repeat().Tick();
        if (seconds == 0) {
            QVERIFY(!player->isPlaying());
            QCOMPARE(repeated.count(), 0);
            Clock::setSource([this] { return now; });
            return;
        }
        QCOMPARE(repeated.count(), 1);
        // The signal carries the keys of the calls sounded again, here only this call.
        QCOMPARE(repeated.at(0).at(0).value<QList<qint64>>(), QList<qint64>{key});
        QVERIFY(player->isPlaying());
        QCOMPARE(c.playedSound(), c.callSound);
        QCOMPARE(c.console().alarm().phase(), AlarmState::Phase::Alarm);
        // The repeat sounds without taking the page the operator chose.
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtEvents);

        // Another workstation either takes the call or resolves it, written straight to the
        // database.
        if (elsewhere == QLatin1String("take"))
            c.fixture.dm().ExecuteSql(
                "UPDATE Volani SET IdUserPrevzal = (SELECT min(IdUser) FROM Users), "
                "CasPrevzeti = Now(), PrevzatoZ = 'PC2' WHERE IdVolani = ?",
                {key});
        else
            c.fixture.dm().ExecuteSql("UPDATE Volani SET CasVyrizeni = Now() WHERE IdVolani = ?",
                                      {key});
        QSignalSpy silenced(&c.console(), &AlarmConsole::callSilenced);
        // Either that workstation's announcement or the next repeat tick notices the change and
        // ends the alarm.
        if (announced)
            c.console().recordAnnounced("Volani", key, false, true);
        else
            c.console().repeat().Tick();
        // Exactly one silencing, whichever path noticed it.
        QCOMPARE(silenced.count(), 1);
        QVERIFY(!player->isPlaying());
        QCOMPARE(c.console().alarm().phase(), AlarmState::Phase::Quiet);
        QVERIFY(c.console().repeat().waiting().isEmpty());
        // Three more intervals pass with no second repeat: the call has left the waiting set.
        elapsed += 3 * seconds * 1000;
        c.console().repeat().Tick();
        QCOMPARE(repeated.count(), 1);
        QVERIFY(!player->isPlaying());
        Clock::setSource([this] { return now; });
    }

    void alarmIconAndAcknowledgement()
    {
        Console c;
        TFrmMain& window = c.open();
        auto iconCentre = [&window] {
            // One pixel of the 32x32 icon tells the quiet icon from the alarm icon.
            return window.windowIcon().pixmap(32, 32).toImage().pixelColor(10, 16);
        };
        const QColor quiet = iconCentre();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        c.console().StartAlarm();
        // The alarm starts the blink timer that drives the icon.
        QVERIFY(c.console().alarm().TmrMsgBlink()->isActive());
        const QColor alarm = iconCentre();
        QVERIFY(alarm != quiet);
        // The alarm icon is mainly red: red above 200, green below 60.
        QVERIFY(alarm.red() > 200 && alarm.green() < 60);
        // Switching to the locked program acknowledges nothing: nobody is there to see it.
        QVERIFY(window.lockScreen().isVisible());
        c.console().ApplicationActivate();
        QCOMPARE(c.console().alarm().phase(), AlarmState::Phase::Alarm);
        // A logged-in operator switching to the program acknowledges; the next blink tick ends
        // the alarm.
        c.logIn();
        c.console().ApplicationActivate();
        QCOMPARE(c.console().alarm().phase(), AlarmState::Phase::Acknowledged);
        // Acknowledged ends only at the next blink tick, here called directly.
        c.console().alarm().TmrMsgBlinkTimer();
        QCOMPARE(c.console().alarm().phase(), AlarmState::Phase::Quiet);
        QCOMPARE(iconCentre(), quiet);
    }

    void closeCallAsksAndResolves_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void closeCallAsksAndResolves()
    {
        QFETCH(bool, confirmed);
        Console c;
        // An open call at day + 0.2 and one resolved at day + 0.3; the open call is current on
        // opening.
        const qint64 open = addCall(c.fixture, c.line, c.lift, day + 0.2);
        const qint64 resolved = addCall(c.fixture, c.line, c.lift, day + 0.1, day + 0.3);
        c.open();
        QCOMPARE(c.page().calls().key(c.page().currentRow()), open);
        QVERIFY(c.pageUi()->BtnCloseCall->isVisibleTo(&c.page()));
        QSignalSpy announced(&c.fixture.dm(), &TDmMain::refreshRequested);
        QString question;
        // Armed before the click, since the confirmation box blocks until answered.
        answerNextBox(confirmed ? QMessageBox::Yes : QMessageBox::No, &question);
        c.pageUi()->BtnCloseCall->click();
        // The question names the call: its time, address and line.
        QCOMPARE(question, QStringLiteral("Opravdu je volání vyřízeno?\n\n") +
                               c.page().calls().describe(c.page().calls().locate(open)));
        QVERIFY2(question.contains(DayNumber::formatDateTime(day + 0.2)), qPrintable(question));
        const QVariant time =
            c.fixture.scalar("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?", {open});
        // A declined close writes nothing and announces nothing.
        if (!confirmed) {
            QVERIFY(time.isNull());
            QCOMPARE(announced.count(), 0);
            return;
        }
        // A confirmed close stores the fixed clock's time as a day number.
        QCOMPARE(time.toDouble(), DayNumber::fromDateTime(now));
        // Resolving leaves VyrizenoZ as inserted.
        QCOMPARE(
            c.fixture.scalar("SELECT VyrizenoZ FROM Volani WHERE IdVolani = ?", {open}).toString(),
            QStringLiteral("kept"));
        QCOMPARE(announced.count(), 1);
        // Arguments by position: table, not new, then the call's key.
        QCOMPARE(announced[0][1].toString(), QStringLiteral("Volani"));
        QCOMPARE(announced[0][2].toBool(), false);
        QCOMPARE(announced[0][3].toLongLong(), open);
        // The refresh puts the call among the resolved ones, newest resolution first.
        QTRY_VERIFY(!c.page().calls().isOpenCall(0));
        QCOMPARE(c.page().calls().key(0), open);
        QCOMPARE(c.page().calls().key(1), resolved);
        // The resolved call keeps the selection and loses its close button.
        QCOMPARE(c.page().calls().key(c.page().currentRow()), open);
        QVERIFY(!c.pageUi()->BtnCloseCall->isVisibleTo(&c.page()));
    }

    void closeCallOnEmptyListAsksNothing()
    {
        Console c;
        c.open();
        QSignalSpy announced(&c.fixture.dm(), &TDmMain::refreshRequested);
        c.page().BtnCloseCallClick(); // a box would block here
        // With no call listed, nothing is announced.
        QCOMPARE(announced.count(), 0);
    }

    void noteIsSavedWhenLeavingIt()
    {
        Console c;
        const qint64 key = addCall(c.fixture, c.line, c.lift, day);
        TFrmMain& window = c.open();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        c.logIn();
        QPlainTextEdit* memo = c.pageUi()->DBMemoCallPoznamka;
        // The note is read-only until focus puts the call into editing.
        QVERIFY(memo->isReadOnly());
        memo->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(c.page().calls().isEditing());
        QVERIFY(!memo->isReadOnly());
        QTest::keyClicks(memo, "Technik jede");
        QSignalSpy announced(&c.fixture.dm(), &TDmMain::refreshRequested);
        // Moving focus to the grid ends editing and writes the note, announced once with the
        // call's key.
        c.pageUi()->DbGridCalling->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!c.page().calls().isEditing());
        QVERIFY(memo->isReadOnly());
        QCOMPARE(
            c.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {key}).toString(),
            QStringLiteral("Technik jede"));
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][3].toLongLong(), key);
    }

    void newCallWhileEditingANoteSavesTheNoteFirst()
    {
        Console c;
        const qint64 edited = addCall(c.fixture, c.line, c.lift, day);
        TFrmMain& window = c.open();
        // Enters the note editor directly, as focusing the memo would.
        c.page().DBMemoCallPoznamkaEnter();
        c.pageUi()->DBMemoCallPoznamka->setPlainText("rozepsáno");
        // Another workstation's change of some call arrives: the edit stays.
        c.console().recordAnnounced("Volani", edited, false, true);
        // A refresh for an existing call leaves the editor and its unsaved text alone, and nothing
        // is written yet.
        QVERIFY(c.page().calls().isEditing());
        QVERIFY(
            c.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {edited}).isNull());
        // A new call arrives: the text typed so far is written, the list shows the new call
        // and the editor stays open on the call it belongs to.
        const RegisteredRecord record =
            window.callRegistration().RegisterCall("+420123456789", {}, c.line, 0, {}, 0);
        // Waits until the reload caused by the new call includes it.
        QTRY_VERIFY(c.page().calls().locate(record.key) >= 0);
        QCOMPARE(
            c.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {edited}).toString(),
            QStringLiteral("rozepsáno"));
        QVERIFY(c.page().calls().isEditing());
        // The selection stays on the edited call while editing continues.
        QCOMPARE(c.page().currentKey(), edited);
        QVERIFY(!c.pageUi()->DBMemoCallPoznamka->isReadOnly());
        QCOMPARE(c.pageUi()->DBMemoCallPoznamka->toPlainText(), QStringLiteral("rozepsáno"));
        // The rest of the note goes to the same call; the new call is selected after it.
        c.pageUi()->DBMemoCallPoznamka->setPlainText("rozepsáno, technik jede");
        c.page().DBMemoCallPoznamkaExit();
        QCOMPARE(
            c.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {edited}).toString(),
            QStringLiteral("rozepsáno, technik jede"));
        // Leaving the note lets the waiting new call take the selection.
        QCOMPARE(c.page().currentKey(), record.key);
        QVERIFY(c.pageUi()->DBMemoCallPoznamka->isReadOnly());
    }

    void rowAndPanelColours_data()
    {
        QTest::addColumn<QString>("dstComputer");
        QTest::addColumn<QColor>("openColour");
        QTest::addColumn<QColor>("resolvedColour"); // invalid: the grid's own background
        // Open calls for this computer are red; its resolved calls have no own colour, hence the
        // invalid QColor.
        QTest::newRow("this computer") << "" << QColor(0xFF, 0, 0) << QColor();
        // Another computer's calls are dark grey when open and light grey when resolved.
        QTest::newRow("another computer")
            << "PC2" << QColor(0x40, 0x40, 0x40) << QColor(0xE0, 0xE0, 0xE0);
    }
    void rowAndPanelColours()
    {
        QFETCH(QString, dstComputer);
        QFETCH(QColor, openColour);
        QFETCH(QColor, resolvedColour);
        Console c(dstComputer);
        addCall(c.fixture, c.line, c.lift, day + 0.2);
        addCall(c.fixture, c.line, c.lift, day + 0.1, day + 0.3);
        TFrmMain& window = c.open();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* grid = c.pageUi()->DbGridCalling;
        // Row 0 is current (drawn as selected): the panel shows its colour; row 1 is drawn plain.
        QCOMPARE(c.pageUi()->PnlCallDetail->palette().color(QPalette::Window), openColour);
        // Selecting row 1, the resolved call, recolours the detail panel.
        c.page().selectRow(1);
        const QColor resolvedPanel =
            resolvedColour.isValid() ? resolvedColour : c.page().palette().color(QPalette::Button);
        QCOMPARE(c.pageUi()->PnlCallDetail->palette().color(QPalette::Window), resolvedPanel);
        // A selected row is drawn highlighted, so each row is looked at while the other is
        // selected.
        QCOMPARE(PixelOfRow(grid, 0), openColour);
        c.page().selectRow(0);
        // A resolved row without an own colour shows the grid's Base background.
        QCOMPARE(PixelOfRow(grid, 1).rgb(), resolvedColour.isValid()
                                                ? resolvedColour.rgb()
                                                : grid->palette().color(QPalette::Base).rgb());

        // Screenshots are saved only when a folder is given, and only for this computer's colours.
        const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
        if (!shots.isEmpty() && dstComputer.isEmpty()) {
            c.page().selectRow(1);
            window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtCall);
            QVERIFY(window.grab().save(shots + "/calls_page_resolved_selected.png"));
            c.page().selectRow(0);
            QVERIFY(window.grab().save(shots + "/calls_page_open_selected.png"));
        }
    }

    void callBack_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("lineComputer");
        QTest::addColumn<bool>("boardPresent");
        QTest::addColumn<QString>("box"); // text of the message box, empty for none
        QTest::addColumn<bool>("queued");
        QTest::newRow("switched off") << false << "PC1" << true << "" << false;
        // The line belongs to another computer, so the call back is refused with a message and
        // nothing is queued.
        QTest::newRow("call of another computer")
            << true << "PC2" << true << "Volání nebylo přijato na tomto počítači." << false;
        // 'pc1' matches the local name despite case; commands are queued, but the board is absent,
        // so the box names the device.
        QTest::newRow("board not found")
            << true << "pc1" << false << "USB Ondrix nebyl nalezen.\n(FT123)" << true;
        QTest::newRow("dialled") << true << "PC1" << true << "" << true;
    }
    void callBack()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, lineComputer);
        QFETCH(bool, boardPresent);
        QFETCH(QString, box);
        QFETCH(bool, queued);
        Console c;
        // Every line is moved to lineComputer, deciding whether the call belongs to this
        // workstation.
        c.fixture.dm().ExecuteSql("UPDATE Modemy SET ComputerName = ?", {lineComputer});
        // Stored with +420; the dial command below turns it into 00420.
        c.fixture.dm().ExecuteSql("UPDATE Mobily SET TelefonniCislo = '+420123456789'");
        addCall(c.fixture, c.line, c.lift, day);
        c.fixture.dm().SetSetting("CALLBACKENABLE", enabled ? "TRUE" : "FALSE");
        TFrmMain& window = c.open();
        // The setting is read when the window opens.
        QCOMPARE(window.ui()->ChBCallBackEnable->isChecked(), enabled);
        RecordingCallBackTarget target;
        target.boardPresent = boardPresent;
        c.console().setCallBackTarget(&target);

        QString shown;
        if (!box.isEmpty())
            answerNextBox(QMessageBox::Ok, &shown);
        QTableView* grid = c.pageUi()->DbGridCalling;
        // A double click on the current call starts the call back.
        emit grid->doubleClicked(grid->currentIndex());
        QCOMPARE(shown, box);
        QCOMPARE(!target.commands.isEmpty(), queued);
        // The calling panel shows only when commands were queued and the board took them.
        const bool dialling = queued && boardPresent;
        QCOMPARE(c.pageUi()->PnlCallingInfo->isVisibleTo(&c.page()), dialling);
        if (!queued)
            return;
        QCOMPARE(target.deviceName, QStringLiteral("FT123"));
        // Four commands are queued; the third dials the number.
        QCOMPARE(target.commands.size(), 4);
        QCOMPARE(target.commands[2].Command, QStringLiteral("ATDE00420123456789"));
        if (!dialling)
            return;
        QCOMPARE(c.pageUi()->PnlCallingInfo->text(),
                 QStringLiteral("Vytáčí se číslo:  00420123456789"));
        // The board has answered the last command: shown for five seconds, or until a double click.
        c.page().ShowCallBackDone();
        QCOMPARE(c.pageUi()->PnlCallingInfo->text(),
                 QStringLiteral("Číslo vytočeno, zvedněte sluchátko."));
        // The done message arms the five-second timer; firing it by hand hides the panel.
        QVERIFY(c.page().TmrDisplaying()->isActive());
        c.page().TmrDisplayingTimer();
        QVERIFY(!c.pageUi()->PnlCallingInfo->isVisibleTo(&c.page()));
        QVERIFY(!c.page().TmrDisplaying()->isActive());
        c.page().ShowCallBackDone();
        // A double click hides the panel before the timer fires.
        QTest::mouseDClick(c.pageUi()->PnlCallingInfo, Qt::LeftButton);
        QVERIFY(!c.pageUi()->PnlCallingInfo->isVisibleTo(&c.page()));
    }

    void soundSettingStoredOnlyForAnExistingFile()
    {
        Console c;
        c.open();
        QLineEdit* edit = c.console().sounds().ui()->EdtServisSound;
        // A path to a missing file leaves the stored setting at the old file.
        edit->setText(c.fixture.home() + "/missing.wav");
        QCOMPARE(c.fixture.dm().GetSetting("EdtServisSound"), c.servisSound);
        const QString other = writeWav(c.fixture.home() + "/other.wav", 100);
        edit->setText(other);
        // An existing file is stored at once.
        QCOMPARE(c.fixture.dm().GetSetting("EdtServisSound"), other);
    }

    void playerPanel()
    {
        Console c;
        TFrmMain& window = c.open();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        c.logIn();
        AlertPlayer& player = c.console().player();
        c.console().sounds().ui()->SpBtnPlayCallSound->click();
        QCOMPARE(c.playedSound(), c.callSound);
        // Played from the sound panel, the player sits at a fixed spot, here (492, 308) in the
        // 1100x720 window.
        QCOMPARE(player.pos(), QPoint(492, 308));
        QVERIFY(player.isVisible());
        // While playing only Pause and Stop are enabled; Pause swaps Play and Pause, Stop hides
        // the panel.
        QVERIFY(!player.ui()->MediaPlayerPlay->isEnabled());
        QVERIFY(player.ui()->MediaPlayerPause->isEnabled());
        QVERIFY(player.ui()->MediaPlayerStop->isEnabled());
        player.ui()->MediaPlayerPause->click();
        QVERIFY(player.ui()->MediaPlayerPlay->isEnabled());
        QVERIFY(!player.ui()->MediaPlayerPause->isEnabled());
        player.ui()->MediaPlayerStop->click();
        QVERIFY(player.isHidden());

        // An alert sound plays in the middle of the window and the panel goes at its end.
        c.console().recordAnnounced("Services", 0, false, true);
        const qint64 key = addRecord(c.fixture, "Services", c.line, c.lift, day);
        c.console().recordAnnounced("Services", key, true, true);
        QCOMPARE(c.playedSound(), c.servisSound);
        // Centred: half the window's size minus half the panel's on each axis.
        QCOMPARE(player.pos(), QPoint(window.width() / 2 - player.width() / 2,
                                      window.height() / 2 - player.height() / 2));
        QVERIFY(player.isVisible());
        // The 200 ms sound ends by itself and the panel hides.
        QTRY_VERIFY(player.isHidden());
    }

    void missingSoundPlaysNothing()
    {
        Console c;
        // Only the call sound's setting goes; the alarm still has to start.
        c.fixture.dm().ExecuteSql("DELETE FROM Settings WHERE VariableName = 'EdtCallSound'");
        TFrmMain& window = c.open();
        QCOMPARE(c.console().sounds().ui()->EdtCallSound->text(), QString());
        window.callRegistration().RegisterCall("+420123456789", {}, c.line, 0, {}, 0);
        // The alarm starts from the new call even without its sound.
        QTRY_COMPARE(c.console().alarm().phase(), AlarmState::Phase::Alarm);
        QCOMPARE(c.playedSound(), QString());
        QVERIFY(c.console().player().isHidden());
        // No shipped sound beside this program either: the alarm without sound is told.
        QVERIFY(!c.pageUi()->PnlSound->isHidden());
        QVERIFY(c.pageUi()->PnlSound->text().startsWith(QStringLiteral("Alarm bez zvuku")));
        // The missing sound is written to the event log once.
        QTRY_COMPARE(window.eventLog().lines()->stringList().filter("Alarm bez zvuku").size(), 1);
    }

    void recordListsAndJumpToLift()
    {
        Console c;
        const qint64 older = addRecord(c.fixture, "Services", c.line, c.lift, day + 0.1);
        // The newer record has no lift (IdMobil -1), which decides where its double click goes
        // below.
        const qint64 newer = addRecord(c.fixture, "Services", c.line, -1, day + 0.2);
        TFrmMain& window = c.open();
        QTableView* grid = window.ui()->DBGridServices;
        QHeaderView* header = grid->horizontalHeader();
        QStringList shown;
        // Collects the visible columns' field names in on-screen order.
        for (int visual = 0; visual < header->count(); ++visual) {
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                shown << c.fixture.dm().AQbeServices->record().fieldName(
                    header->logicalIndex(visual));
        }
        QCOMPARE(shown, QStringList({"CasPrijmu", "Obec", "Ulice", "VyrobniCislo", "TelefonniCislo",
                                     "TypVytahu", "TypKomunikatoru", "Poznamka"}));
        QVERIFY(qobject_cast<DbGridDelegate*>(grid->itemDelegate()));

        RecordListPage& services = c.console().servicesPage();
        // Before sorting, the newest record comes first.
        QCOMPARE(c.fixture.dm().AQbeServices->value(0, "Id").toLongLong(), newer);
        auto* sortHeader = qobject_cast<SortButtonHeader*>(header);
        // CasPrijmu's field index times two sorts ascending, bringing the older record to row 0.
        sortHeader->setSortState(c.fixture.dm().AQbeServices->fieldIndex("CasPrijmu") * 2);
        services.GridSortCol(grid, sortHeader->SortState());
        QCOMPARE(c.fixture.dm().AQbeServices->value(0, "Id").toLongLong(), older);

        QVERIFY(services.MoveToRecord(newer));
        services.GridDblClick(); // a service call without a lift
        // Without a lift the double click shows the calls page; with one it opens the lifts page.
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtCall);
        QVERIFY(services.MoveToRecord(older));
        services.GridDblClick();
        QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtLifts);
    }

    // The note of a service call or an error message is typed over in its grid; nothing else
    // there takes typing, and a note the database refuses stays open as typed.
    void noteTypedInTheRecordGrid_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("service calls") << "Services";
        QTest::newRow("error messages") << "Errors";
    }

    void noteTypedInTheRecordGrid()
    {
        QFETCH(QString, table);
        Console c;
        const qint64 key = addRecord(c.fixture, table, c.line, c.lift, day);
        // A trigger makes the database refuse one note value, driving the refusal path.
        c.fixture.dm().ExecuteSql(
            QStringLiteral("CREATE TRIGGER RefuseNote BEFORE UPDATE OF Poznamka ON %1 "
                           "WHEN NEW.Poznamka = 'odmítnout' BEGIN SELECT "
                           "RAISE(ABORT, 'poznámka odmítnuta'); END")
                .arg(table));
        TFrmMain& window = c.open();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        c.logIn();
        const bool services = table == QLatin1String("Services");
        window.ui()->PgCtrlMain->setCurrentWidget(services ? window.ui()->TaShtServises
                                                           : window.ui()->TaShtErrors);
        QTableView* grid = services ? window.ui()->DBGridServices : window.ui()->DbGridErrors;
        SqlDataSet* list = services ? c.fixture.dm().AQbeServices : c.fixture.dm().AQbeErrors;
        // Only the note is editable; time, phone, town and lift id refuse edits.
        for (const char* field : {"CasPrijmu", "TelefonniCislo", "Obec", "IdMobil"})
            QVERIFY2(!(list->flags(list->index(0, list->fieldIndex(field))) & Qt::ItemIsEditable),
                     field);
        const QModelIndex note = list->index(0, list->fieldIndex("Poznamka"));
        grid->setFocus();
        grid->setCurrentIndex(note);
        const auto openEditor = [grid] { return grid->findChild<QLineEdit*>(); };

        // A key typed on the cell opens it with that key.
        QTest::keyClick(grid, 'T', Qt::ShiftModifier);
        // The key typed on the cell opens the editor and becomes its first character.
        QTRY_VERIFY(openEditor() && openEditor()->isVisible());
        QCOMPARE(openEditor()->text(), QStringLiteral("T"));
        QTest::keyClicks(openEditor(), "echnik jede");
        QSignalSpy announced(&c.fixture.dm(), &TDmMain::refreshRequested);
        QTest::keyClick(openEditor(), Qt::Key_Return);
        // Return commits; the save is announced once with the table, not new, and the key.
        QTRY_COMPARE(announced.count(), 1);
        QCOMPARE(
            c.fixture
                .scalar(QStringLiteral("SELECT Poznamka FROM %1 WHERE Id = ?").arg(table), {key})
                .toString(),
            QStringLiteral("Technik jede"));
        QCOMPARE(announced[0][1].toString(), table);
        QCOMPARE(announced[0][2].toBool(), false);
        QCOMPARE(announced[0][3].toLongLong(), key);
        QTRY_COMPARE(list->value(0, "Poznamka").toString(), QStringLiteral("Technik jede"));

        // Refused: the database's message, the stored note unchanged, the cell open as typed.
        QStringList messages;
        // Message boxes are captured instead of shown; the guard puts the real handler back even
        // when a check returns early.
        const MessageBoxHandler realBoxes =
            SetMessageBoxHandler([&messages](QWidget*, QMessageBox::Icon, const QString& text,
                                             QMessageBox::StandardButtons) {
                messages << text;
                return QMessageBox::Ok;
            });
        const auto restoreBoxes = qScopeGuard([&] { SetMessageBoxHandler(realBoxes); });
        const QModelIndex noteCell = list->index(0, list->fieldIndex("Poznamka"));
        grid->setCurrentIndex(noteCell);
        grid->edit(noteCell);
        QTRY_VERIFY(openEditor() && openEditor()->isVisible());
        openEditor()->setText(QStringLiteral("odmítnout"));
        // Another workstation's change arrives meanwhile: the cell stays open as typed.
        c.console().recordAnnounced(table, key, false, true);
        QVERIFY(openEditor() && openEditor()->isVisible());
        QCOMPARE(openEditor()->text(), QStringLiteral("odmítnout"));
        QTest::keyClick(openEditor(), Qt::Key_Return);
        // The refusal reaches the operator once, carrying the trigger's text.
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("poznámka odmítnuta")),
                 qPrintable(messages[0]));
        // The cell reopens as typed. The same text is not offered to the database again (no
        // second message); closed, the cell opens with it once more.
        QTRY_VERIFY(openEditor() && openEditor()->isVisible());
        QCOMPARE(openEditor()->text(), QStringLiteral("odmítnout"));
        QTest::keyClick(openEditor(), Qt::Key_Return);
        QTRY_VERIFY(!openEditor() || !openEditor()->isVisible());
        // Still one message: the unchanged text was not sent again.
        QCOMPARE(messages.size(), 1);
        const QModelIndex again = list->index(0, list->fieldIndex("Poznamka"));
        grid->setCurrentIndex(again);
        grid->edit(again);
        QTRY_VERIFY(openEditor() && openEditor()->isVisible());
        // The refused text stays with the cell while the stored note is unchanged.
        QCOMPARE(openEditor()->text(), QStringLiteral("odmítnout"));
        QCOMPARE(
            c.fixture
                .scalar(QStringLiteral("SELECT Poznamka FROM %1 WHERE Id = ?").arg(table), {key})
                .toString(),
            QStringLiteral("Technik jede"));
        // Escape drops what was typed.
        QTest::keyClick(openEditor(), Qt::Key_Escape);
        QTRY_VERIFY(!openEditor() || !openEditor()->isVisible());
        // Escape leaves the list's note at the saved text.
        QCOMPARE(list->value(0, "Poznamka").toString(), QStringLiteral("Technik jede"));
    }

    void fieldTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Time fields show date and time, date fields only the date, typed NULLs empty text, other
        // values their plain text.
        const double time = DayNumber::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        QTest::newRow("time of receipt") << "CasPrijmu" << QVariant(time) << "04.03.2026 05:06:07";
        // Field names match regardless of case.
        QTest::newRow("SMS time, any case") << "cassms" << QVariant(time) << "04.03.2026 05:06:07";
        QTest::newRow("installation date") << "DatumMontaze" << QVariant(time) << "04.03.2026";
        QTest::newRow("open call") << "CasVyrizeni" << QVariant() << "";
        // The SQL drivers hand over NULL with the column's type.
        QTest::newRow("no installation date")
            << "DatumMontaze" << QVariant(QMetaType::fromType<double>()) << "";
        QTest::newRow("client under contract")
            << "Ukonceno" << QVariant(QMetaType::fromType<qlonglong>()) << "";
        QTest::newRow("no branch") << "Pobocka" << QVariant(QMetaType::fromType<int>()) << "";
        QTest::newRow("other number") << "IdMobil" << QVariant(17) << "17";
    }
    void fieldTexts()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // QTEST compares the result with the row's text column.
        QTEST(DbFieldText(field, value), "text");
    }

    void columnsWidenToTheFirstCalls_data()
    {
        QTest::addColumn<bool>("savedLayout");
        QTest::newRow("laid out on an empty list") << false;
        QTest::newRow("saved layout") << true;
    }
    void columnsWidenToTheFirstCalls()
    {
        QFETCH(bool, savedLayout);
        Console c;
        TFrmMain& window = c.open();
        QTableView* grid = c.pageUi()->DbGridCalling;
        // Width of the received-code column while the list is still empty.
        const int code = c.page().calls().column(CallList::PrijatyKod);
        const int before = grid->horizontalHeader()->sectionSize(code);
        // Keeping the widths stands for a saved layout, which new rows must not change.
        if (savedLayout)
            KeepDbGridColumnWidths(grid);
        const RegisteredRecord record = window.callRegistration().RegisterCall(
            "+420123456789", "SN-0000123456", c.line, 0, {}, 0);
        QTRY_VERIFY(c.page().calls().locate(record.key) >= 0);
        const int text = grid->fontMetrics().horizontalAdvance(
            c.page()
                .calls()
                .value(c.page().calls().locate(record.key), CallList::PrijatyKod)
                .toString());
        // The code's text is wider than the empty column, otherwise the check below would prove
        // nothing.
        QVERIFY(text > before);
        // With kept widths the column stays as it was; otherwise it grows to fit the code.
        if (savedLayout)
            QCOMPARE(grid->horizontalHeader()->sectionSize(code), before);
        else
            QVERIFY(grid->horizontalHeader()->sectionSize(code) >= text);
    }

    void sortingCallsKeepsTheSelectedCall()
    {
        Console c;
        const qint64 first = addCall(c.fixture, c.line, c.lift, day + 0.1);
        const qint64 second = addCall(c.fixture, c.line, c.lift, day + 0.2, day + 0.5);
        c.open();
        QTableView* grid = c.pageUi()->DbGridCalling;
        c.page().selectRow(c.page().calls().locate(second));
        auto* header = qobject_cast<SortButtonHeader*>(grid->horizontalHeader());
        // Sorts by time of receipt ascending (index times two), putting the day + 0.1 call first.
        header->setSortState(c.page().calls().column(CallList::CasPrijmu) * 2);
        c.page().DbGridCallingSortCol(grid, header->SortState());
        QCOMPARE(c.page().calls().key(0), first);
        // The selection follows the call, not the row number.
        QCOMPARE(c.page().calls().key(c.page().currentRow()), second);
        // The selected call is resolved, so no close button shows.
        QVERIFY(!c.pageUi()->BtnCloseCall->isVisibleTo(&c.page()));
        // The header shows the column's caption, not its field name.
        QCOMPARE(c.fixture.dm()
                     .AQbeCallWithDet
                     ->headerData(c.page().calls().column(CallList::CasPrijmu), Qt::Horizontal)
                     .toString(),
                 QStringLiteral("Čas příjmu"));
    }
};

QTEST_MAIN(TestAlarmConsole)
#include "tst_alarmconsole.moc"
