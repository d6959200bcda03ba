/*
 * Builds the two pages of the response-time report, each as one SQL text. sql checks the dates,
 * the limits and the client filter, and cuts the period into months with months. It then writes a
 * Months list of constant rows and a Calls expression holding each call's month and its three
 * durations in seconds. The over-limits page selects straight from Calls. The summary adds one
 * ranked expression per duration and a Counts expression, and joins them all to Months.
 * visibleControls and dateColumns use the same parameter names (ChBQuery02, Vystup) that sql
 * reads, so the three must change together.
 */
#include "ResponseTimesReport.h"

#include "NameValueList.h"
#include "PluginParameters.h"

#include <limits>

namespace ResponseTimesReport {
namespace {

constexpr qint64 firstDay = 1;
constexpr qint64 lastDay = 2958465;
// The largest number of calendar months a period may touch.
constexpr qint64 maxMonths = 120;
const QDate dayZero(1899, 12, 30);

QString message(int number)
{
    return QStringLiteral("$#Msg$%1").arg(number);
}

// The latest row of a step of the call, as seconds after its arrival.
QString stepSeconds(const char* action)
{
    // Subtracting two day numbers gives days, and times 86400 gives seconds. A call without that
    // action gets null, which keeps it out of that step's ranking and counts. The latest row is
    // the one with the highest IdAction, and its StepTime is used unless it is null.
    return QStringLiteral(
               "((SELECT COALESCE(CallActions.StepTime, CallActions.ActionTime) FROM CallActions "
               "WHERE CallActions.TableName = 'Volani' AND CallActions.RecordKey = "
               "Volani.IdVolani AND CallActions.Action = '%1' ORDER BY CallActions.IdAction DESC "
               "LIMIT 1) - Volani.CasPrijmu) * 86400.0")
        .arg(QLatin1String(action));
}

// Median, 90th percentile (nearest rank) and maximum of one time per month.
QString ranked(const QString& name, const QString& column)
{
    // Ranks start at 1 within each month, and N counts only the rows that have a value. Integer
    // division makes (N + 1) / 2 and (9 * N + 9) / 10 the ceilings of N / 2 and 9N / 10: for N = 4
    // the median is rank 2, and for N = 11 the 90th percentile is rank 10. Max over the CASE picks
    // the one row that has that rank.
    return QStringLiteral(
               "%1 AS (SELECT MonthLabel, Max(CASE WHEN Rn = (N + 1) / 2 THEN V END) AS Med, "
               "Max(CASE WHEN Rn = (9 * N + 9) / 10 THEN V END) AS P90, Max(V) AS Mx FROM "
               "(SELECT MonthLabel, %2 AS V, ROW_NUMBER() OVER (PARTITION BY MonthLabel ORDER BY "
               "%2) AS Rn, COUNT(*) OVER (PARTITION BY MonthLabel) AS N FROM Calls WHERE %2 IS "
               "NOT NULL) Ranked GROUP BY MonthLabel)")
        .arg(name, column);
}

QString seconds(const QString& value)
{
    return QStringLiteral("ROUND(%1)").arg(value);
}

QString minutes(const QString& value)
{
    // Turns seconds into minutes with one decimal; the cast is there because PostgreSQL's
    // two-argument ROUND takes only numeric.
    return QStringLiteral("ROUND(CAST(%1 / 60.0 AS NUMERIC), 1)").arg(value);
}

// The second page: the calls over the limits instead of the monthly summary.
bool callsOverLimits(const NameValueList& parameters)
{
    // Needs both the second check box on and a chosen grid row with key 1; anything else yields
    // the summary.
    return PluginParameters::isTrue(parameters, QStringLiteral("ChBQuery02")) &&
           parameters.value(QStringLiteral("Vystup")) == QLatin1String("1");
}

} // namespace

QList<Month> months(const QDate& first, const QDate& last)
{
    QList<Month> list;
    QDate start = first;
    // The size test lets the list grow to maxMonths + 1 entries, which is enough for sql to see an
    // overlong period without building more. Example: 15 January to 10 March 2024 gives 2024-01
    // from 15 January to 1 February, 2024-02 whole, and 2024-03 from 1 March to 11 March.
    while (start <= last && list.size() <= maxMonths) {
        // Every month after the first starts on day 1, whatever day first fell on.
        const QDate next = QDate(start.year(), start.month(), 1).addMonths(1);
        // The last month ends on the day after last, so the exclusive end still covers last.
        const QDate end = std::min(next, last.addDays(1));
        list.append({start.toString(QStringLiteral("yyyy-MM")), dayZero.daysTo(start),
                     dayZero.daysTo(end)});
        start = next;
    }
    return list;
}

QString visibleControls(const QDateTime& now)
{
    const QDate today = now.date();
    // Goes eleven months back from the first of this month: on 20 March 2024 the page opens at 1
    // April 2023, which gives twelve calendar months.
    const QDate yearStart = QDate(today.year(), today.month(), 1).addMonths(-11);
    NameValueList lines;
    lines.set(QStringLiteral("ChBQuery01.Caption"), message(14005));
    lines.set(QStringLiteral("ChBQuery01.Checked"), QStringLiteral("False"));
    lines.set(QStringLiteral("ChBQuery01"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("DbGridQuery01.Sql"),
              QStringLiteral("SELECT IdKlient, Firma, Obec, Ulice FROM Klienti ORDER BY Firma"));
    lines.set(QStringLiteral("PnlDateTime02"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("LblDateTime02.Caption"), message(14004));
    lines.set(QStringLiteral("DateTime02.Date"),
              QString::number(PluginParameters::wholeDays(today)));
    lines.set(QStringLiteral("PnlDateTime01"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("LblDateTime01.Caption"), message(14003));
    lines.set(QStringLiteral("DateTime01.Date"),
              QString::number(PluginParameters::wholeDays(yearStart)));
    lines.set(QStringLiteral("PnlTakeLimit"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("LblTakeLimit.Caption"), message(14006));
    lines.set(QStringLiteral("CmBTakeLimit.Text"), QString::number(defaultTakeLimitSeconds));
    lines.set(QStringLiteral("PnlFreeLimit"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("LblFreeLimit.Caption"), message(14007));
    lines.set(QStringLiteral("CmBFreeLimit.Text"), QString::number(defaultFreeLimitMinutes));
    // The output is chosen in the second selection grid: its key column goes to the statement.
    lines.set(QStringLiteral("ChBQuery02.Caption"), message(14008));
    lines.set(QStringLiteral("ChBQuery02.Checked"), QStringLiteral("True"));
    lines.set(QStringLiteral("ChBQuery02"), QStringLiteral("Visible"));
    // The grid lists two constant rows, key 0 for the summary and key 1 for the calls over the
    // limits; the two texts are placed between single quotes as they stand.
    lines.set(QStringLiteral("DbGridQuery02.Sql"),
              QStringLiteral("SELECT 0 AS Vystup, '%1' AS \"Výstup\" UNION ALL SELECT 1, '%2' "
                             "ORDER BY 1")
                  .arg(QString::fromUtf8(summaryText), QString::fromUtf8(overLimitsText)));
    return lines.text();
}

QString sql(const QString& parameterText)
{
    using namespace PluginParameters;
    const NameValueList parameters = NameValueList::parse(parameterText);
    const qint64 from = wholeNumber(parameters, QStringLiteral("DateTime01"), firstDay, lastDay);
    const qint64 to = wholeNumber(parameters, QStringLiteral("DateTime02"), firstDay, lastDay);
    // This is checked before months, which returns an empty list for a reversed period.
    if (to < from)
        throw Error("Datum Do je před datem Od.");
    // Example of the limit: 1 January 2014 to 1 January 2024 touches 121 months and is refused.
    const QList<Month> list = months(dayZero.addDays(from), dayZero.addDays(to));
    if (list.size() > maxMonths)
        throw Error("Období může mít nejvýše 120 měsíců.");
    // The limits go up to one day in seconds and one week in minutes.
    const qint64 takeLimit = wholeNumber(parameters, QStringLiteral("CmBTakeLimit"), 1, 86400);
    const qint64 freeLimit = wholeNumber(parameters, QStringLiteral("CmBFreeLimit"), 1, 10080);
    QString clientJoin;
    if (isTrue(parameters, QStringLiteral("ChBQuery01"))) {
        if (!parameters.contains(QStringLiteral("IdKlient")))
            throw Error("Je zapnut výběr klienta, ale žádný klient není vybrán.");
        const qint64 client =
            wholeNumber(parameters, QStringLiteral("IdKlient"), std::numeric_limits<qint32>::min(),
                        std::numeric_limits<qint32>::max());
        // The inner join drops the calls of other clients' lifts and the calls whose lift has no
        // Mobily row.
        clientJoin = QStringLiteral(" INNER JOIN Mobily ON Volani.IdMobil = Mobily.IdMobil AND "
                                    "Mobily.IdKlient = %1")
                         .arg(client);
    }

    // Each month becomes a constant row of label, first day and end day, joined to the others by
    // UNION ALL.
    QStringList monthRows;
    for (const Month& month : list)
        monthRows
            << QStringLiteral("SELECT '%1', %2, %3").arg(month.label).arg(month.from).arg(month.to);
    // The months are numbers the plug-in computed; the calls of a month are found through the
    // index on CasPrijmu.
    const QString calls =
        QStringLiteral("WITH Months (MonthLabel, MonthStart, MonthEnd) AS (%1), Calls AS (SELECT "
                       "Months.MonthLabel, Volani.IdVolani, Volani.CasPrijmu, Volani.IdMobil, "
                       "Volani.IdUserPrevzal, (Volani.CasPrevzeti - Volani.CasPrijmu) * 86400.0 "
                       "AS Prevzeti, %2 AS Vyslani, %3 AS Vyprosteni FROM Months INNER JOIN "
                       "Volani ON Volani.CasPrijmu >= Months.MonthStart AND Volani.CasPrijmu < "
                       "Months.MonthEnd%4)")
            .arg(monthRows.join(QStringLiteral(" UNION ALL ")),
                 stepSeconds("technician dispatched"), stepSeconds("passengers freed"), clientJoin);
    const QString lateTake = QStringLiteral("(Prevzeti IS NULL OR Prevzeti > %1)").arg(takeLimit);
    // Both limits are compared in seconds, so the minute limit is multiplied: 30 minutes gives
    // Vyprosteni > 1800.
    const QString lateFree = QStringLiteral("Vyprosteni > %1").arg(freeLimit * 60);
    // The over-limits page lists each call that is late in either step. Mobily, Klienti and Users
    // are joined with LEFT JOIN, so a call without a lift, client or user still appears.
    if (callsOverLimits(parameters))
        return calls +
               QStringLiteral(
                   " SELECT Calls.CasPrijmu AS \"%6\", Mobily.Obec AS \"Obec\", "
                   "Mobily.Ulice AS \"Ulice\", Klienti.Firma AS \"Klient\", %1 AS \"Převzetí "
                   "(s)\", %2 AS \"Vyslání (min)\", %3 AS \"Vyproštění (min)\", Users.UserLogin "
                   "AS \"Převzal\" FROM ((Calls LEFT JOIN Mobily ON Calls.IdMobil = "
                   "Mobily.IdMobil) LEFT JOIN Klienti ON Mobily.IdKlient = Klienti.IdKlient) "
                   "LEFT JOIN Users ON Calls.IdUserPrevzal = Users.IdUser WHERE %4 OR %5 ORDER "
                   "BY Calls.CasPrijmu, Calls.IdVolani")
                   .arg(seconds(QStringLiteral("Prevzeti")), minutes(QStringLiteral("Vyslani")),
                        minutes(QStringLiteral("Vyprosteni")), lateTake, lateFree,
                        QString::fromUtf8(arrivalColumn));
    // Months LEFT JOIN everything else keeps a month without calls as a row with 0 calls and null
    // times and shares. NULLIF turns a zero count into a null share instead of a division by zero.
    // The late-freeing share is taken over the calls that have a freeing time (Freed), the
    // late-taking share over all calls. QString::arg fills at most nine arguments at once, so the
    // first arg fills %1 to %9 and the second fills the lowest remaining placeholders, %10 and
    // %11.
    return calls + QStringLiteral(", ") +
           ranked(QStringLiteral("Taking"), QStringLiteral("Prevzeti")) + QStringLiteral(", ") +
           ranked(QStringLiteral("Dispatch"), QStringLiteral("Vyslani")) + QStringLiteral(", ") +
           ranked(QStringLiteral("Freeing"), QStringLiteral("Vyprosteni")) +
           QStringLiteral(
               ", Counts AS (SELECT MonthLabel, COUNT(*) AS Total, SUM(CASE WHEN %1 THEN 1 ELSE "
               "0 END) AS LateTake, COUNT(Vyprosteni) AS Freed, SUM(CASE WHEN %2 THEN 1 ELSE 0 "
               "END) AS LateFree FROM Calls GROUP BY MonthLabel) SELECT Months.MonthLabel AS "
               "\"Měsíc\", COALESCE(Counts.Total, 0) AS \"Volání\", %3 AS \"Převzetí medián "
               "(s)\", %4 AS \"Převzetí 90 % (s)\", %5 AS \"Převzetí max (s)\", %6 AS \"Vyslání "
               "medián (min)\", %7 AS \"Vyslání 90 % (min)\", %8 AS \"Vyslání max (min)\", %9 AS "
               "\"Vyproštění medián (min)\", %10 AS \"Vyproštění 90 % (min)\", %11 AS "
               "\"Vyproštění max (min)\", ROUND(CAST(100.0 * Counts.LateTake / "
               "NULLIF(Counts.Total, "
               "0) AS NUMERIC), 1) AS \"Převzato později (%)\", ROUND(CAST(100.0 * "
               "Counts.LateFree / NULLIF(Counts.Freed, 0) AS NUMERIC), 1) AS \"Vyproštěno "
               "později (%)\" FROM (((Months LEFT JOIN Counts ON Months.MonthLabel = "
               "Counts.MonthLabel) LEFT JOIN Taking ON Months.MonthLabel = Taking.MonthLabel) "
               "LEFT JOIN Dispatch ON Months.MonthLabel = Dispatch.MonthLabel) LEFT JOIN Freeing "
               "ON Months.MonthLabel = Freeing.MonthLabel ORDER BY Months.MonthLabel")
               .arg(lateTake, lateFree, seconds(QStringLiteral("Taking.Med")),
                    seconds(QStringLiteral("Taking.P90")), seconds(QStringLiteral("Taking.Mx")),
                    minutes(QStringLiteral("Dispatch.Med")),
                    minutes(QStringLiteral("Dispatch.P90")), minutes(QStringLiteral("Dispatch.Mx")),
                    minutes(QStringLiteral("Freeing.Med")))
               .arg(minutes(QStringLiteral("Freeing.P90")), minutes(QStringLiteral("Freeing.Mx")));
}

QString dateColumns(const QString& parameterText)
{
    // Only the over-limits page has a date column; the summary gives an empty text.
    return callsOverLimits(NameValueList::parse(parameterText)) ? QString::fromUtf8(arrivalColumn)
                                                                : QString();
}

} // namespace ResponseTimesReport
