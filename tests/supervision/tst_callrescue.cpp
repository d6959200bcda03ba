// Taking a call and the steps of its rescue on the database: each writes its change and exactly
// one CallActions row with the logged-in user, the workstation and the time, or nothing when the
// database refuses; corrections are later rows; the time line reads the latest of each step.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include "CallActions.h"
#include "CallRescue.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "RescueTimeline.h"
#include "TDmMain.h"

#include <QtTest>

#include <memory>

using namespace AlarmRows;
using CallActions::Action;

// Registering `Action` lets it serve as a column in the data-driven tests below.
Q_DECLARE_METATYPE(CallActions::Action)

class TestCallRescue : public QObject
{
    Q_OBJECT

    QDateTime now{QDate(2026, 12, 12), QTime(10, 15, 30)};
    std::unique_ptr<DispatcherFixture> db;
    qint64 call = 0;
    int admin = 0;
    int novak = 0;
    // The call's receive time as a day number. `init` takes it under the fixed clock, so a step n
    // seconds later is `received + n / 86400.0`.
    double received = 0;

    int rows() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM CallActions")).toInt(); }
    // The column name is pasted into the SQL text, while the call id is bound as a parameter.
    QVariant volani(const char* column)
    {
        return db->scalar(
            QStringLiteral("SELECT %1 FROM Volani WHERE IdVolani = ?").arg(QLatin1String(column)),
            {call});
    }
    QList<CallActions::Entry> entries()
    {
        return CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), call);
    }
    // Switches the logged-in user and workstation that the next take or step records. A user of -1
    // means nobody is logged in.
    void as(int user, const char* computer)
    {
        LiftGlobal::CurrentUserId = user;
        LiftGlobal::LocalComputerName = QLatin1String(computer);
    }
    // A tolerance of 1e-8 day is 1e-8 × 86400 ≈ 0.00086 s, so times must agree to under a
    // millisecond.
    static bool sameTime(double a, double b) { return qAbs(a - b) < 1e-8; }

    // Every insert into the table is refused by the database from now on.
    void refuseInserts(const QString& table)
    {
        // The refusal is set up per dialect, as a trigger function on PostgreSQL and as a
        // `RAISE(ABORT)` trigger on SQLite.
        if (DatabaseConnection::dialect(db->dm().ADOConnMain()) ==
            DatabaseConnection::Dialect::PostgreSQL) {
            db->dm().ExecuteSql(QStringLiteral(
                "CREATE FUNCTION public.refuse_step() RETURNS trigger AS $$ BEGIN RAISE "
                "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            db->dm().ExecuteSql(QStringLiteral("CREATE TRIGGER RefuseStep BEFORE INSERT ON %1 FOR "
                                               "EACH ROW EXECUTE FUNCTION public.refuse_step()")
                                    .arg(table));
        } else {
            db->dm().ExecuteSql(QStringLiteral("CREATE TRIGGER RefuseStep BEFORE INSERT ON %1 "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(table));
        }
    }

private slots:
    void initTestCase()
    {
        Clock::setSource([this] { return now; });
    }
    void cleanupTestCase() { Clock::resetSource(); }

    void init()
    {
        // Tests move `now` forward, so it is reset before each test. The fixed clock then gives
        // every test the same start.
        now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
        db = std::make_unique<DispatcherFixture>();
        // The first user is the one `TakerOf` later names "Administrator".
        admin = db->scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
        // A second operator, "novak", is needed for take-overs and for steps recorded by someone
        // other than the taker.
        db->dm().ExecuteSql(QStringLiteral("INSERT INTO Users (UserLogin, UserLevel) VALUES "
                                           "('novak', 0)"));
        novak = db->scalar(QStringLiteral("SELECT IdUser FROM Users WHERE UserLogin = 'novak'"))
                    .toInt();
        as(admin, "PC1");
        const int line = addLine(*db, "PC1", "");
        const int lift = addLiftWithClient(*db, "123456789", "Brno", "Firma a.s.");
        received = DayNumber::now();
        call = addCall(*db, line, lift, received);
    }
    void cleanup()
    {
        db.reset();
        LiftGlobal::CurrentUserId = -1;
    }

    void takingRecordsWhoWhereAndWhen()
    {
        // Taking 40 s after receipt must store `CasPrevzeti` as `received + 40/86400`, and the
        // logged-in user and computer along with it.
        now = now.addSecs(40);
        // The last argument is the taker the operator last saw, where 0 means nobody. On a free
        // call the result is `Taken`.
        QCOMPARE(CallRescue::Take(db->dm(), call, 0), CallRescue::TakeResult::Taken);
        QVERIFY(sameTime(volani("CasPrevzeti").toDouble(), received + 40 / 86400.0));
        QCOMPARE(volani("IdUserPrevzal").toInt(), admin);
        QCOMPARE(volani("PrevzatoZ").toString(), QStringLiteral("PC1"));
        QCOMPARE(rows(), 1);
        QCOMPARE(entries().first().action, QStringLiteral("taken"));
        QCOMPARE(entries().first().idUser, admin);
        // Taking it again changes nothing.
        QCOMPARE(CallRescue::Take(db->dm(), call, 0), CallRescue::TakeResult::AlreadyYours);
        // `AlreadyYours` writes no second row.
        QCOMPARE(rows(), 1);

        // `TakerOf` reads back the taker's login and workstation, not only the user id.
        const CallRescue::Taker taker = CallRescue::TakerOf(db->dm(), call);
        QVERIFY(taker.taken());
        QCOMPARE(taker.login, QStringLiteral("Administrator"));
        QCOMPARE(taker.computer, QStringLiteral("PC1"));
    }

    // A take-over names the new operator and keeps the time of the first taking; a decision
    // made on what somebody else has changed meanwhile writes nothing.
    void takingOverIsRecordedAndGuarded()
    {
        QCOMPARE(CallRescue::Take(db->dm(), call, 0), CallRescue::TakeResult::Taken);
        const double firstTaken = volani("CasPrevzeti").toDouble();
        now = now.addSecs(120);
        as(novak, "PC2");
        // Novak still believes the call is free (0) while admin holds it. The take throws and
        // writes no row.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CallRescue::Take(db->dm(), call, 0));
        QCOMPARE(rows(), 1);
        // Naming admin as the taker seen matches the database, so the take is allowed and reported
        // as `TakenOver`.
        QCOMPARE(CallRescue::Take(db->dm(), call, admin), CallRescue::TakeResult::TakenOver);
        QCOMPARE(volani("IdUserPrevzal").toInt(), novak);
        QCOMPARE(volani("PrevzatoZ").toString(), QStringLiteral("PC2"));
        // `CasPrevzeti` keeps the first taking's time. Only the trail row carries the take-over
        // time.
        QVERIFY(sameTime(volani("CasPrevzeti").toDouble(), firstTaken));
        const QList<CallActions::Entry> trail = entries();
        QCOMPARE(trail.size(), 2);
        QCOMPARE(trail.last().action, QStringLiteral("taken over"));
        QCOMPARE(trail.last().userLogin, QStringLiteral("novak"));
        QCOMPARE(trail.last().computerName, QStringLiteral("PC2"));
        QVERIFY(sameTime(trail.last().actionTime, DayNumber::fromDateTime(now)));
        // Nobody logged in takes nothing and records no step.
        as(-1, "PC1");
        // With user -1, neither a take nor a step is written.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CallRescue::Take(db->dm(), call, novak));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            CallRescue::RecordStep(db->dm(), call, Action::PassengersFreed, DayNumber::now()));
        QCOMPARE(rows(), 2);
        // A resolved call is taken by nobody.
        db->dm().ExecuteSql(QStringLiteral("UPDATE Volani SET CasVyrizeni = ? WHERE IdVolani = ?"),
                            {DayNumber::now(), call});
        as(admin, "PC1");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CallRescue::Take(db->dm(), call, novak));
        QCOMPARE(rows(), 2);
    }

    void stepWritesOneRow_data()
    {
        QTest::addColumn<Action>("step");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("stored");
        // The technician detail is stored exactly as given. The other two steps carry an empty
        // detail.
        QTest::newRow("technician")
            << Action::TechnicianDispatched << QStringLiteral("Jan Dvořák, 603111222")
            << QStringLiteral("technician dispatched");
        QTest::newRow("freed") << Action::PassengersFreed << QString()
                               << QStringLiteral("passengers freed");
        QTest::newRow("end of alarm")
            << Action::AlarmEnded << QString() << QStringLiteral("alarm ended");
    }
    void stepWritesOneRow()
    {
        QFETCH(Action, step);
        QFETCH(QString, detail);
        QFETCH(QString, stored);
        now = now.addSecs(25 * 60);
        const double happened = received + 20 / 1440.0; // stated five minutes back
        // The step is recorded by a user who never took the call, from a third workstation. It is
        // still accepted.
        as(novak, "PC3");
        CallRescue::RecordStep(db->dm(), call, step, happened, detail);
        const QList<CallActions::Entry> trail = entries();
        QCOMPARE(trail.size(), 1);
        QCOMPARE(trail.first().action, stored);
        QCOMPARE(trail.first().idUser, novak);
        QCOMPARE(trail.first().computerName, QStringLiteral("PC3"));
        QCOMPARE(trail.first().detail, detail);
        // Action time is when the row was written (`now`, 25 min after receipt). Step time is the
        // time stated (20 min after receipt).
        QVERIFY(sameTime(trail.first().actionTime, DayNumber::fromDateTime(now)));
        QVERIFY(sameTime(trail.first().stepTime, happened));
        // Only the end of the alarm resolves the call, at the time stated.
        if (step == Action::AlarmEnded)
            QVERIFY(sameTime(volani("CasVyrizeni").toDouble(), happened));
        else
            QVERIFY(volani("CasVyrizeni").isNull());
    }

    void refusedStepWritesNothing_data()
    {
        QTest::addColumn<Action>("step");
        QTest::newRow("technician") << Action::TechnicianDispatched;
        QTest::newRow("end of alarm") << Action::AlarmEnded;
        QTest::newRow("taking") << Action::Taken;
    }
    void refusedStepWritesNothing()
    {
        QFETCH(Action, step);
        // Only `CallActions` refuses inserts. The `Volani` columns below staying null shows that a
        // call's change is undone when its action row cannot be written.
        refuseInserts(QStringLiteral("CallActions"));
        if (step == Action::Taken)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, CallRescue::Take(db->dm(), call, 0));
        else
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     CallRescue::RecordStep(db->dm(), call, step, DayNumber::now(),
                                                            QStringLiteral("x")));
        QCOMPARE(rows(), 0);
        QVERIFY(volani("CasVyrizeni").isNull());
        QVERIFY(volani("CasPrevzeti").isNull());
        QVERIFY(volani("IdUserPrevzal").isNull());
    }

    // The time line of a whole rescue with a corrected step: minutes between the points as the
    // rows state them, the correction counted, the row corrected still there.
    void timelineOfACorrectedRescue()
    {
        // Converts seconds after receipt into a day number.
        const auto at = [this](int seconds) { return received + seconds / 86400.0; };
        now = now.addSecs(50);
        CallRescue::Take(db->dm(), call, 0);
        now = now.addSecs(600);
        // The technician's dispatch is stated at 240 s, although it is recorded at 650 s.
        CallRescue::RecordStep(db->dm(), call, Action::TechnicianDispatched, at(240),
                               CallRescue::TechnicianDetail(" Jan Dvořák ", " 603111222 "));
        CallRescue::RecordStep(db->dm(), call, Action::PassengersFreed, at(1500));
        now = now.addSecs(60);
        // The freeing was stated wrongly: corrected by a later row.
        CallRescue::RecordStep(db->dm(), call, Action::PassengersFreed, at(1380));
        CallRescue::RecordStep(db->dm(), call, Action::AlarmEnded, at(1440));
        // Five rows: the take, the technician, two freeings and the end of the alarm.
        QCOMPARE(rows(), 5);

        const QList<RescueTimeline::Point> points = RescueTimeline::Build(received, entries());
        QStringList actions;
        QList<qint64> gaps;
        for (const RescueTimeline::Point& point : points) {
            actions << point.action;
            gaps << point.secondsSincePrevious;
        }
        QCOMPARE(actions, (QStringList{"received", "taken", "technician dispatched",
                                       "passengers freed", "alarm ended"}));
        // Gaps trace the stated times: received has no previous point (-1), taken 50, technician
        // 240−50=190, freed 1380−240=1140 (the latest row, not 1500), ended 1440−1380=60.
        QCOMPARE(gaps, (QList<qint64>{-1, 50, 190, 1140, 60}));
        QCOMPARE(points.at(2).detail, QStringLiteral("Jan Dvořák, 603111222"));
        QCOMPARE(points.at(3).corrections, 1);
        // The "who" text is the login followed by the workstation in parentheses.
        QCOMPARE(points.at(1).who, QStringLiteral("Administrator (PC1)"));
        const QString line = RescueTimeline::Line(points.at(3));
        // The freeing's gap of 1140 s is rendered as "+19 min".
        QVERIFY2(line.contains(QStringLiteral("Cestující vyproštěni")) &&
                     line.contains(QStringLiteral("opraveno 1×")) &&
                     line.endsWith(QStringLiteral("+19 min")),
                 qPrintable(line));
        // A gap under a minute, such as 50 s, stays in seconds.
        QCOMPARE(RescueTimeline::Interval(50), QStringLiteral("+50 s"));
    }

    // A database of an earlier version gets the new columns at the next start, its calls and
    // trail kept.
    void earlierDatabaseGetsTheNewColumns()
    {
        // This row is written while `CallActions` still has all its columns, so it must survive
        // their removal.
        CallActions::Record(db->dm(), QStringLiteral("Volani"), call, Action::CallBackStarted);
        for (const char* column : {"CasPrevzeti", "IdUserPrevzal", "PrevzatoZ"})
            db->dm().ExecuteSql(QStringLiteral("ALTER TABLE Volani DROP COLUMN ") +
                                QLatin1String(column));
        for (const char* column : {"StepTime", "Detail"})
            db->dm().ExecuteSql(QStringLiteral("ALTER TABLE CallActions DROP COLUMN ") +
                                QLatin1String(column));
        // The restart must add back the three `Volani` columns and the two `CallActions` columns
        // without losing data.
        db->restart();
        QCOMPARE(rows(), 1);
        QCOMPARE(CallRescue::Take(db->dm(), call, 0), CallRescue::TakeResult::Taken);
        CallRescue::RecordStep(db->dm(), call, Action::PassengersFreed, DayNumber::now());
        const QList<CallActions::Entry> trail = entries();
        // The three rows are the call-back row from before the restart, the take and the freeing.
        QCOMPARE(trail.size(), 3);
        // The row written before has no step time: its action time stands for it.
        QVERIFY(sameTime(trail.first().stepTime, trail.first().actionTime));
    }
};

QTEST_GUILESS_MAIN(TestCallRescue)
#include "tst_callrescue.moc"
