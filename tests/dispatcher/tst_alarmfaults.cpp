// The alarm side when things fail: a database held by another process, a note that cannot be
// written, a sound player that hangs, a journal replayed before anything else is ready. The
// program runs under the suite's general error handler, as every program does.
#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_helddatabase.h"

#include "AlarmConsole.h"
#include "AlarmState.h"
#include "AlertPlayer.h"
#include "CallList.h"
#include "CallRegistration.h"
#include "CallsPage.h"
#include "EventLog.h"
#include "GuardedApplication.h"
#include "LiftGlobal.h"
#include "SoundPlayback.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_CallsPage.h"
#include "ui_TFrmMain.h"

#include <QMessageBox>
#include <QStringListModel>
#include <QtTest>

using namespace AlarmRows;

namespace {

const double day = 46000.0;

// A main window on a fresh database with one board line alerted everywhere, one lift and the
// call sound.
struct Station
{
    DispatcherFixture fixture;
    int line = 0;
    int lift = 0;
    QString callSound;
    std::unique_ptr<TFrmMain> window;

    Station()
    {
        LiftGlobal::LocalComputerName = QStringLiteral("PC1");
        line = addLine(fixture, "PC1", {});
        lift = addLiftWithClient(fixture, "123456789", "Brno", "Firma a.s.");
        callSound = writeWav(fixture.home() + "/call.wav", 200);
        fixture.dm().SetSetting("EdtCallSound", callSound);
    }
    TFrmMain& open()
    {
        window = std::make_unique<TFrmMain>(fixture.dm(), TFrmMain::Options{});
        window->resize(1100, 720);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the main window is not shown");
        return *window;
    }
    AlarmConsole& console() { return window->alarmConsole(); }
    CallsPage& page() { return console().callsPage(); }
    // Message 1145 as it comes from a workstation that registered a call.
    void announce(qint64 key, bool newRecord)
    {
        QStringList request{"UDPREQUEST=REFRESH", "TABLENAME=Volani",
                            "KEY=" + QString::number(key)};
        if (newRecord)
            request << "NEWRECORD=1";
        window->ProcessUdpRequest(request);
    }
    bool eventListHas(const QString& part)
    {
        return window->eventLog().lines()->stringList().join('\n').contains(part);
    }
    int callRows() { return fixture.dm().AQbeCallWithDet->rowCount(); }
};

QMessageBox* errorBox()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->objectName() == "GeneralErrorBox" && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    }
    return nullptr;
}

