/*
 * Opens the main window on a fixture database and checks that health problems reach the operator
 * as visible warnings and event log lines. The disk and clock checks are given fake sources
 * captured by reference, and `Check` is called directly, so each step controls exactly what the
 * monitor sees. The backup test points the backup folder below a plain file, so the folder cannot
 * be made, and triggers the backup by hand.
 */
#include "fixture_dispatcher.h"

#include "BackupSchedule.h"
#include "CallsPage.h"
#include "EventLog.h"
#include "HealthConsole.h"
#include "HealthMonitor.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "ui_CallsPage.h"
#include "ui_TFrmMain.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

// The warnings as the operator sees them in the main window.
class TestHealthWindow : public QObject
{
    Q_OBJECT

private slots:
    // The calls page's warning shows the disk and the clock while either is wrong, and goes
    // when both are good again.
    void diskAndClockOnTheCallsPage()
    {
        DispatcherFixture fixture;
        TFrmMain window(fixture.dm(), {});
        window.show();
        QTRY_VERIFY(window.firstActivationDone());
        HealthMonitor& monitor = window.health().monitor();
        QVERIFY(monitor.TmrHealth()->isActive());
        // 10 GiB free of 100 GiB; the shifts are by 30 for GiB and by 20 for MiB.
        DiskSpaceCheck::Space space{10LL << 30, 100LL << 30};
        bool synchronised = true;
        // The lambdas read `space` and `synchronised` at each call, so changing them between
        // `Check` calls changes the next result.
        monitor.diskCheck().setSource([&space](const QString&) { return space; });
        monitor.clockCheck().setSource(
            [&synchronised] { return std::optional<bool>(synchronised); });
        QLabel* panel = window.findChild<QLabel*>(QStringLiteral("PnlHealth"));
        QVERIFY(panel);
        monitor.Check();
        // With the disk and clock both good, the panel stays hidden.
        QVERIFY(panel->isHidden());

        synchronised = false;
        monitor.Check();
        QVERIFY(!panel->isHidden());
        QVERIFY(panel->text().contains(QStringLiteral("nejsou synchronizované")));
        // 512 MiB free; the panel text shows the value as 512 MB.
        space.available = 512LL << 20;
        monitor.Check();
        QVERIFY(panel->text().contains(QStringLiteral("zbývá jen 512 MB")));
        synchronised = true;
        space.available = 10LL << 30;
        monitor.Check();
        QVERIFY(panel->isHidden());
        // The event log line can arrive after `Check` returns, hence the retrying check.
        QTRY_VERIFY(window.eventLog().lines()->stringList().join(u'\n').contains(
            QStringLiteral("opět dost místa")));
    }

    // A daily backup into a folder that cannot be made is an event and a warning on the page
    // "System"; the window goes on.
    void failedBackupOnTheSystemPage()
    {
        DispatcherFixture fixture;
        // A plain file in the way, so no folder can be created below it.
        QFile blocker(fixture.home() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fixture.dm().SetSetting(QStringLiteral("BACKUPFOLDER"),
                                fixture.home() + QStringLiteral("/blocker/Backups"));
        TFrmMain window(fixture.dm(), {});
        window.show();
        QTRY_VERIFY(window.firstActivationDone());
        BackupSchedule* backups = window.health().backups();
        QVERIFY(backups);
        QCOMPARE(backups->folder(), fixture.home() + QStringLiteral("/blocker/Backups"));
        // Only the folder was set, so time and keep are the schedule's defaults.
        QCOMPARE(backups->time(), QTime(3, 0));
        QCOMPARE(backups->keep(), 7);
        QLabel* warning = window.health().PnlBackupWarning();
        QCOMPARE(warning->parentWidget(), window.ui()->TaShtSystem);
        QVERIFY(warning->isHidden());
        // `RunNow` returns true even though this backup will fail; the failure shows up later,
        // hence the retrying checks below.
        QVERIFY(backups->RunNow());
        QTRY_VERIFY(!warning->isHidden());
        QVERIFY(warning->text().contains(QStringLiteral("Záloha databáze se nezdařila")));
        QTRY_VERIFY(window.eventLog().lines()->stringList().join(u'\n').contains(
            QStringLiteral("Záloha databáze se nezdařila")));
        QVERIFY(window.isVisible());
    }
};

// Needs a full widget application because the main window is shown.
QTEST_MAIN(TestHealthWindow)
#include "tst_healthwindow.moc"
