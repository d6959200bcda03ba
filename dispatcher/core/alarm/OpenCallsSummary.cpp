/*
 * Counts the open emergency calls that alert on this computer, reads the newest of them and
 * formats both for display. openHere builds the shared FROM/WHERE fragment, and Run prepares and
 * binds it. Read issues a count and then, only when calls exist, a one-row query for the newest.
 * Place and DayNumber's formatting turn the stored fields into text. Both queries use the same
 * fragment, so the count and the newest call are chosen by the same condition.
 */
#include "OpenCallsSummary.h"

#include "DayNumber.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// Open calls of lines that name this computer or none, or (with live computers) a computer
// that is not running; a call without a line counts here, as the calls list colours it.
QString openHere(qsizetype liveComputers)
{
    // The condition is left open here, so that the optional NOT IN clause goes inside it; the
    // closing parenthesis is added at the end.
    QString statement = QStringLiteral(
        " FROM (Volani LEFT JOIN Mobily ON Volani.IdMobil = Mobily.IdMobil) LEFT JOIN Modemy ON "
        "Volani.IdModem = Modemy.IdModem WHERE Volani.CasVyrizeni IS NULL AND (Modemy.DstComputer "
        "IS NULL OR TRIM(Modemy.DstComputer) = '' OR UPPER(TRIM(Modemy.DstComputer)) = UPPER(?)");
    // With no live computers the NOT IN part is left out entirely rather than written as an empty
    // list; with two it reads NOT IN (UPPER(?),UPPER(?)).
    if (liveComputers > 0) {
        QStringList marks;
        for (qsizetype i = 0; i < liveComputers; ++i)
            marks << QStringLiteral("UPPER(?)");
        statement +=
            QStringLiteral(" OR UPPER(TRIM(Modemy.DstComputer)) NOT IN (%1)").arg(marks.join(u','));
    }
    return statement + u')';
}

QSqlQuery Run(const QSqlDatabase& db, const QString& statement, const QString& localComputer,
              const QStringList& liveComputers)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
    // The binding order must match the fragment's placeholders: the local computer first, then
    // each live computer in list order, trimmed as the column is.
    query.addBindValue(localComputer);
    for (const QString& computer : liveComputers)
        query.addBindValue(computer.trimmed());
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

} // namespace

OpenCallsSummary OpenCallsSummary::Read(const QSqlDatabase& db, const QString& localComputer,
                                        const QStringList& liveComputers)
{
    OpenCallsSummary summary;
    const QString openHereNow = openHere(liveComputers.size());
    QSqlQuery count =
        Run(db, QStringLiteral("SELECT COUNT(*)") + openHereNow, localComputer, liveComputers);
    if (count.next())
        summary.count = count.value(0).toInt();
    // With no open call the second query is skipped, and the newest fields keep their zero and
    // empty defaults.
    if (summary.count == 0)
        return summary;
    // The newest call is chosen by receipt time, and calls received at the same moment are told
    // apart by the higher key.
    QSqlQuery newest =
        Run(db,
            QStringLiteral("SELECT Volani.IdVolani, Volani.CasPrijmu, Mobily.Ulice, Mobily.Obec, "
                           "Modemy.ModemName, Volani.PrijatyKod") +
                openHereNow +
                QStringLiteral(" ORDER BY Volani.CasPrijmu DESC, Volani.IdVolani DESC LIMIT 1"),
            localComputer, liveComputers);
    if (newest.next()) {
        summary.newestKey = newest.value(0).toLongLong();
        summary.newestTime = newest.value(1).toDouble();
        summary.ulice = newest.value(2).toString();
        summary.obec = newest.value(3).toString();
        summary.modemName = newest.value(4).toString();
        summary.prijatyKod = newest.value(5).toString();
    }
    return summary;
}

namespace {

// Where the call came from: the lift's address (or what was received, for a caller no lift
// matched) and the line.
QString Place(const QString& ulice, const QString& obec, const QString& prijatyKod,
              const QString& modemName)
{
    QStringList parts;
    for (const QString& part : {ulice.trimmed(), obec.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    // The received identification stands in only when street and town are both empty: ulice "",
    // obec "", prijatyKod "CLIP: 123" and line "A" give "CLIP: 123, linka A".
    if (parts.isEmpty() && !prijatyKod.simplified().isEmpty())
        parts << prijatyKod.simplified();
    if (!modemName.trimmed().isEmpty())
        parts << QStringLiteral("linka ") + modemName.trimmed();
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString OpenCallsSummary::newestText() const
{
    return count == 0 ? QString() : Describe(newestTime, ulice, obec, prijatyKod, modemName);
}

QString OpenCallsSummary::Describe(double casPrijmu, const QString& ulice, const QString& obec,
                                   const QString& prijatyKod, const QString& modemName)
{
    const QString place = Place(ulice, obec, prijatyKod, modemName);
    const QString time = DayNumber::formatDateTime(casPrijmu);
    // Without any place the text is the time alone, with no trailing separator.
    return place.isEmpty() ? time : time + QStringLiteral(", ") + place;
}

QString OpenCallsSummary::text() const
{
    const QString first = QStringLiteral("Otevřená tísňová volání: %1").arg(count);
    // With zero calls the text is the count line alone, with no "Poslední" line.
    if (count == 0)
        return first;
    // One part a line, so that a long address never needs wrapping: time, address, line.
    QStringList lines{first, QStringLiteral("Poslední: ") + DayNumber::formatDateTime(newestTime)};
    const QString place = Place(ulice, obec, prijatyKod, modemName);
    if (!place.isEmpty())
        lines << place;
    return lines.join(QLatin1Char('\n'));
}
