// The silent-lift alarm on the program clock, with the real database: each workstation stands
// for one SilentLiftCheck, all on one database.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"
#include "fixture_udp.h"

#include "CallActions.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "SilentLiftCheck.h"
#include "TDmMain.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr qint64 HourMs = 3600 * 1000;

// One workstation's check with what it alarmed for.
struct Watch
{
    explicit Watch(TDmMain& dm) : check(dm), alarms(&check, &SilentLiftCheck::newlySilent) {}

    // The lifts each alarm of the last check raised.
    QList<qint64> checkAndTakeAlarms()
    {
        // Emptying the spy first makes the returned list hold only what this one check raised, not
        // earlier checks.
        alarms.clear();
        // A failing check only logs a warning; the list then holds whatever was signalled before
        // the failure, and the assertions on it decide the case.
        if (!check.Check())
            qWarning("check failed");
        QList<qint64> lifts;
        // Each newlySilent signal carries a whole QList<SilentLift> as its first argument; the
        // lists are flattened into one list of lift ids, so two signals naming one lift would show
        // it twice.
        for (const QList<QVariant>& signal : std::as_const(alarms)) {
            for (const SilentLift& lift : signal.at(0).value<QList<SilentLift>>())
                lifts << lift.idMobil;
        }
        return lifts;
    }

    // Declared before the spy on purpose: members are built in declaration order, and the spy
    // needs the check to exist when it connects to it.
    SilentLiftCheck check;
    QSignalSpy alarms;
};

} // namespace

class TestSilentLifts : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<DispatcherFixture> db;

    // The phone number is "60200" plus the serial, which the test at 511 relies on ("S1" gives
    // "60200S1"); an invalid installation date leaves DatumMontaze unset.
    int addLift(const QString& serial, const QVariant& datumMontaze = {},
                const QVariant& ukonceno = {})
    {
        const int id = db->addLift(QStringLiteral("60200") + serial, serial, ukonceno);
        if (datumMontaze.isValid())
            db->dm().ExecuteSql(QStringLiteral("UPDATE Mobily SET DatumMontaze = ? WHERE IdMobil = ?"),
                                {datumMontaze, id});
        return id;
    }
    void serviceCallNow(int idMobil)
    {
        AlarmRows::addRecord(*db, QStringLiteral("Services"), 0, idMobil, DayNumber::now());
    }
    // DayNumber counts in days, so hours are divided by 24: 100 h gives now minus about 4.167
    // days; a negative value lies in the future, as at 584.
    static double hoursAgo(double hours) { return DayNumber::now() - hours / 24.0; }