void closeErrorBoxes()
{
    while (QMessageBox* box = errorBox())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A player that takes its file, plays nothing and never ends, deaf to everything but a kill.
QString writeHangingPlayer(const QString& folder)
{
    const QString path = folder + "/hanging-player";
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    script.write("#!/bin/sh\ntrap '' TERM INT HUP PIPE\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestAlarmFaults : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { closeErrorBoxes(); }

    // A database error in a window handler ends that action only: shown, logged, undone.
    void databaseErrorInAHandlerEndsOnlyThatAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("logging to file") << "ChBLoggingToFile";
        QTest::newRow("display language") << "CmBLanguages";
    }
    void databaseErrorInAHandlerEndsOnlyThatAction()
    {
        QFETCH(QString, action);
        Station s;
        // A second language with texts, so that the list offers a choice.
        s.fixture.dm().ExecuteSql("INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName) "
                                  "VALUES (1029, 'TaShtCall', 'Volání')");
        TFrmMain& window = s.open();
        const int language = LiftGlobal::CurrentLanguageId;
        const QString question = GetMsg(1007);
        QVERIFY(!question.isEmpty());
        {
            HeldDatabase held(s.fixture.databasePath());
            if (action == "ChBLoggingToFile") {
                window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtSettings);
                window.ui()->PgCtrlSettings->setCurrentWidget(window.ui()->TaShtSystem);
                QCheckBox* box = window.ui()->ChBLoggingToFile;
                QVERIFY(!box->isChecked());
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                // Not stored, so not shown as ticked.
                QVERIFY(!box->isChecked());
            } else {
                QComboBox* languages = window.ui()->CmBLanguages;
                QVERIFY(languages->findData(1029) > languages->currentIndex());
                languages->setFocus();
                QTest::keyClick(languages, Qt::Key_Down);
                QCOMPARE(LiftGlobal::CurrentLanguageId, language);
                QCOMPARE(languages->currentIndex(), languages->findData(language));
                QCOMPARE(GetMsg(1007), question);
            }
            QTRY_VERIFY(errorBox());
            QVERIFY2(errorBox()->text().contains("locked"), qPrintable(errorBox()->text()));
            QTRY_VERIFY(s.eventListHas(errorBox()->text()));
        }
        QCOMPARE(qobject_cast<GuardedApplication*>(qApp)->unhandledErrorCount() > 0, true);
        // The program runs on: a call alarms as ever.
        const RegisteredRecord record =
            window.callRegistration().RegisterCall("+420123456789", {}, s.line, 0, {}, 0);
        QVERIFY(record.key > 0);
        QTRY_COMPARE(s.page().calls().key(s.page().currentRow()), record.key);
        QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Alarm);
    }

    void failedSettingReadIsNoEmptySetting()
    {
        DispatcherFixture fixture;
        fixture.dm().SetSetting("LOGGINGTOFILE", "TRUE");
        HeldDatabase held(fixture.databasePath());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, fixture.dm().GetSetting("LOGGINGTOFILE"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, fixture.dm().GetFlagSetting("LOGGINGTOFILE"));
        held.release();
        QVERIFY(fixture.dm().GetFlagSetting("LOGGINGTOFILE"));
        QCOMPARE(fixture.dm().GetSetting("NOSUCHSETTING"), QString());
    }

    // The list keeps its rows while it cannot be read, says so, tries again, and a new call
    // alarms all the same.
    void failedRefreshKeepsTheCallsAndANewCallStillAlarms()
    {
        Station s;
        QList<qint64> open;
        for (int i = 0; i < 7; ++i)
            open << addCall(s.fixture, s.line, s.lift, day + i * 0.01);
        TFrmMain& window = s.open();
        window.ui()->PgCtrlMain->setCurrentWidget(window.ui()->TaShtEvents);
        QCOMPARE(s.callRows(), 7);
        const qint64 newCall = addCall(s.fixture, s.line, s.lift, day + 0.5);
        Ui::CallsPage* page = s.page().ui();
        {
            HeldDatabase held(s.fixture.databasePath());
            s.announce(open[3], false); // another workstation changed a call
            QCOMPARE(s.callRows(), 7);
            QVERIFY(s.page().refreshFailing());
            QVERIFY(page->PnlCallsWarning->isVisibleTo(&s.page()));
            QVERIFY(page->PnlCallsWarning->text().contains("Seznam volání nelze načíst"));
            QVERIFY(s.page().TmrRefreshCalls()->isActive());
            QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Quiet);

            s.announce(newCall, true);
            QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Alarm);
            QCOMPARE(window.ui()->PgCtrlMain->currentWidget(), window.ui()->TaShtCall);
            QCOMPARE(s.console().player().MediaPlayer()->source().toLocalFile(), s.callSound);
            QCOMPARE(s.callRows(), 7);
            QVERIFY(page->PnlCallsWarning->text().contains("Nové volání"));
            const QString shots = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                QVERIFY(window.grab().save(shots + "/calls_page_list_unread.png"));
            QTRY_VERIFY(s.eventListHas("Seznam volání nelze načíst"));
        }
        // The retry finds the database again: all calls, the new one selected, no warning.
        QTRY_COMPARE_WITH_TIMEOUT(s.callRows(), 8, 10000);
        QCOMPARE(s.page().currentKey(), newCall);
        QVERIFY(!s.page().refreshFailing());
        QVERIFY(!page->PnlCallsWarning->isVisibleTo(&s.page()));
        QTRY_VERIFY(s.eventListHas("Seznam volání je opět načten"));
    }

    void noteThatCannotBeSavedWhenANewCallArrives()
    {
        Station s;
        const qint64 edited = addCall(s.fixture, s.line, s.lift, day);
        s.open();
        s.page().DBMemoCallPoznamkaEnter();
        s.page().ui()->DBMemoCallPoznamka->setPlainText("technik na cestě");
        const qint64 newCall = addCall(s.fixture, s.line, s.lift, day + 0.5);
        {
            HeldDatabase held(s.fixture.databasePath());
            s.announce(newCall, true);
            QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Alarm);
            // Nothing typed is lost: the note stays, on its call, until it can be written.
            QVERIFY(s.page().calls().isEditing());
            QCOMPARE(s.page().calls().editedKey(), edited);
            QCOMPARE(s.page().ui()->DBMemoCallPoznamka->toPlainText(), "technik na cestě");
            QVERIFY(s.page().ui()->PnlCallsWarning->text().contains("poznámka"));
        }
        // The retry writes the note and the operator goes on typing on the same call; the new
        // call is selected once he leaves the note.
        QTRY_COMPARE_WITH_TIMEOUT(
            s.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {edited}).toString(),
            QStringLiteral("technik na cestě"), 10000);
        QTRY_VERIFY(!s.page().refreshFailing());
        QCOMPARE(s.callRows(), 2);
        QVERIFY(s.page().calls().isEditing());
        QCOMPARE(s.page().currentKey(), edited);
        s.page().DBMemoCallPoznamkaExit();
        QVERIFY(!s.page().calls().isEditing());
        QCOMPARE(s.page().currentKey(), newCall);
    }

    // A player that hangs holds nothing: the alarm and the list come at once, a new sound
    // replaces it, and the time limit ends it.
    void hangingSoundPlayerHoldsNothing()
    {
        Station s;
        s.open();
        SoundPlayback* playback = s.console().player().MediaPlayer();
        playback->setPlayerProgram(writeHangingPlayer(s.fixture.home()));
        const qint64 first = addCall(s.fixture, s.line, s.lift, day + 0.1);
        s.announce(first, true);
        QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Alarm);
        QCOMPARE(s.page().currentKey(), first);
        QTRY_VERIFY(playback->isPlaying());

        const qint64 second = addCall(s.fixture, s.line, s.lift, day + 0.2);
        s.announce(second, true);
        QCOMPARE(s.page().currentKey(), second);
        QVERIFY(playback->isPlaying());
        QTRY_COMPARE(playback->runningPlayers(), 1); // the first one was killed

        playback->setTimeLimitMs(200);
        const qint64 third = addCall(s.fixture, s.line, s.lift, day + 0.3);
        s.announce(third, true);
        QCOMPARE(s.page().currentKey(), third);
        QTRY_COMPARE(playback->runningPlayers(), 0);
        QVERIFY(!playback->isPlaying());
        QVERIFY(s.console().player().isHidden());
        QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Alarm);
    }

    void missingSoundPlayerStillAlarms()
    {
        Station s;
        s.open();
        SoundPlayback* playback = s.console().player().MediaPlayer();
        playback->setPlayerProgram(s.fixture.home() + "/no-such-player");
        QSignalSpy failed(playback, &SoundPlayback::failed);
        const qint64 call = addCall(s.fixture, s.line, s.lift, day);
        s.announce(call, true);
        QCOMPARE(s.console().alarm().phase(), AlarmState::Phase::Alarm);
        QCOMPARE(s.page().currentKey(), call);
        QTRY_COMPARE(failed.count(), 1);
        QTRY_VERIFY(s.console().player().isHidden());
    }

    // A journal left by an earlier run is written at start-up with the texts of its events.
    void journalReplayedAtStartUpHasItsTexts()
    {
        Station s;
        // Caller and serial name different lifts: writing the call logs the conflict text.
        s.fixture.addLift("987654321", "4711");
        s.open();
        {
            HeldDatabase held(s.fixture.databasePath());
            const RegisteredRecord record = s.window->callRegistration().RegisterCall(
                "+420123456789", "4711", s.line, 0, {}, 0);
            QCOMPARE(record.outcome, RegisteredRecord::Outcome::Journaled);
            s.window.reset();
        }
        // A new start, messages not yet loaded, as the program begins.
        s.fixture.restart();
        LiftGlobal::MsgList.clear();
        s.open();
        QTRY_COMPARE(s.fixture.scalar("SELECT COUNT(*) FROM Volani").toInt(), 1);
        QTRY_VERIFY(s.eventListHas("123456789 / 4711 má různá vyhodnocení"));
    }
};

int main(int argc, char* argv[])
{
    // Held databases are met after one second, not eight.
    qputenv("MOVEXA_BUSY_TIMEOUT_MS", "1000");
    // These faults are reads refused by a foreign lock, which only the rollback journal allows
    // (write-ahead logging never lets a writer block readers).
    qputenv("MOVEXA_SQLITE_JOURNAL", "delete");
    GuardedApplication app(argc, argv);
    QTEST_DISABLE_KEYPAD_NAVIGATION
    TestAlarmFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_alarmfaults.moc"
