/*
 * Builds the parameter page and the statement for one period report, taking the table, the select
 * text and the caption numbers from the PeriodReport values. visibleControls writes name=value
 * lines that open the page on the last month with the lift filter off. sql parses the text the
 * viewer sends back from that page and checks each value as a number before appending it to
 * selectPart, so only numbers reach the statement.
 */
#include "PeriodReport.h"

#include "NameValueList.h"
#include "PluginParameters.h"

#include <limits>

namespace {
// Day numbers 1 (31 December 1899) to 31 December 9999.
constexpr qint64 firstDay = 1;
constexpr qint64 lastDay = 2958465;
} // namespace

QString PeriodReport::visibleControls(const QDateTime& now) const
{
    // Captions are message references that the viewer turns into text: number 7 gives "$#Msg$7".
    const auto message = [](int number) { return QStringLiteral("$#Msg$%1").arg(number); };
    // QDate::addMonths keeps the day of the month, clamped to the end of a shorter month.
    const qint64 today = PluginParameters::wholeDays(now.date());
    const qint64 monthBack = PluginParameters::wholeDays(now.date().addMonths(-1));
    NameValueList lines;
    lines.set(QStringLiteral("ChBQuery01.Caption"), message(liftCaption));
    lines.set(QStringLiteral("ChBQuery01.Checked"), QStringLiteral("False"));
    lines.set(QStringLiteral("ChBQuery01"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("PnlDateTime02"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("LblDateTime02.Caption"), message(toCaption));
    lines.set(QStringLiteral("DateTime02.Date"), QString::number(today));
    lines.set(QStringLiteral("PnlDateTime01"), QStringLiteral("Visible"));
    lines.set(QStringLiteral("LblDateTime01.Caption"), message(fromCaption));
    lines.set(QStringLiteral("DateTime01.Date"), QString::number(monthBack));
    lines.set(QStringLiteral("DbGridQuery01.Sql"),
              QStringLiteral("SELECT IdMobil, Obec, Ulice, VyrobniCislo, TypKomunikatoru, "
                             "TypVytahu FROM Mobily ORDER BY Obec"));
    return lines.text();
}

QString PeriodReport::sql(const QString& parameterText) const
{
    using namespace PluginParameters;
    const NameValueList parameters = NameValueList::parse(parameterText);
    QString liftCondition;
    if (isTrue(parameters, QStringLiteral("ChBQuery01"))) {
        if (!parameters.contains(QStringLiteral("IdMobil")))
            throw Error("Je zapnut výběr výtahu, ale žádný výtah není vybrán.");
        // The key is limited to the 32-bit range, so a key such as 5000000000 is refused.
        const qint64 lift = wholeNumber(parameters, QStringLiteral("IdMobil"),
                                        std::numeric_limits<qint32>::min(),
                                        std::numeric_limits<qint32>::max());
        liftCondition = QStringLiteral("%1.IdMobil = %2 AND ").arg(table).arg(lift);
    }
    const qint64 from = wholeNumber(parameters, QStringLiteral("DateTime01"), firstDay, lastDay);
    const qint64 to = wholeNumber(parameters, QStringLiteral("DateTime02"), firstDay, lastDay);
    // to + 1 makes the second date inclusive: DateTime02 = 45000 gives CasPrijmu < 45001, which
    // keeps every moment of day 45000 and stops at the start of day 45001.
    return selectPart + liftCondition +
           QStringLiteral("%1.CasPrijmu >= %2 AND %1.CasPrijmu < %3 ORDER BY %1.CasPrijmu")
               .arg(table)
               .arg(from)
               .arg(to + 1);
}
