#include "Clock.h"
#include "DayNumber.h"

#include <QtTest>

class TestDayNumber : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<double>("dayNumber");
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("noon") << QDateTime(QDate(1900, 1, 1), QTime(12, 0)) << 2.5;
        QTest::newRow("2026") << QDateTime(QDate(2026, 12, 12), QTime(18, 0)) << 46368.75;
        QTest::newRow("last ms of day")
            << QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59, 999)) << 36526.0 + 86399999.0 / 86400000.0;
    }
    void roundTrip()
    {
        QFETCH(QDateTime, time);
        QFETCH(double, dayNumber);
        QCOMPARE(DayNumber::fromDateTime(time), dayNumber);
        QCOMPARE(DayNumber::toDateTime(dayNumber), time);
    }

    void nowFollowsInjectedClock()
    {
        const QDateTime fixed(QDate(2026, 3, 1), QTime(8, 30));
        Clock::setSource([fixed] { return fixed; });
        QCOMPARE(DayNumber::toDateTime(DayNumber::now()), fixed);
        QCOMPARE(DayNumber::formatDateTime(DayNumber::now()), QStringLiteral("01.03.2026 08:30:00"));
        Clock::resetSource();
    }
};

QTEST_GUILESS_MAIN(TestDayNumber)
#include "tst_daynumber.moc"
