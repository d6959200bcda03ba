/*
 * Tests LineStateList, a list model of lines currently down. A sequence of reports, each with
 * line, text, state and minute, is fed in, and the rows are read back through the display role and
 * StateRole. A nonzero state adds the line or moves it to the top with the new text and time, and
 * state 0 removes it. QAbstractItemModelTester watches every change, so inconsistent model
 * notifications fail the test.
 */
#include "LineStateList.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {
// One report: line id, event text, state (0 means well) and minutes after the start time.
struct Report
{
    int line;
    const char* text;
    int state;
    int minute;
};
} // namespace
// Registers the list type so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(QList<Report>)

// The live list of the lines that are down: newest first, with time and line, a line once
// only, gone when it is well again.
class TestLineStateList : public QObject
{
    Q_OBJECT

private slots:
    void listsTheLinesDownNow_data()
    {
        QTest::addColumn<QList<Report>>("reports");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<int>>("states");

        QTest::newRow("connected at start: nothing")
            << QList<Report>{{0, "modem A ok", 0, 1}} << QStringList{} << QList<int>{};
        QTest::newRow("two down, newest first")
            << QList<Report>{{0, "modem A neodpovídá", 1, 1}, {1, "modem B nenalezl síť", 2, 2}}
            << QStringList{"14.12.26 10:02:00 modem B nenalezl síť",
                           "14.12.26 10:01:00 modem A neodpovídá"}
            << QList<int>{2, 1};
        QTest::newRow("well again leaves the list")
            << QList<Report>{{0, "modem A neodpovídá", 1, 1},
                             {1, "modem B neodpovídá", 1, 2},
                             {0, "modem A ok", 0, 3}}
            << QStringList{"14.12.26 10:02:00 modem B neodpovídá"} << QList<int>{1};
        QTest::newRow("a further change moves the line to the top, once")
            << QList<Report>{{0, "modem A nenalezl síť", 2, 1},
                             {1, "modem B neodpovídá", 1, 2},
                             {0, "modem A neodpovídá", 1, 3}}
            << QStringList{"14.12.26 10:03:00 modem A neodpovídá",
                           "14.12.26 10:02:00 modem B neodpovídá"}
            << QList<int>{1, 1};
        // Six down and up pairs at minutes 0 to 11; each pair must remove the row it added,
        // leaving no stale rows.
        QList<Report> cycles;
        for (int cycle = 0; cycle < 6; ++cycle) {
            cycles << Report{0, "modem A neodpovídá", 1, 2 * cycle}
                   << Report{0, "modem A ok", 0, 2 * cycle + 1};
        }
        QTest::newRow("six cycles leave nothing") << cycles << QStringList{} << QList<int>{};
        // A seventh down at minute 20 must produce exactly one row, shown as 10:20:00.
        cycles << Report{0, "modem A neodpovídá", 1, 20};
        QTest::newRow("six cycles and down again: one row")
            << cycles << QStringList{"14.12.26 10:20:00 modem A neodpovídá"} << QList<int>{1};
    }

    void listsTheLinesDownNow()
    {
        QFETCH(QList<Report>, reports);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, states);

        LineStateList list;
        // In QtTest mode, the tester turns any inconsistent row insert, remove or move signal into
        // a test failure.
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Minute m becomes 10:0m:00 in the shown text, in the format dd.MM.yy hh:mm:ss followed by
        // the report's text.
        const QDateTime start(QDate(2026, 12, 14), QTime(10, 0));
        for (const Report& report : reports) {
            list.report(report.line, QString::fromUtf8(report.text), report.state,
                        start.addSecs(60 * report.minute));
        }
        QStringList texts;
        QList<int> seenStates;
        for (int row = 0; row < list.rowCount(); ++row) {
            texts << list.index(row).data().toString();
            seenStates << list.index(row).data(LineStateList::StateRole).toInt();
        }
        QCOMPARE(texts, shown);
        QCOMPARE(seenStates, states);
    }
};

QTEST_GUILESS_MAIN(TestLineStateList)
#include "tst_linestatelist.moc"
