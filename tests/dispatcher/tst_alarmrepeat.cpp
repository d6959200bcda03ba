/*
 * Drives AlarmRepeat through scripted event lists on a clock the test owns, then compares the
 * signals it emitted, as text, with the expected list. The first lambda given to the constructor
 * stands in for the database. It returns the keys asked about that are not in actedOn, or throws
 * while databaseAway is set. The second lambda returns the test's clock, which each passing second
 * moves by 1000. A second test uses the dispatcher fixture to check ReadWaiting against real rows
 * and to check that the stored interval setting round-trips.
 */
#include "AlarmRepeat.h"
#include "TDmMain.h"
#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include <QtTest>

#include <stdexcept>

// The repeat decision on a clock the test moves: which calls sound again, when, and together.
class TestAlarmRepeat : public QObject
{
    Q_OBJECT

private slots:
    void sequence_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");

        // Events: "alarm K" (call K alarmed here), "act K" (somebody took or resolved K, as the
        // database now says), "here K" (taken on this workstation: callDealtWith), "pass S"
        // (S seconds go by, with a tick each second), "down"/"up" (the database away/back),
        // "interval S". Expected: what was emitted, in order.
        QTest::newRow("an untaken call sounds every interval")
            << 15 << QStringList{"alarm 1", "pass 14", "pass 1", "pass 15"}
            << QStringList{"repeat 1", "repeat 1"};
        // The "act 1" event ticks at once, and the database now reports key 1 as handled: one
        // "dealt 1" follows the first repeat, and the next 31 seconds bring no more repeats.
        QTest::newRow("taking it elsewhere ends it at the next tick")
            << 15 << QStringList{"alarm 1", "pass 15", "act 1", "pass 1", "pass 30"}
            << QStringList{"repeat 1", "dealt 1"};
        // A call handled here through callDealtWith ends its repeats without any dealtWith signal,
        // so nothing at all is emitted.
        QTest::newRow("taken here: no repeat and nothing more to say")
            << 15 << QStringList{"alarm 1", "here 1", "pass 30"} << QStringList{};
        QTest::newRow("calls due together sound as one repeat")
            << 15 << QStringList{"alarm 1", "alarm 2", "alarm 3", "pass 15", "pass 15"}
            << QStringList{"repeat 1,2,3", "repeat 1,2,3"};
        // Interval 10 with call 1 at t0 and call 2 at t5: the first repeat comes at t10 and
        // carries both. "pass 9" reaches t19 with nothing, and "pass 1" reaches t20 for the
        // second. Call 2 follows call 1's schedule rather than its own t15.
        QTest::newRow("a later call joins the next repeat")
            << 10 << QStringList{"alarm 1", "pass 5", "alarm 2", "pass 5", "pass 9", "pass 1"}
            << QStringList{"repeat 1,2", "repeat 1,2"};
        // "act 2" ticks at t0, so "dealt 2" is emitted before any time passes, and only call 1
        // repeats at t10.
        QTest::newRow("one call acted on, the other goes on")
            << 10 << QStringList{"alarm 1", "alarm 2", "act 2", "pass 10"}
            << QStringList{"dealt 2", "repeat 1"};
        QTest::newRow("0 sounds once") << 0 << QStringList{"alarm 1", "pass 60"} << QStringList{};
        // Setting 0 at t5 drops call 1's pending repeat, and call 2, alarmed after the switch, is
        // not scheduled either.
        QTest::newRow("switched to once lets the waiting calls go")
            << 15 << QStringList{"alarm 1", "pass 5", "interval 0", "alarm 2", "pass 60"}
            << QStringList{};
        // While the checker throws, call 1 still repeats at t10 although it was acted on. The
        // first tick after "up" reads the database and reports it dealt.
        QTest::newRow("a database away keeps the repeat going")
            << 10 << QStringList{"alarm 1", "down", "act 1", "pass 10", "up", "pass 1"}
            << QStringList{"repeat 1", "dealt 1"};
    }
    void sequence()
    {
        QFETCH(int, seconds);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);

        // Each "pass" adds 1000 per second to this value.
        qint64 now = 1000000;
        QSet<qint64> actedOn;
        bool databaseAway = false;
        AlarmRepeat repeat(
            [&](const QList<qint64>& keys) {
                // Throwing here is how a failed database read reaches AlarmRepeat.
                if (databaseAway)
                    throw std::runtime_error("database away");
                QSet<qint64> waiting;
                for (const qint64 key : keys) {
                    if (!actedOn.contains(key))
                        waiting.insert(key);
                }
                return waiting;
            },
            [&now] { return now; });
        repeat.setIntervalSeconds(seconds);
        QStringList emitted;
        connect(&repeat, &AlarmRepeat::repeatDue, this, [&emitted](const QList<qint64>& keys) {
            QStringList texts;
            for (const qint64 key : keys)
                texts << QString::number(key);
            emitted << QStringLiteral("repeat ") + texts.join(QLatin1Char(','));
        });
        connect(&repeat, &AlarmRepeat::dealtWith, this,
                [&emitted](qint64 key) { emitted << QStringLiteral("dealt %1").arg(key); });

        for (const QString& event : events) {
            const QStringList words = event.split(QLatin1Char(' '));
            // For "down" and "up" there is no second word, so value is 0 and goes unused.
            const int value = words.value(1).toInt();
            if (words[0] == QLatin1String("alarm")) {
                repeat.callAlarmed(value);
            } else if (words[0] == QLatin1String("act")) {
                actedOn.insert(value);
                // Acting elsewhere also ticks at once, so a dealt signal can appear with no time
                // passing.
                repeat.Tick();
            } else if (words[0] == QLatin1String("here")) {
                actedOn.insert(value);
                // callDealtWith must return true for a call that is still being repeated.
                QVERIFY(repeat.callDealtWith(value));
            } else if (words[0] == QLatin1String("pass")) {
                for (int second = 0; second < value; ++second) {
                    now += 1000;
                    repeat.Tick();
                }
            } else if (words[0] == QLatin1String("down") || words[0] == QLatin1String("up")) {
                databaseAway = words[0] == QLatin1String("down");
            } else if (words[0] == QLatin1String("interval")) {
                repeat.setIntervalSeconds(value);
            }
        }
        QCOMPARE(emitted, expected);
    }

    // What the database says: open and taken by nobody; and the stored interval.
    void readsTheDatabase()
    {
        DispatcherFixture fixture;
        TDmMain& dm = fixture.dm();
        const int line = AlarmRows::addLine(fixture, QStringLiteral("PC1"), QString());
        const int lift = AlarmRows::addLiftWithClient(
            fixture, QStringLiteral("602000111"), QStringLiteral("Brno"), QStringLiteral("Výtahy"));
        const qint64 open = AlarmRows::addCall(fixture, line, lift, 46000.5);
        const qint64 resolved = AlarmRows::addCall(fixture, line, lift, 46000.5, 46000.6);
        const qint64 taken = AlarmRows::addCall(fixture, line, lift, 46000.5);
        const int user = fixture.scalar("SELECT min(IdUser) FROM Users").toInt();
        dm.ExecuteSql("UPDATE Volani SET IdUserPrevzal = ?, CasPrevzeti = 46000.55 WHERE "
                      "IdVolani = ?",
                      {user, taken});
        // Only the open, untaken call is waiting: the resolved call, the call with IdUserPrevzal
        // set and the key with no row are all left out.
        QCOMPARE(AlarmRepeat::ReadWaiting(dm, {open, resolved, taken, 999999}), QSet<qint64>{open});

        // With nothing stored the default comes back. A stored 0 reads back as 0, not as the
        // default, and text that is not a number falls back to the default.
        QCOMPARE(AlarmRepeat::storedSeconds(dm), AlarmRepeat::defaultSeconds);
        AlarmRepeat::storeSeconds(dm, 0);
        QCOMPARE(AlarmRepeat::storedSeconds(dm), 0);
        dm.SetSetting(QStringLiteral("ALARMREPEATSECONDS"), QStringLiteral("often"));
        QCOMPARE(AlarmRepeat::storedSeconds(dm), AlarmRepeat::defaultSeconds);
    }
};

QTEST_GUILESS_MAIN(TestAlarmRepeat)
#include "tst_alarmrepeat.moc"
