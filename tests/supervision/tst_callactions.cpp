// The audit trail: what an operator does to a call leaves exactly one CallActions row naming
// the logged-in user and the workstation, written with the change, or none when the change
// fails.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include "CallActions.h"
#include "CallList.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace AlarmRows;

namespace {

using Operation = std::function<void(CallList& calls, int row)>;

// Resolves the call through its key rather than its row. When `failedSaveLeavesNone` has made the
// database refuse updates, this call throws `std::runtime_error` and `CasVyrizeni` stays null.
void resolve(CallList& calls, int row)
{
    calls.CloseCallOfKey(calls.key(row));
}

// If `BeginEdit` fails, `QVERIFY` records the failure and returns from this helper only. The
// calling test keeps running on an unedited call.
void changeNote(CallList& calls, int row)
{
    QVERIFY(calls.BeginEdit(row));
    // Setting a note that differs from the stored one is what turns the `Post` below into a "note
    // changed" row. `unchangedNoteIsNoAction` posts without it and expects no row.
    calls.setNoteText(QStringLiteral("Technik vyslán"));
    calls.Post();
}

// The call-back row is also written after a refused save, to show the connection still accepts
// actions.
void startCallBack(CallList& calls, int row)
{
    calls.CallBackStartedOfKey(calls.key(row));
}

} // namespace

// Registering the `std::function` type lets one test body run each operation as a data column.
Q_DECLARE_METATYPE(Operation)

class TestCallActions : public QObject
{
    Q_OBJECT

    const QDateTime now{QDate(2026, 12, 12), QTime(10, 15, 30)};
    // Rebuilt in each `init`, so every test starts from one call and an empty `CallActions` table.
    std::unique_ptr<DispatcherFixture> db;
    // `cleanup` destroys the list before the fixture, so the list never outlives the connection
    // whose query it reads.
    std::unique_ptr<CallList> calls;
    // Id of the one call added in `init`. The ordering test uses `call + 1` as an id that no call
    // has.
    qint64 call = 0;
    int user = 0;

    // Counts the whole table, not only this call's rows. Since the fixture holds a single call,
    // any extra row written anywhere shows up here.
    int actionRows()
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM CallActions")).toInt();
    }

    // Every update of a call is refused by the database from now on.
    void refuseCallUpdates()
    {
        // The trigger is written per dialect: PostgreSQL needs a separate trigger function, while
        // SQLite raises the error in the trigger body itself.
        if (DatabaseConnection::dialect(db->dm().ADOConnMain()) ==
            DatabaseConnection::Dialect::PostgreSQL) {
            db->dm().ExecuteSql(QStringLiteral(
                "CREATE FUNCTION public.refuse_update() RETURNS trigger AS $$ BEGIN RAISE "
                "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            db->dm().ExecuteSql(QStringLiteral("CREATE TRIGGER RefuseUpdate BEFORE UPDATE ON "
                                               "Volani FOR EACH ROW EXECUTE FUNCTION "
                                               "public.refuse_update()"));
        } else {
            db->dm().ExecuteSql(QStringLiteral("CREATE TRIGGER RefuseUpdate BEFORE UPDATE ON "
                                               "Volani BEGIN SELECT RAISE(ABORT, 'refused'); "
                                               "END"));
        }
    }

