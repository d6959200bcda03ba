/*
 * Tests CallList and AlertTarget::Find against the dispatcher fixture's database. Setup fixes the
 * local computer as PC1 and adds one line and one lift with a client. It installs CallList's
 * select statement on AQbeCallWithDet, so each test only adds calls and opens the dataset. Clock
 * is replaced for the whole test case by a fixed time, so a close time written from the test's
 * clock can be compared exactly. The tests cover row order and the index behind a window of rows,
 * and columns whose names repeat across joined tables. They also cover shading, counting and
 * closing calls, note editing, and refreshing while a note is being edited.
 */
#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include "AlertTarget.h"
#include "CallList.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "SqlDataSet.h"
#include "TDmMain.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace AlarmRows;

namespace {

// Built once, then used both by Setup and by the query-plan check.
const QString callStatement = CallList::selectStatement();

const double day = 46000.0; // some day in 2025

// The keys of every row the dataset has loaded, in its display order.
QList<qint64> KeysInOrder(CallList& calls)
{
    QList<qint64> keys;
    for (int row = 0; row < calls.dataSet().rowCount(); ++row)
        keys << calls.key(row);
    return keys;
}

} // namespace

class TestCallList : public QObject
{
    Q_OBJECT

    const QDateTime now{QDate(2026, 12, 12), QTime(10, 15, 30)};

    // A fixture with the console's statement on the call dataset.
    struct Setup
    {
        // fixture is declared before calls, and members are initialised in declaration order, so
        // fixture.dm() already exists when CallList is built.
        DispatcherFixture fixture;
        CallList calls{fixture.dm()};
        int line = 0;
        int lift = 0;

        // dstComputer becomes the line's target computer, which shade() and AlertTarget::Find
        // read.
        explicit Setup(const QString& dstComputer = {})
        {
            // A global, set again by every Setup, so comparisons with "this computer" match the
            // line's computer PC1.
            LiftGlobal::LocalComputerName = QStringLiteral("PC1");
            line = addLine(fixture, "PC1", dstComputer);
            lift = addLiftWithClient(fixture, "123456789", "Brno", "Firma a.s.");
            // The statement must be in place before open() runs it.
            fixture.dm().AQbeCallWithDet->setStatement(callStatement);
        }
        bool open() { return fixture.dm().AQbeCallWithDet->open(); }
    };

private slots:
    void initTestCase()
    {
        // The lambda captures this, so the clock reads the fixed member now until cleanupTestCase
        // restores the real source.
        Clock::setSource([this] { return now; });
    }
    void cleanupTestCase() { Clock::resetSource(); }

    void openCallsFirstThenResolvedNewestFirst()
    {
        Setup setup;
        auto& f = setup.fixture;
        // Open calls come first, newest first (0.5, then 0.3). Resolved calls follow, also by
        // newer call time first (0.6, 0.4, 0.1); the two that end at the same time 0.9 are ordered
        // by call time.
        const qint64 resolvedEarly = addCall(f, setup.line, setup.lift, day + 0.1, day + 0.2);
        const qint64 openOld = addCall(f, setup.line, setup.lift, day + 0.3);
        const qint64 resolvedLateOlder = addCall(f, setup.line, setup.lift, day + 0.4, day + 0.9);
        const qint64 openNew = addCall(f, setup.line, setup.lift, day + 0.5);
        const qint64 resolvedLateNewer = addCall(f, setup.line, setup.lift, day + 0.6, day + 0.9);
        QVERIFY(setup.open());
        QCOMPARE(KeysInOrder(setup.calls), (QList<qint64>{openNew, openOld, resolvedLateNewer,
                                                          resolvedLateOlder, resolvedEarly}));

        // The grid reads its rows in windows; each window's order is read from the index, not
        // sorted from the whole table.
        const QString window = SqlDataSet::windowStatement(callStatement, 0, SqlDataSet::pageRows);
        QSqlQuery plan(f.dm().ADOConnMain());
        QStringList steps;
        // Plan text differs by dialect. PostgreSQL folds unquoted names to lower case, hence
        // "volani_callorder".
        if (DatabaseConnection::dialect(f.dm().ADOConnMain()) ==
            DatabaseConnection::Dialect::PostgreSQL) {
            // On a handful of rows a full sort is cheaper and the planner rightly takes it;
            // with sorting priced out it shows whether the index serves the window's order.
            QVERIFY(plan.exec("SET enable_sort = off"));
            QVERIFY(plan.exec("EXPLAIN " + window));
            while (plan.next())
                steps << plan.value(0).toString();
            QVERIFY(plan.exec("RESET enable_sort"));
            QVERIFY2(steps.join('|').contains("Index Scan Backward using volani_callorder"),
                     qPrintable(steps.join('|')));
            return;
        }
        // In this plan output the step text is in the fourth column.
        QVERIFY(plan.exec("EXPLAIN QUERY PLAN " + window));
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY2(steps.join('|').contains("USING INDEX Volani_CallOrder"),
                 qPrintable(steps.join('|')));
        // A temporary B-tree in the plan would mean a separate sort step instead of reading the
        // index in order.
        QVERIFY2(!steps.join('|').contains("TEMP B-TREE"), qPrintable(steps.join('|')));
    }

