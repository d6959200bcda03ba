#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What a lift needs to be matched to calls (by its serial number or its telephone number) and
// to be dealt with (its client), checked before the lift is saved.
namespace LiftIdentity {

// The numbers of the messages naming what is missing: serial and telephone number (1144,
// 1145) when the lift has neither, the client (1146) when it has none. Empty when nothing is.
QList<int> MissingItems(const QVariant& serial, const QVariant& telephone, const QVariant& client);

// Another lift under supervision at dayNumber with the same serial number, compared without
// regard to case as identification compares it: its town and street ("Brno, Lipová 12").
// Empty when there is none or the serial number is empty. ownKey: the lift being saved (0 new).
QString OtherLiftWithSerial(const QSqlDatabase& db, const QString& serial, qint64 ownKey,
                            double dayNumber);

} // namespace LiftIdentity
