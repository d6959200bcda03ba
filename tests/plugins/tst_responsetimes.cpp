// "Doby zásahu" against what the test computes itself from the rows it wrote: calls of three
// months (one of them without calls) taken and rescued at moments set by a clock the test moves,
// a step corrected by a later row, a call never taken, another client's call. The statement
// comes from the plug-in library and runs read-only, on SQLite and on PostgreSQL.

#include "fixture_alarm.h"
#include "fixture_dispatcher.h"

#include "CallActions.h"
#include "CallRescue.h"
#include "Clock.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "ReportPlugin.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using CallActions::Action;

namespace {

struct Step
{
    Action action;
    // Also the moment the step row states as its time, not the moment it is recorded.
    int seconds; // after the call's arrival
};

struct Rescue
{
    QDateTime arrived;
    bool otherClient;
    // Empty means the call is never taken. A call that is never taken here also gets no steps.
    std::optional<int> takenAfter; // seconds
    QList<Step> steps;             // in the order recorded; a repeated step corrects
};

// Nearest rank: the value at rank ceil(p * n).
double rank(QList<double> values, int percent)
{
    // Sorts a copy, so the caller's list keeps its order. The index (percent * n + 99) / 100 - 1
    // is ceil(percent * n / 100) - 1. For n = 3: 50 gives 1, the middle value, and 90 gives 2, the
    // largest. For n = 4, 50 gives 1, the second smallest. Values must not be empty, which callers
    // check first, and percent must lie in 1..100.
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return values.at((percent * n + 99) / 100 - 1);
}

double roundTo(double value, int decimals)
{
    // Rounds half away from zero at the given decimal place. For example, 100 * 1 / 3 becomes
    // 33.3, and 2400 / 60.0 stays 40.0.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

class TestResponseTimes : public QObject
{
    Q_OBJECT

    QDateTime now;
    // Created after the clock source is set, so every row the fixture writes sees the test's
    // clock.
    std::unique_ptr<DispatcherFixture> db;
    int client = 0;
    // Call keys in the same order as rescues(); timesFromRows pairs them by index.
    QList<qint64> calls;

    QList<Rescue> rescues() const
    {
        const auto at = [](int month, int day, int hour) {
            return QDateTime(QDate(2026, month, day), QTime(hour, 0));
        };
        using A = Action;
        // January has four calls, February none, and March two, one of them for the other client.
        // The April call lies outside the period. Dispatch 180/300/240 s, freed 1500/2400/1200 s,
        // and taking 20/50/never/30 s give the January figures checked at the end of
        // monthlySummary.
        return {
            {at(1, 5, 10),
             false,
             20,
             {{A::TechnicianDispatched, 180}, {A::PassengersFreed, 1500}, {A::AlarmEnded, 1620}}},
            // The freeing was stated at 45 minutes, then corrected to 40.
            {at(1, 10, 14),
             false,
             50,
             {{A::TechnicianDispatched, 300},
              {A::PassengersFreed, 2700},
              {A::PassengersFreed, 2400}}},
            {at(1, 20, 8), false, std::nullopt, {}}, // never taken
            {at(1, 25, 9), false, 30, {{A::TechnicianDispatched, 240}, {A::PassengersFreed, 1200}}},
            {at(3, 3, 11), false, 70, {{A::PassengersFreed, 2100}}},
            {at(3, 10, 12), true, 10, {{A::TechnicianDispatched, 60}, {A::PassengersFreed, 300}}},
            // After the period.
            {at(4, 1, 0), false, 5, {}},
        };
    }

    // The report's statement from the plug-in itself.
    QString statement(const QString& parameters)
    {
        ReportPlugin plugin(QStringLiteral(MOVEXA_PLUGIN_FOLDER "/MXRResponseTimes.so"));
        // Only warns; an unloaded plug-in then shows up as an empty statement, which
        // monthlySummary rejects.
        if (!plugin.isLoaded())
            qWarning("%s", qPrintable(plugin.errorString()));
        return plugin.sqlWithParams(parameters).value_or(QString());
    }

    // Runs it as the viewer does: nothing it does can write.
    QList<QVariantList> run(const QString& sql)
    {
        QSqlDatabase connection = db->dm().ADOConnMain();
        const bool postgres =
            DatabaseConnection::dialect(connection) == DatabaseConnection::Dialect::PostgreSQL;
        QSqlQuery query(connection);
        if (postgres) {
            connection.transaction();
            query.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
        } else {
            query.exec(QStringLiteral("PRAGMA query_only = ON"));
        }
        QList<QVariantList> rows;
        // On failure the statement is logged and no rows come back, so the row-count checks fail
        // instead of crashing.
        const bool ran = query.exec(sql);
        if (!ran)
            qWarning("%s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
        while (ran && query.next()) {
            QVariantList row;
            // Reads every column of every row, whatever the page returns.
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        if (postgres)
            connection.rollback();
        else
            QSqlQuery(connection).exec(QStringLiteral("PRAGMA query_only = OFF"));
        return rows;
    }

    static QString parameters(bool oneClient, int page, int clientKey)
    {
        // Key=value lines separated by CRLF, with the period given as day numbers. The take limit
        // 45 is compared in seconds and the free limit 30 in minutes, matching the late checks in
        // monthlySummary. Vystup selects the page, 0 for the monthly summary and 1 for the calls
        // over the limits.
        QString text =
            QStringLiteral("DateTime01=%1\r\nDateTime02=%2\r\nCmBTakeLimit=45\r\n"
                           "CmBFreeLimit=30\r\nChBQuery02=TRUE\r\nVystup=%3\r\nChBQuery01=%4\r\n")
                .arg(qint64(DayNumber::fromDateTime(QDateTime(QDate(2026, 1, 1), {}))))
                .arg(qint64(DayNumber::fromDateTime(QDateTime(QDate(2026, 3, 31), {}))))
                .arg(page)
                .arg(oneClient ? "TRUE" : "FALSE");
        // The client key is written only when the one-client flag is TRUE.
        if (oneClient)
            text += QStringLiteral("IdKlient=%1\r\n").arg(clientKey);
        return text;
    }

    // Seconds from each call's arrival to its taking and to the latest row of each step, read
    // back from the database.
    struct Times
    {
        double arrived;
        // Empty when the call has no taking or no row of that step.
        std::optional<double> take, dispatch, freed;
        bool otherClient;
    };
    QList<Times> timesFromRows()
    {
        QList<Times> list;
        const QList<Rescue> planned = rescues();
        for (int i = 0; i < calls.size(); ++i) {
            Times times{
                db->scalar(QStringLiteral("SELECT CasPrijmu FROM Volani WHERE IdVolani = ?"),
                           {calls[i]})
                    .toDouble(),
                {},
                {},
                {},
                planned[i].otherClient};
            const QVariant taken = db->scalar(
                QStringLiteral("SELECT CasPrevzeti FROM Volani WHERE IdVolani = ?"), {calls[i]});
            // The stored times are day numbers, so multiplying a difference by 86400 gives
            // seconds.
            if (!taken.isNull())
                times.take = (taken.toDouble() - times.arrived) * 86400.0;
            // Entries are taken in their order, so a later row of the same action overwrites the
            // earlier one. This is how the corrected freeing counts as 2400 s instead of 2700 s.
            // Alarm-ended rows are ignored.
            for (const CallActions::Entry& entry :
                 CallActions::ForRecord(db->dm(), QStringLiteral("Volani"), calls[i])) {
                const double seconds = (entry.stepTime - times.arrived) * 86400.0;
                if (entry.action == QLatin1String("technician dispatched"))
                    times.dispatch = seconds;
                else if (entry.action == QLatin1String("passengers freed"))
                    times.freed = seconds;
            }
            list << times;
        }
        return list;
    }

private slots:
    void initTestCase()
    {
        // Everything that reads the clock while rows are written sees the member now, which the
        // loop below moves.
        Clock::setSource([this] { return now; });
        db = std::make_unique<DispatcherFixture>();
        LiftGlobal::CurrentUserId =
            db->scalar(QStringLiteral("SELECT Min(IdUser) FROM Users")).toInt();
        LiftGlobal::LocalComputerName = QStringLiteral("PC1");
        const int line = AlarmRows::addLine(*db, "PC1", "");
        const int lift = AlarmRows::addLiftWithClient(*db, "601000001", "Brno", "Výtahy Brno");
        const int otherLift = AlarmRows::addLiftWithClient(*db, "601000002", "Praha", "Jiný");
        // The one-client run filters on the client of the first lift, so the call on the other
        // lift drops out.
        client = db->scalar(QStringLiteral("SELECT IdKlient FROM Mobily WHERE IdMobil = ?"), {lift})
                     .toInt();
        for (const Rescue& rescue : rescues()) {
            now = rescue.arrived;
            const qint64 call = AlarmRows::addCall(*db, line, rescue.otherClient ? otherLift : lift,
                                                   DayNumber::fromDateTime(now));
            calls << call;
            if (rescue.takenAfter) {
                // Taking happens at arrival plus takenAfter, so the stored taking time is exactly
                // that many seconds later.
                now = rescue.arrived.addSecs(*rescue.takenAfter);
                CallRescue::Take(db->dm(), call, 0);
            }
            for (const Step& step : rescue.steps) {
                // Each step is recorded a little after it happened, stating its time.
                now = now.addSecs(90);
                CallRescue::RecordStep(
                    db->dm(), call, step.action,
                    DayNumber::fromDateTime(rescue.arrived.addSecs(step.seconds)));
            }
        }
    }
    void cleanupTestCase()
    {
        // The fixture goes before the clock source is reset, while the lambda reading now still
        // works.
        db.reset();
        Clock::resetSource();
        LiftGlobal::CurrentUserId = -1;
    }

    void monthlySummary_data()
    {
        QTest::addColumn<bool>("oneClient");
        QTest::newRow("every client") << false;
        QTest::newRow("one client") << true;
    }
    void monthlySummary()
    {
        QFETCH(bool, oneClient);
        const QString sql = statement(parameters(oneClient, 0, client));
        QVERIFY(!sql.isEmpty());
        const QList<QVariantList> rows = run(sql);

        const QDate first(2026, 1, 1);
        const QDate last(2026, 3, 31);
        // Prefilled so February appears with no calls. std::map orders the labels, which matches
        // the order of the report's rows.
        std::map<QString, QList<Times>> byMonth{{"2026-01", {}}, {"2026-02", {}}, {"2026-03", {}}};
        for (const Times& times : timesFromRows()) {
            const QDate day = DayNumber::toDateTime(times.arrived).date();
            // Calls outside the period, and in the one-client run the other client's call, are
            // left out of the expected figures.
            if (day < first || day > last || (oneClient && times.otherClient))
                continue;
            byMonth[day.toString(QStringLiteral("yyyy-MM"))] << times;
        }
        QCOMPARE(rows.size(), qsizetype(byMonth.size()));
        int index = 0;
        for (const auto& [label, month] : byMonth) {
            const QVariantList& row = rows.at(index++);
            // The columns are month and count, then the 50/90/100 percentiles of taking, dispatch
            // and freeing, then the late-take and late-free percentages.
            QCOMPARE(row.size(), 13);
            QCOMPARE(row.at(0).toString(), label);
            QCOMPARE(row.at(1).toInt(), int(month.size()));
            int column = 2;
            for (auto time : {&Times::take, &Times::dispatch, &Times::freed}) {
                QList<double> values;
                for (const Times& times : month) {
                    if (times.*time)
                        values << *(times.*time);
                }
                // Seconds to take; minutes with one decimal to dispatch and to free.
                const bool inMinutes = time != &Times::take;
                for (int percent : {50, 90, 100}) {
                    const QVariant got = row.at(column++);
                    // A month with no value for a measure must give NULL, not zero. February is
                    // such a month for all nine columns.
                    if (values.isEmpty()) {
                        QVERIFY2(got.isNull(), qPrintable(label));
                        continue;
                    }
                    // January's freed values 1500, 2400 and 1200 s give 50% = 1500 s, shown as
                    // 25.0, and 90% and 100% = 2400 s, shown as 40.0.
                    const double expected = inMinutes ? roundTo(rank(values, percent) / 60.0, 1)
                                                      : roundTo(rank(values, percent), 0);
                    QVERIFY2(qAbs(got.toDouble() - expected) < 1e-9,
                             qPrintable(QStringLiteral("%1 column %2: %3 instead of %4")
                                            .arg(label)
                                            .arg(column - 1)
                                            .arg(got.toString())
                                            .arg(expected)));
                }
            }
            // counts picks the calls in the denominator, and isLate the ones counted over the
            // limit among them. A month with no counted calls gives NULL.
            const auto late = [&month](auto isLate, auto counts) {
                int over = 0;
                int total = 0;
                for (const Times& times : month) {
                    total += counts(times) ? 1 : 0;
                    over += counts(times) && isLate(times) ? 1 : 0;
                }
                return total == 0 ? std::optional<double>() : roundTo(100.0 * over / total, 1);
            };
            const std::optional<double> lateTake =
                late([](const Times& t) { return !t.take || *t.take > 45; },
                     [](const Times&) { return true; });
            const std::optional<double> lateFree =
                late([](const Times& t) { return *t.freed > 30 * 60; },
                     [](const Times& t) { return t.freed.has_value(); });
            for (const auto& [got, expected] :
                 {std::pair{row.at(11), lateTake}, std::pair{row.at(12), lateFree}}) {
                QCOMPARE(got.isNull(), !expected.has_value());
                if (expected)
                    QVERIFY2(qAbs(got.toDouble() - *expected) < 1e-9,
                             qPrintable(label + ": " + got.toString()));
            }
        }
        // The month without calls is there with none; January counts its call never taken.
        QCOMPARE(rows.at(1).at(1).toInt(), 0);
        // January's four include the call never taken.
        QCOMPARE(rows.at(0).at(1).toInt(), 4);
        QCOMPARE(rows.at(0).at(11).toDouble(), 50.0); // 50 s and never taken, of four
        QCOMPARE(rows.at(0).at(12).toDouble(), 33.3); // 40 min (corrected from 45) of three
    }

    // The second page: every call over a limit, in order of arrival, with who took it.
    void callsOverTheLimits()
    {
        // Page 1 with every client, so the other client's call could appear if it were over a
        // limit.
        const QList<QVariantList> rows = run(statement(parameters(false, 1, client)));
        QList<qint64> over;
        QStringList takers;
        for (const QVariantList& row : rows) {
            const double arrived = row.at(0).toDouble();
            // Rows are matched to planned calls by their stored arrival, so over holds indexes
            // into rescues().
            for (int i = 0; i < calls.size(); ++i) {
                if (qAbs(db->scalar(
                               QStringLiteral("SELECT CasPrijmu FROM Volani WHERE IdVolani = ?"),
                               {calls[i]})
                             .toDouble() -
                         arrived) < 1e-9)
                    over << i;
            }
            // Column 7 is who took the call, and it is empty for the call never taken.
            takers << row.at(7).toString();
        }
        // 50 s and 40 min; never taken; 70 s and 35 min. The others are within both limits.
        QCOMPARE(over, (QList<qint64>{1, 2, 4}));
        QCOMPARE(takers, (QStringList{"Administrator", "", "Administrator"}));
        // Column 4 is the take in seconds, NULL when never taken. Column 6 is the freeing in
        // minutes, using the corrected 40.
        QCOMPARE(rows.at(0).at(4).toDouble(), 50.0);
        QVERIFY(rows.at(1).at(4).isNull());
        QCOMPARE(rows.at(0).at(6).toDouble(), 40.0);
    }

    void wrongParametersGiveNoStatement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("limit not a number")
            << QStringLiteral("DateTime01=46023\r\nDateTime02=46100\r\nCmBTakeLimit=45 s\r\n"
                              "CmBFreeLimit=30\r\n");
        QTest::newRow("reversed period")
            << QStringLiteral("DateTime01=46100\r\nDateTime02=46023\r\nCmBTakeLimit=45\r\n"
                              "CmBFreeLimit=30\r\n");
        // One-client flag TRUE with no IdKlient line.
        QTest::newRow("client without a client")
            << QStringLiteral("DateTime01=46023\r\nDateTime02=46100\r\nCmBTakeLimit=45\r\n"
                              "CmBFreeLimit=30\r\nChBQuery01=TRUE\r\n");
    }
    void wrongParametersGiveNoStatement()
    {
        QFETCH(QString, text);
        ReportPlugin plugin(QStringLiteral(MOVEXA_PLUGIN_FOLDER "/MXRResponseTimes.so"));
        QVERIFY(plugin.isLoaded());
        // Each bad text must make the plug-in throw rather than return a statement.
        QVERIFY_THROWS_EXCEPTION(ReportPlugin::Error, plugin.sqlWithParams(text));
    }
};

QTEST_MAIN(TestResponseTimes)
#include "tst_responsetimes.moc"