    // The values "Praha", "výtah", "klient" and "FT123" come from the rows the fixture helpers
    // insert. Only Poznamka is set here, which shows that each joined table's column of the same
    // name gets its own field.
    void fieldsWithRepeatedNames()
    {
        Setup setup;
        const qint64 key = addCall(setup.fixture, setup.line, setup.lift, day);
        setup.fixture.dm().ExecuteSql("UPDATE Volani SET Poznamka = 'hovor' WHERE IdVolani = ?",
                                      {key});
        QVERIFY(setup.open());
        CallList& calls = setup.calls;
        QCOMPARE(calls.value(0, CallList::Obec).toString(), QStringLiteral("Brno"));
        QCOMPARE(calls.value(0, CallList::KlientObec).toString(), QStringLiteral("Praha"));
        QCOMPARE(calls.value(0, CallList::Poznamka).toString(), QStringLiteral("hovor"));
        QCOMPARE(calls.value(0, CallList::MobilPoznamka).toString(), QStringLiteral("výtah"));
        QCOMPARE(calls.value(0, CallList::KlientPoznamka).toString(), QStringLiteral("klient"));
        QCOMPARE(calls.value(0, CallList::Firma).toString(), QStringLiteral("Firma a.s."));
        QCOMPARE(calls.value(0, CallList::TelefonniCislo).toString(), QStringLiteral("123456789"));
        QCOMPARE(calls.value(0, CallList::ComputerName).toString(), QStringLiteral("PC1"));
        QCOMPARE(calls.value(0, CallList::DeviceName).toString(), QStringLiteral("FT123"));
        // fieldOfName takes a table-qualified name, here even in lower case, and maps it to the
        // matching field.
        QCOMPARE(calls.fieldOfName("klienti.obec"), int(CallList::KlientObec));
        QCOMPARE(calls.fieldOfName("Volani.Poznamka"), int(CallList::Poznamka));
    }

    void shades_data()
    {
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("dstComputer");
        QTest::addColumn<int>("shade");
        // "Here" means an empty, blank or case-insensitively equal target. So "pc1" and " " count
        // as this computer, and "PC2" does not.
        QTest::newRow("open, every computer") << false << "" << int(CallList::Shade::OpenHere);
        QTest::newRow("open, this computer") << false << "pc1" << int(CallList::Shade::OpenHere);
        QTest::newRow("open, another computer")
            << false << "PC2" << int(CallList::Shade::OpenElsewhere);
        QTest::newRow("resolved, every computer")
            << true << " " << int(CallList::Shade::ResolvedHere);
        QTest::newRow("resolved, another computer")
            << true << "PC2" << int(CallList::Shade::ResolvedElsewhere);
    }
    void shades()
    {
        QFETCH(bool, resolved);
        QFETCH(QString, dstComputer);
        Setup setup(dstComputer);
        // A null QVariant leaves the call open; day + 1 resolves it.
        addCall(setup.fixture, setup.line, setup.lift, day,
                resolved ? QVariant(day + 1) : QVariant());
        QVERIFY(setup.open());
        QCOMPARE(setup.calls.isOpenCall(0), !resolved);
        QTEST(int(setup.calls.shade(0)), "shade");
    }

