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
    // One row per lift (its key, not its address texts, makes the row: two lifts with the same
    // address stay two rows). Each lift's latest service call is one probe of the index
    // Services_IdMobilCasPrijmu instead of a grouping of the whole call history; MATERIALIZED
    // keeps the engine from repeating that probe for the condition and the order. The lifts
    // are named as columns of Lifts so that a grid sorted by a column orders by that name.
    // NULLS FIRST: SQLite puts nulls first anyway, PostgreSQL would put them last.
    return QStringLiteral(
               "WITH Lifts (CasPrijmu, MobilCislo, Ulice, Obec, TelefonniCislo, Pobocka, "
               "TypVytahu, TypKomunikatoru, VyrobniCislo) AS MATERIALIZED (SELECT (SELECT "
               "Max(Services.CasPrijmu) FROM Services WHERE Services.IdMobil = Mobily.IdMobil), "
               "Mobily.MobilCislo, Mobily.Ulice, Mobily.Obec, Mobily.TelefonniCislo, "
               "Mobily.Pobocka, Mobily.TypVytahu, Mobily.TypKomunikatoru, Mobily.VyrobniCislo "
               "FROM Mobily WHERE (Mobily.Ukonceno IS NULL OR Mobily.Ukonceno >  Now() )) "
               "SELECT CasPrijmu, MobilCislo, Ulice, Obec, TelefonniCislo, Pobocka, TypVytahu, "
               "TypKomunikatoru, VyrobniCislo FROM Lifts WHERE CasPrijmu IS NULL OR CasPrijmu < ") +
           formatDayNumber(threshold) + QStringLiteral(" ORDER BY CasPrijmu NULLS FIRST");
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
