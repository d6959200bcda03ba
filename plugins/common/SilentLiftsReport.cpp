#include "SilentLiftsReport.h"

#include "NameValueList.h"
#include "PluginParameters.h"

#include <QFile>

namespace SilentLiftsReport {

QString visibleControls()
{
    return QStringLiteral("PnlHours=Visible\r\nLblHours.Caption=$#Msg$11203\r\nCmBHours.Text=72\r\n");
}

QString formatDayNumber(double dayNumber)
{
    // QString::number never uses the regional settings.
    return QString::number(dayNumber, 'g', 15);
}

QString sql(const QString& parameterText, const QDateTime& now)
{
    const NameValueList parameters = NameValueList::parse(parameterText);
    const qint64 hours =
        PluginParameters::wholeNumber(parameters, QStringLiteral("CmBHours"), 1, 8760);
    const double threshold = PluginParameters::dayNumber(now) - double(hours) / 24.0;
    // Grouped by the lift's key as well: two lifts with the same address texts stay two rows.
    // NULLS FIRST: SQLite puts nulls first anyway, PostgreSQL would put them last.
    return QStringLiteral(
               "SELECT  Max(Services.CasPrijmu)  AS CasPrijmu, Mobily.MobilCislo, Mobily.Ulice, "
               "Mobily.Obec, Mobily.TelefonniCislo, Mobily.Pobocka, Mobily.TypVytahu, "
               "Mobily.TypKomunikatoru, Mobily.VyrobniCislo FROM Services RIGHT JOIN Mobily ON "
               "Services.IdMobil = Mobily.IdMobil WHERE (Mobily.Ukonceno IS NULL OR "
               "Mobily.Ukonceno >  Now() ) GROUP BY Mobily.IdMobil, Mobily.MobilCislo, "
               "Mobily.Ulice, Mobily.Obec, Mobily.TelefonniCislo, Mobily.Pobocka, "
               "Mobily.TypVytahu, Mobily.TypKomunikatoru, Mobily.VyrobniCislo HAVING  "
               "Max(Services.CasPrijmu) IS NULL OR  Max(Services.CasPrijmu) < ") +
           formatDayNumber(threshold) +
           QStringLiteral(" ORDER BY  Max(Services.CasPrijmu) NULLS FIRST");
}

bool writeTrace(const QString& path, const QString& parameterText, const QString& statement)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString text;
    for (const QString& line : NameValueList::splitLines(parameterText))
        text += line + QStringLiteral("\r\n");
    text += statement;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

} // namespace SilentLiftsReport