    // The open calls of the whole database, not of the list's window of rows.
    void openCallsAreCountedInTheDatabase()
    {
        Setup setup;
        // 600 open calls spaced k/10000 of a day apart, plus 20 resolved ones that must not be
        // counted.
        for (int k = 0; k < 600; ++k)
            addCall(setup.fixture, setup.line, setup.lift, day + k / 10000.0);
        for (int k = 0; k < 20; ++k)
            addCall(setup.fixture, setup.line, setup.lift, day, day + 0.5);
        QVERIFY(setup.open());
        QCOMPARE(setup.calls.CountOpenCalls(), std::optional<qint64>(600));
        // Closing the first row's call lowers the count by one, to 599.
        setup.calls.CloseCallOfKey(setup.calls.key(0));
        QCOMPARE(setup.calls.CountOpenCalls(), std::optional<qint64>(599));
    }

    void closeCallSetsTimeAndAnnounces()
    {
        Setup setup;
        const qint64 key = addCall(setup.fixture, setup.line, setup.lift, day);
        QVERIFY(setup.open());
        QSignalSpy announced(&setup.fixture.dm(), &TDmMain::refreshRequested);
        setup.calls.CloseCallOfKey(setup.calls.key(0));
        const double closed =
            setup.fixture.scalar("SELECT CasVyrizeni FROM Volani WHERE IdVolani = ?", {key})
                .toDouble();
        if (DatabaseConnection::dialect(setup.fixture.dm().ADOConnMain()) ==
            DatabaseConnection::Dialect::PostgreSQL) {
            // The server's Now() reads the server's clock, not the test's.
            const double current = DayNumber::fromDateTime(QDateTime::currentDateTime());
            // 1/1440 of a day is one minute of tolerance.
            QVERIFY2(qAbs(closed - current) < 1.0 / 1440, qPrintable(QString::number(closed)));
        } else {
            QCOMPARE(closed, DayNumber::fromDateTime(now));
        }
        // Closing must leave VyrizenoZ still reading "kept".
        QCOMPARE(setup.fixture.scalar("SELECT VyrizenoZ FROM Volani WHERE IdVolani = ?", {key})
                     .toString(),
                 QStringLiteral("kept"));
        // A single refresh announcement, with an empty first argument, table "Volani", false and
        // the closed key.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][0].toString(), QString());
        QCOMPARE(announced[0][1].toString(), QStringLiteral("Volani"));
        QCOMPARE(announced[0][2].toBool(), false);
        QCOMPARE(announced[0][3].toLongLong(), key);
    }