private slots:
    void initTestCase()
    {
        // With a fixed clock, the stored action time can be compared with
        // `DayNumber::fromDateTime(now)` to within 1e-9 of a day.
        Clock::setSource([this] { return now; });
    }
    void cleanupTestCase() { Clock::resetSource(); }

    void init()
    {
        db = std::make_unique<DispatcherFixture>();
        // The workstation name must equal the "PC2" that each action row is expected to carry.
        LiftGlobal::LocalComputerName = QStringLiteral("PC2");
        // The lowest user id is logged in. `QVERIFY(user > 0)` stops the test if the fixture holds
        // no user.
        user = db->scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
        QVERIFY(user > 0);
        LiftGlobal::CurrentUserId = user;
        const int line = addLine(*db, "PC2", "");
        const int lift = addLiftWithClient(*db, "123456789", "Brno", "Firma a.s.");
        call = addCall(*db, line, lift, 46000.5);
        // The query is given `CallList`'s own statement and opened before the list is built on it.
        // `earlierDatabaseGetsTheNewTables` repeats the same order after a restart.
        db->dm().AQbeCallWithDet->setStatement(CallList::selectStatement());
        QVERIFY(db->dm().AQbeCallWithDet->open());
        calls = std::make_unique<CallList>(db->dm());
    }
    void cleanup()
    {
        calls.reset();
        db.reset();
        // -1 is the value that `tst_callrescue` uses for nobody logged in. It keeps the user from
        // leaking into the next test.
        LiftGlobal::CurrentUserId = -1;
    }

    void operations_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("action");
        QTest::newRow("resolving") << Operation(resolve) << QStringLiteral("resolved");
        QTest::newRow("note change") << Operation(changeNote) << QStringLiteral("note changed");
        QTest::newRow("call-back")
            << Operation(startCallBack) << QStringLiteral("call-back started");
    }

    void operations()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, action);
        // `locate` turns the call id into the row the operation works on.
        operation(*calls, calls->locate(call));
        const QList<CallActions::Entry> entries =
            CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), call);
        QCOMPARE(actionRows(), 1);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().action, action);
        QCOMPARE(entries.first().idUser, user);
        QCOMPARE(entries.first().userLogin,
                 db->scalar(QStringLiteral("SELECT UserLogin FROM Users WHERE IdUser = ?"), {user})
                     .toString());
        QCOMPARE(entries.first().computerName, QStringLiteral("PC2"));
        // Action times are day numbers, so 1e-9 of a day is well under a millisecond.
        QVERIFY(qAbs(entries.first().actionTime - DayNumber::fromDateTime(now)) < 1e-9);
    }

    void failedSaveLeavesNone_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("resolving") << Operation(resolve);
        QTest::newRow("note change") << Operation(changeNote);
    }

    void failedSaveLeavesNone()
    {
        QFETCH(Operation, operation);
        refuseCallUpdates();
        // The operation itself must throw. The refused update must leave neither an action row nor
        // a resolve time.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, operation(*calls, calls->locate(call)));
        QCOMPARE(actionRows(), 0);
        QVERIFY(
            db->scalar(QStringLiteral("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?"), {call})
                .isNull());
        // The connection is usable afterwards: the next action is written.
        calls->Cancel();
        // After cancelling the failed edit, a call-back on the same connection must still write
        // its row.
        calls->CallBackStartedOfKey(call);
        QCOMPARE(actionRows(), 1);
    }

    void unchangedNoteIsNoAction()
    {
        QVERIFY(calls->BeginEdit(calls->locate(call)));
        calls->Post();
        QCOMPARE(actionRows(), 0);
    }

    // A database of an earlier version gets the new tables at the next start.
    void earlierDatabaseGetsTheNewTables()
    {
        // The list is dropped before the tables and the index go, so nothing holds the old query
        // across the restart.
        calls.reset();
        for (const char* table : {"CallActions", "LiftSilence"})
            db->dm().ExecuteSql(QStringLiteral("DROP TABLE ") + QLatin1String(table));
        db->dm().ExecuteSql(QStringLiteral("DROP INDEX Volani_OpenCasPrijmu"));
        db->restart();
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CallActions")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM LiftSilence")).toInt(), 0);
        // The call survives the restart: only the missing tables and the index are rebuilt.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Volani")).toInt(), 1);
        db->dm().AQbeCallWithDet->setStatement(CallList::selectStatement());
        QVERIFY(db->dm().AQbeCallWithDet->open());
        calls = std::make_unique<CallList>(db->dm());
        resolve(*calls, calls->locate(call));
        QCOMPARE(actionRows(), 1);
    }

    void detailListsTheCallsActionsInOrder()
    {
        const int row = calls->locate(call);
        changeNote(*calls, row);
        resolve(*calls, row);
        QStringList actions;
        for (const CallActions::Entry& entry :
             CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), call))
            actions << entry.action;
        // Entries come back oldest first. Here that means the note change and then the resolving.
        QCOMPARE(actions, (QStringList{"note changed", "resolved"}));
        QVERIFY(CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), call + 1).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCallActions)
#include "tst_callactions.moc"
