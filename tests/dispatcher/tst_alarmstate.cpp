/*
 * Tests the alarm state machine and several small alerting helpers. The sequence test replays
 * start, tick and activate events on AlarmState. It then checks the phase, the icon, the active
 * flag and the blink timer, and counts the flash and maximise signals through QSignalSpy. Other
 * tests cover which table names produce a RecordAlert and its settings, and SoundFileExists on
 * empty, missing, folder and real paths. The rest cover AlertTarget::IsThisComputer matching and
 * the four modem commands CallBack builds from a number.
 */
#include "AlarmState.h"
#include "AlertTarget.h"
#include "CallBack.h"
#include "RecordAlert.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestAlarmState : public QObject
{
    Q_OBJECT

private slots:
    void sequence_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("alarmActive");
        QTest::addColumn<int>("flashes");
        QTest::addColumn<int>("maximised");

        // The phases go into the data rows as ints, because the columns are declared int.
        const int quiet = int(AlarmState::Phase::Quiet);
        const int alarm = int(AlarmState::Phase::Alarm);
        const int acknowledged = int(AlarmState::Phase::Acknowledged);
        QTest::newRow("quiet at start") << QStringList{} << quiet << 0 << false << 0 << 0;
        // Each StartAlarm flashes once, and each tick while in Alarm flashes again. So "start,
        // tick, tick" counts 3, and "start, start, tick" also counts 1+1+1.
        QTest::newRow("alarm") << QStringList{"start"} << alarm << 1 << true << 1 << 0;
        QTest::newRow("blinks on every tick")
            << QStringList{"start", "tick", "tick"} << alarm << 1 << true << 3 << 0;
        // Activation moves Alarm to Acknowledged and clears AlarmActive, but keeps icon 1 and does
        // not flash.
        QTest::newRow("activation acknowledges")
            << QStringList{"start", "activate"} << acknowledged << 1 << false << 1 << 0;
        // In Acknowledged the next tick returns to Quiet, with icon 0 and no flash.
        QTest::newRow("next tick ends the alarm")
            << QStringList{"start", "activate", "tick"} << quiet << 0 << false << 1 << 0;
        QTest::newRow("activation when quiet changes nothing")
            << QStringList{"activate"} << quiet << 0 << false << 0 << 0;
        QTest::newRow("new alarm while acknowledged")
            << QStringList{"start", "activate", "start"} << alarm << 1 << true << 2 << 0;
        QTest::newRow("new alarm during an alarm keeps blinking")
            << QStringList{"start", "start", "tick"} << alarm << 1 << true << 3 << 0;
        QTest::newRow("alarm after the end starts again")
            << QStringList{"start", "activate", "tick", "start"} << alarm << 1 << true << 2 << 0;
        // Maximise is requested only when StartAlarm receives SC_MINIMIZE.
        QTest::newRow("minimised window comes up maximised")
            << QStringList{"start-minimised"} << alarm << 1 << true << 1 << 1;
    }
    void sequence()
    {
        QFETCH(QStringList, events);
        QFETCH(int, phase);
        QFETCH(int, icon);
        QFETCH(bool, alarmActive);
        QFETCH(int, flashes);
        QFETCH(int, maximised);

        AlarmState state;
        QSignalSpy flash(&state, &AlarmState::flashRequested);
        QSignalSpy maximise(&state, &AlarmState::maximizeRequested);
        QSignalSpy iconSpy(&state, &AlarmState::appIconRequested);
        // Any value other than SC_MINIMIZE, so starting with it never asks to maximise.
        const int restore = 61728;
        for (const QString& event : events) {
            if (event == "start")
                state.StartAlarm(restore);
            else if (event == "start-minimised")
                state.StartAlarm(AlarmState::SC_MINIMIZE);
            else if (event == "tick")
                state.TmrMsgBlinkTimer();
            else if (event == "activate")
                state.ApplicationActivated();
        }
        QCOMPARE(int(state.phase()), phase);
        QCOMPARE(state.appIcon(), icon);
        QCOMPARE(state.AlarmActive(), alarmActive);
        // The blink timer must run in Acknowledged too, since only its next tick ends the alarm.
        QCOMPARE(state.TmrMsgBlink()->isActive(), phase != int(AlarmState::Phase::Quiet));
        QCOMPARE(flash.count(), flashes);
        QCOMPARE(maximise.count(), maximised);
        // Checked only when an icon signal came at all. It must agree with appIcon().
        if (!iconSpy.isEmpty())
            QCOMPARE(iconSpy.last().at(0).toInt(), icon);
    }

    // The timer keeps its object name and a 1500 ms interval, and stays stopped until an alarm
    // starts.
    void blinkTimerIsTheDescribedOne()
    {
        AlarmState state;
        QCOMPARE(state.TmrMsgBlink()->objectName(), QStringLiteral("TmrMsgBlink"));
        QCOMPARE(state.TmrMsgBlink()->interval(), 1500);
        QVERIFY(!state.TmrMsgBlink()->isActive());
    }

    void recordAlerts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("alerts");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("startAlarm");
        // The table lookup ignores letter case. Service calls get a sound setting but no page and
        // no alarm start. Other tables and an empty name get nullptr.
        QTest::newRow("emergency call") << "Volani" << true << "EdtCallSound"
                                        << "TaShtCall" << true;
        QTest::newRow("any letter case") << "VOLANI" << true << "EdtCallSound"
                                         << "TaShtCall" << true;
        QTest::newRow("error message") << "Errors" << true << "EdtErrorSound"
                                       << "TaShtErrors" << true;
        QTest::newRow("service call: sound only") << "Services" << true << "EdtServisSound"
                                                  << "" << false;
        QTest::newRow("master data") << "Mobily" << false << ""
                                     << "" << false;
        QTest::newRow("no table") << "" << false << ""
                                  << "" << false;
    }
    void recordAlerts()
    {
        QFETCH(QString, table);
        QFETCH(bool, alerts);
        const RecordAlert* alert = RecordAlertFor(table);
        QCOMPARE(alert != nullptr, alerts);
        if (!alert)
            return;
        // QTEST compares against the named data column without a separate QFETCH.
        QTEST(alert->soundSetting, "sound");
        QTEST(alert->page, "page");
        QTEST(alert->startAlarm, "startAlarm");
    }

    void soundOnlyFromExistingFile_data()
    {
        QTest::addColumn<QString>("name"); // relative to a temporary folder; "" for empty
        QTest::addColumn<bool>("plays");
        QTest::newRow("empty path") << "" << false;
        QTest::newRow("missing file") << "missing.wav" << false;
        QTest::newRow("folder") << "." << false;
        QTest::newRow("existing file") << "call.wav" << true;
    }
    void soundOnlyFromExistingFile()
    {
        QFETCH(QString, name);
        // The folder holds an empty call.wav. "." names the folder itself, which must not count as
        // a sound file. An empty name passes a null QString, not the folder path.
        QTemporaryDir dir;
        QFile file(dir.filePath("call.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QTEST(SoundFileExists(name.isEmpty() ? QString() : dir.filePath(name)), "plays");
    }

    void targetComputer_data()
    {
        QTest::addColumn<QString>("dstComputer");
        QTest::addColumn<bool>("here");
        // An empty or blank target means every computer, and a named one matches after trimming
        // and ignoring case.
        QTest::newRow("no target: everybody") << "" << true;
        QTest::newRow("blanks only") << "   " << true;
        QTest::newRow("this computer") << "PC1" << true;
        QTest::newRow("ignoring case and blanks") << " pc1 " << true;
        QTest::newRow("another computer") << "PC2" << false;
    }
    void targetComputer()
    {
        QFETCH(QString, dstComputer);
        QTEST(AlertTarget::IsThisComputer(dstComputer, "PC1"), "here");
    }

    void callBackCommands_data()
    {
        QTest::addColumn<QString>("telefon");
        QTest::addColumn<QString>("dial");
        // The "+" becomes "00" after the "ATDE" prefix: "+420123456789" dials
        // "ATDE00420123456789".
        QTest::newRow("international") << "+420123456789"
                                       << "ATDE00420123456789";
        QTest::newRow("no number") << ""
                                   << "ATDE";
        // The 23-character number gives a dial command of 25 characters: "ATDE" plus the first 21
        // characters of "00420…", and the rest is dropped.
        QTest::newRow("cut to 25 characters") << "+4201234567890123456789"
                                              << "ATDE004201234567890123456";
    }
    void callBackCommands()
    {
        QFETCH(QString, telefon);
        QFETCH(QString, dial);
        const QList<CallBackCommand> commands = CallBack::Commands(CallBack::Number(telefon));
        // Always four commands in this order, each waiting for "OK\r\n".
        QCOMPARE(commands.size(), 4);
        QCOMPARE(commands[0].Command, QStringLiteral("AT@NORM"));
        QCOMPARE(commands[1].Command, QStringLiteral("ATA"));
        QCOMPARE(commands[2].Command, dial);
        QCOMPARE(commands[3].Command, QStringLiteral("AT@AUTO"));
        for (const CallBackCommand& command : commands)
            QCOMPARE(command.Answer, QStringLiteral("OK\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestAlarmState)
#include "tst_alarmstate.moc"
