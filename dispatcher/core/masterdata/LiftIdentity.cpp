/*
 * Checks a lift's identity before it is saved: which identifying fields are blank, and whether
 * another lift still under supervision in the Mobily table has the same serial number.
 */
#include "LiftIdentity.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace LiftIdentity {

namespace {
bool Empty(const QVariant& value)
{
    // A value of spaces counts as empty, just like a null.
    return value.isNull() || value.toString().trimmed().isEmpty();
}
} // namespace

QList<int> MissingItems(const QVariant& serial, const QVariant& telephone, const QVariant& client)
{
    QList<int> missing;
    if (Empty(serial) && Empty(telephone))
        missing << 1144 << 1145;
    // A client that converts to 0, including text that is not a number, counts as no client.
    if (Empty(client) || client.toLongLong() == 0)
        missing << 1146;
    return missing;
}

QString OtherLiftWithSerial(const QSqlDatabase& db, const QString& serial, qint64 ownKey,
                            double dayNumber)
{
    if (serial.trimmed().isEmpty())
        return {};
    QSqlQuery query(db);
    // A lift is under supervision when Ukonceno is null or later than dayNumber. When several
    // match, ORDER BY IdMobil reports the one with the lowest key.
    query.prepare(QStringLiteral(
        "SELECT Obec, Ulice FROM Mobily WHERE UPPER(VyrobniCislo) = UPPER(?) AND IdMobil <> ? "
        "AND (Ukonceno IS NULL OR Ukonceno > ?) ORDER BY IdMobil"));
    query.addBindValue(serial);
    query.addBindValue(ownKey);
    query.addBindValue(dayNumber);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    if (!query.next())
        return {};
    QStringList parts;
    for (int field = 0; field < 2; ++field) {
        const QString text = query.value(field).toString().trimmed();
        if (!text.isEmpty())
            parts << text;
    }
    // When town and street are both blank, the serial number itself names the other lift.
    return parts.isEmpty() ? serial : parts.join(QStringLiteral(", "));
}

} // namespace LiftIdentity