    void notePostWritesAndAnnounces_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text") << "Technik volán" << QVariant("Technik volán");
        // Text longer than the column is stored as its first 255 characters, and an empty note is
        // stored as NULL.
        QTest::newRow("cut to the column") << QString(300, 'x') << QVariant(QString(255, 'x'));
        QTest::newRow("emptied") << "" << QVariant();
    }
    void notePostWritesAndAnnounces()
    {
        QFETCH(QString, note);
        QFETCH(QVariant, stored);
        Setup setup;
        const qint64 key = addCall(setup.fixture, setup.line, setup.lift, day);
        setup.fixture.dm().ExecuteSql("UPDATE Volani SET Poznamka = 'old' WHERE IdVolani = ?",
                                      {key});
        QVERIFY(setup.open());
        QSignalSpy announced(&setup.fixture.dm(), &TDmMain::refreshRequested);
        // BeginEdit loads the row's current note into noteText().
        QVERIFY(setup.calls.BeginEdit(0));
        QCOMPARE(setup.calls.noteText(), QStringLiteral("old"));
        setup.calls.setNoteText(note);
        setup.calls.Post();
        QVERIFY(!setup.calls.isEditing());
        const QVariant value =
            setup.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {key});
        QCOMPARE(value.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(value.toString(), stored.toString());
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][1].toString(), QStringLiteral("Volani"));
        QCOMPARE(announced[0][2].toBool(), false);
        QCOMPARE(announced[0][3].toLongLong(), key);
    }

    void cancelDropsTheNote()
    {
        Setup setup;
        const qint64 key = addCall(setup.fixture, setup.line, setup.lift, day);
        QVERIFY(setup.open());
        QVERIFY(setup.calls.BeginEdit(0));
        setup.calls.setNoteText("not kept");
        // Cancel ends the edit without writing, so Poznamka stays NULL.
        setup.calls.Cancel();
        QVERIFY(!setup.calls.isEditing());
        QVERIFY(
            setup.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {key}).isNull());
    }

    void refreshWhileEditing_data()
    {
        QTest::addColumn<bool>("saveNoteFirst");
        QTest::newRow("new call: note saved, then reloaded") << true;
        QTest::newRow("other refresh: edit kept, nothing reloaded") << false;
    }
    void refreshWhileEditing()
    {
        QFETCH(bool, saveNoteFirst);
        Setup setup;
        const qint64 edited = addCall(setup.fixture, setup.line, setup.lift, day);
        QVERIFY(setup.open());
        QVERIFY(setup.calls.BeginEdit(0));
        setup.calls.setNoteText("half written");
        const qint64 newCall = addCall(setup.fixture, setup.line, setup.lift, day + 1);

        // With true, the half-written note is posted and the dataset reloaded; the new call
        // becomes row 0 and the edited call's new row, 1, is returned. With false, the edit stays
        // open, nothing reloads, and row 0 is returned unchanged.
        const int row = setup.calls.Refresh(0, saveNoteFirst);
        const QVariant stored =
            setup.fixture.scalar("SELECT Poznamka FROM Volani WHERE IdVolani = ?", {edited});
        if (saveNoteFirst) {
            QCOMPARE(stored.toString(), QStringLiteral("half written"));
            QVERIFY(!setup.calls.isEditing());
            QCOMPARE(KeysInOrder(setup.calls), (QList<qint64>{newCall, edited}));
            QCOMPARE(row, 1); // still on the edited call
            QCOMPARE(setup.calls.value(row, CallList::Poznamka).toString(),
                     QStringLiteral("half written"));
        } else {
            QVERIFY(stored.isNull());
            QVERIFY(setup.calls.isEditing());
            QCOMPARE(setup.calls.noteText(), QStringLiteral("half written"));
            QCOMPARE(KeysInOrder(setup.calls), (QList<qint64>{edited}));
            QCOMPARE(row, 0);
        }
    }

    void refreshKeepsTheSelectedCall()
    {
        Setup setup;
        auto& f = setup.fixture;
        addCall(f, setup.line, setup.lift, day + 0.1);
        const qint64 selected = addCall(f, setup.line, setup.lift, day + 0.2);
        QVERIFY(setup.open());
        // locate returns the row of a key, or -1 when no loaded row has it.
        QCOMPARE(setup.calls.locate(selected), 0);
        const qint64 newer = addCall(f, setup.line, setup.lift, day + 0.3);
        // The newer call takes row 0, so the selected call comes back at row 1.
        QCOMPARE(setup.calls.Refresh(0, false), 1);
        QCOMPARE(setup.calls.locate(newer), 0);
        QCOMPARE(setup.calls.locate(999999), -1);
    }

    void alertTarget_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("dstComputer");
        QTest::addColumn<bool>("recordExists");
        QTest::addColumn<int>("result");
        const int here = int(AlertTarget::Result::ThisComputer);
        const int other = int(AlertTarget::Result::OtherComputer);
        const int none = int(AlertTarget::Result::NoRecord);
        // Each call table gets four rows: no target, this computer in another letter case, another
        // computer, and a missing record.
        for (const char* table : {"Volani", "Services", "Errors"}) {
            QTest::addRow("%s, no target", table) << table << "" << true << here;
            QTest::addRow("%s, this computer", table) << table << "Pc1" << true << here;
            QTest::addRow("%s, another computer", table) << table << "PC2" << true << other;
            QTest::addRow("%s, record not found", table) << table << "" << false << none;
        }
        QTest::newRow("not a call table") << "Mobily"
                                          << "" << true << none;
    }
    void alertTarget()
    {
        QFETCH(QString, table);
        QFETCH(QString, dstComputer);
        QFETCH(bool, recordExists);
        Setup setup(dstComputer);
        auto& f = setup.fixture;
        qint64 key = 0;
        if (table == "Volani")
            key = addCall(f, setup.line, setup.lift, day);
        else if (table != "Mobily")
            key = addRecord(f, table, setup.line, setup.lift, day);
        else
            key = setup.lift;
        // Adding 1000 gives a key past the rows this test inserted.
        if (!recordExists)
            key += 1000;
        // The local computer is passed explicitly as "PC1", matching the line's computer.
        QTEST(int(AlertTarget::Find(f.dm().ADOConnMain(), table, key, "PC1")), "result");
    }
};

QTEST_GUILESS_MAIN(TestCallList)
#include "tst_calllist.moc"