private slots:
    // One database for all cases (making one waits for the disk); each case starts on empty
    // lift tables and the default setting, at the same instant.
    void initTestCase()
    {
        // Registered so QSignalSpy can store the signal's QList<SilentLift> argument and value<>()
        // can read it back.
        qRegisterMetaType<QList<SilentLift>>();
        db = std::make_unique<DispatcherFixture>();
        LiftGlobal::LocalComputerName = QStringLiteral("PC1");
    }
    void cleanupTestCase() { db.reset(); }

    void init()
    {
        clock = std::make_unique<ManualClock>();
        // CallActions is emptied too, so the row counts at 618 and 651 start from zero.
        for (const char* table : {"Mobily", "Services", "LiftSilence", "CallActions"})
            db->dm().ExecuteSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        // Removing the row brings back the default threshold, which thresholdFollowsTheSetting
        // expects whenever its setting is empty.
        db->dm().ExecuteSql(QStringLiteral("DELETE FROM Settings WHERE VariableName = 'SILENTHOURS'"));
        // Acknowledge needs a user; the lowest IdUser is used, and cleanup puts back -1.
        LiftGlobal::CurrentUserId =
            db->scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
    }
    void cleanup()
    {
        clock.reset();
        LiftGlobal::CurrentUserId = -1;
    }

    void crossingTheThresholdAlarmsOncePerWorkstation()
    {
        const int lift = addLift(QStringLiteral("S1"));
        serviceCallNow(lift);
        Watch pc1(db->dm());
        Watch pc2(db->dm());
        QVERIFY(pc1.checkAndTakeAlarms().isEmpty());
        // 72 h minus one minute is still below the default threshold; the two minutes at 498 bring
        // it to 72 h plus one minute, past it.
        clock->advanceMs(72 * HourMs - 60000);
        QVERIFY(pc1.checkAndTakeAlarms().isEmpty());
        QVERIFY(pc2.checkAndTakeAlarms().isEmpty());
        clock->advanceMs(2 * 60000);
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{lift});
        QCOMPARE(pc2.checkAndTakeAlarms(), QList<qint64>{lift});
        // The spy was emptied just before this check, so a size of 1 means a single signal,
        // however many lifts it named.
        QCOMPARE(pc1.alarms.size(), 1); // one alarm per check at most
        // The next minutes keep the lift in the list without alarming again.
        for (int minute = 0; minute < 3; ++minute) {
            clock->advanceMs(60000);
            QVERIFY(pc1.checkAndTakeAlarms().isEmpty());
            QVERIFY(pc2.checkAndTakeAlarms().isEmpty());
        }
        QCOMPARE(pc1.check.lifts().size(), 1);
        const SilentLift& shown = pc1.check.lifts().first();
        QCOMPARE(shown.vyrobniCislo, QStringLiteral("S1"));
        QCOMPARE(shown.telefonniCislo, QStringLiteral("60200S1"));
        QVERIFY(!shown.lastCall.isNull());
        QVERIFY(!shown.acknowledged);
    }

    void thresholdFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("silentHours");
        QTest::addColumn<bool>("alarms");
        QTest::newRow("default, 71 h") << QString() << 71.0 << false;
        QTest::newRow("default, 73 h") << QString() << 73.0 << true;
        QTest::newRow("24, 23 h") << QStringLiteral("24") << 23.0 << false;
        QTest::newRow("24, 25 h") << QStringLiteral("24") << 25.0 << true;
        QTest::newRow("120, 100 h") << QStringLiteral("120") << 100.0 << false;
        // The unreadable value and the 0 below both fall back to the 72 h default: 73 h alarms, 71
        // h does not.
        QTest::newRow("unreadable counts as 72, 73 h") << QStringLiteral("abc") << 73.0 << true;
        QTest::newRow("0 counts as 72, 71 h") << QStringLiteral("0") << 71.0 << false;
    }
    void thresholdFollowsTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(double, silentHours);
        QFETCH(bool, alarms);
        // An empty setting is not written, so the row deleted in init stays absent.
        if (!setting.isEmpty())
            db->dm().SetSetting(QStringLiteral("SILENTHOURS"), setting);
        const int lift = addLift(QStringLiteral("S2"));
        AlarmRows::addRecord(*db, QStringLiteral("Services"), 0, lift, hoursAgo(silentHours));
        Watch pc1(db->dm());
        QCOMPARE(pc1.checkAndTakeAlarms(), alarms ? QList<qint64>{lift} : QList<qint64>{});
    }

    // What a lift that never called counts its silence from.
    void neverCalledLift_data()
    {
        QTest::addColumn<QVariant>("installedHoursAgo");
        QTest::addColumn<bool>("alarmsAtOnce");
        QTest::newRow("installed 100 h ago") << QVariant(100.0) << true;
        QTest::newRow("installed 10 h ago") << QVariant(10.0) << false;
        QTest::newRow("no installation date: from when it was first seen") << QVariant() << false;
    }
    void neverCalledLift()
    {
        QFETCH(QVariant, installedHoursAgo);
        QFETCH(bool, alarmsAtOnce);
        // With no row value the lift gets no installation date, so only the time it was first seen
        // can count.
        const int lift = addLift(QStringLiteral("S3"), installedHoursAgo.isValid()
                                                          ? QVariant(hoursAgo(installedHoursAgo.toDouble()))
                                                          : QVariant());
        Watch pc1(db->dm());
        QCOMPARE(pc1.checkAndTakeAlarms(), alarmsAtOnce ? QList<qint64>{lift} : QList<qint64>{});
        if (alarmsAtOnce) {
            QVERIFY(pc1.check.lifts().first().lastCall.isNull());
            return;
        }
        // A second workstation seeing the lift later does not move the time it counts from.
        clock->advanceMs(10 * HourMs);
        // pc2 first sees the lift 10 h after pc1 did.
        Watch pc2(db->dm());
        QVERIFY(pc2.checkAndTakeAlarms().isEmpty());
        clock->advanceMs(63 * HourMs);
        // 73 h after pc1 first saw the lift both alarm, although pc2 has only watched it for 63 h,
        // under the 72 h threshold.
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{lift});
        QCOMPARE(pc2.checkAndTakeAlarms(), QList<qint64>{lift});
    }

    void endedLiftNeverAlarms()
    {
        // Installed 1000 h ago and ended an hour ago; the other lift is equally old but still
        // running.
        const int ended = addLift(QStringLiteral("E1"), hoursAgo(1000), hoursAgo(1));
        const int silent = addLift(QStringLiteral("S4"), hoursAgo(1000));
        Watch pc1(db->dm());
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{silent});
        // 500 h later nothing alarms: the silent lift has already alarmed, and the ended one stays
        // left out of the list.
        clock->advanceMs(500 * HourMs);
        QVERIFY(pc1.checkAndTakeAlarms().isEmpty());
        for (const SilentLift& lift : pc1.check.lifts())
            QVERIFY(lift.idMobil != ended);
        // An end date still ahead keeps the lift supervised.
        const int ending = addLift(QStringLiteral("E2"), hoursAgo(1000), hoursAgo(-24));
        // Ending one day from now, it is still supervised, and with 1000 h since installation it
        // alarms at the next check.
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{ending});
    }

    void acknowledgementShowsOnTheOthersAndAlarmsNoMore()
    {
        const int lift = addLift(QStringLiteral("S5"), hoursAgo(100));
        Watch pc1(db->dm());
        Watch pc2(db->dm());
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{lift});
        QCOMPARE(pc2.checkAndTakeAlarms(), QList<qint64>{lift});

        // pc1's own list shows the acknowledgement at once; pc2 learns of it only through its next
        // check, through the shared database.
        pc1.check.Acknowledge(lift);
        QVERIFY(pc1.check.lifts().first().acknowledged);
        QCOMPARE(pc1.check.unacknowledgedCount(), 0);

        // Made only now, so it counts just the change pc2's next check brings.
        QSignalSpy changed(&pc2.check, &SilentLiftCheck::liftsChanged);
        QVERIFY(pc2.checkAndTakeAlarms().isEmpty());
        QCOMPARE(changed.size(), 1);
        const SilentLift& shown = pc2.check.lifts().first();
        QVERIFY(shown.acknowledged);
        QCOMPARE(shown.acknowledgedBy,
                 db->scalar(QStringLiteral("SELECT UserLogin FROM Users WHERE IdUser = ?"),
                            {LiftGlobal::CurrentUserId})
                     .toString());
        QCOMPARE(shown.acknowledgedOn, QStringLiteral("PC1"));
        // An exact comparison holds because the manual clock has not moved since Acknowledge ran.
        QCOMPARE(shown.acknowledgedTime, DayNumber::now());
        // A workstation started afterwards does not alarm for it either.
        Watch pc3(db->dm());
        // A new check meets the lift already acknowledged, so it lists the lift without alarming.
        QVERIFY(pc3.checkAndTakeAlarms().isEmpty());
        QCOMPARE(pc3.check.lifts().size(), 1);

        const QList<CallActions::Entry> actions =
            CallActions::ForRecord(db->dm(), QStringLiteral("Mobily"), lift);
        // The acknowledgement leaves one CallActions row against the lift's Mobily record, naming
        // the workstation and the user.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().action, QStringLiteral("silent-lift acknowledged"));
        QCOMPARE(actions.first().computerName, QStringLiteral("PC1"));
        QCOMPARE(actions.first().idUser, LiftGlobal::CurrentUserId);
    }

    void aNewServiceCallClearsItAndTheNextSilenceAlarmsAgain()
    {
        const int lift = addLift(QStringLiteral("S6"), hoursAgo(100));
        Watch pc1(db->dm());
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{lift});
        pc1.check.Acknowledge(lift);

        serviceCallNow(lift);
        QSignalSpy changed(&pc1.check, &SilentLiftCheck::liftsChanged);
        // The service call ends the silence: the lift leaves the list, with one liftsChanged
        // signal and no alarm.
        QVERIFY(pc1.checkAndTakeAlarms().isEmpty());
        QVERIFY(pc1.check.lifts().isEmpty());
        QCOMPARE(changed.size(), 1);

        // The acknowledgement was for the earlier silence only.
        clock->advanceMs(73 * HourMs);
        // 73 h after that call the lift is silent again, and the earlier acknowledgement does not
        // cover this new silence.
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{lift});
        QVERIFY(!pc1.check.lifts().first().acknowledged);
    }

    void acknowledgingNeedsALoggedInUser()
    {
        const int lift = addLift(QStringLiteral("S7"), hoursAgo(100));
        Watch pc1(db->dm());
        QCOMPARE(pc1.checkAndTakeAlarms(), QList<qint64>{lift});
        // User id 0 stands for nobody logged in.
        LiftGlobal::CurrentUserId = 0;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, pc1.check.Acknowledge(lift));
        QVERIFY(!pc1.check.lifts().first().acknowledged);
        // The failed acknowledgement leaves no row behind and does not mark the lift acknowledged.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CallActions")).toInt(), 0);
    }
};

// Runs the cases without a GUI; the .moc include below is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSilentLifts)
#include "tst_silentlifts.moc"
