/*
 * Decides which lift (Mobily row) a received call comes from, then writes one Volani, Services or
 * Errors row and asks the data module to refresh that table. identify runs findByCaller on the
 * caller's last nine characters and findBySerial on the trimmed serial. findBySerial may store
 * that tail as the lift's missing telephone number. Both registration methods hold CallLock over
 * the whole look-up and insert. Database failures come out as std::runtime_error from execOrThrow.
 */
#include "CallRegistration.h"

#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// Only the last nine characters are compared, so numbers that differ only before them match the
// same lift.
constexpr int tailLength = 9;

void execOrThrow(QSqlQuery& query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

QString likeSuffixPattern(QString tail)
{
    // A received number is data, never a pattern: its own wildcards are escaped.
    tail.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // Backslashes are escaped first; otherwise the backslashes added here for % and _ would be
    // doubled again. Example: "12_4" becomes "%12\_4", which matches only numbers ending in a
    // literal "12_4".
    tail.replace(QLatin1Char('%'), QLatin1String("\\%"));
    tail.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + tail;
}

} // namespace

CallRegistration::CallRegistration(TDmMain& dataModule) : dm_(dataModule) {}

QString CallRegistration::callerTail(const QString& caller)
{
    // Cut first, then trimmed: "+420 123456789 " gives "23456789 " and then "23456789". That is
    // eight characters, so findByCaller takes its LIKE-only path.
    return caller.right(tailLength).trimmed();
}

QString CallRegistration::tableOfCallType(int callType)
{
    switch (callType) {
    case 0:
        return QStringLiteral("Volani");
    case 1:
        return QStringLiteral("Services");
    case 2:
        return QStringLiteral("Errors");
    // Types other than 0 to 2 give an empty name, which RegisterCall takes as writing nothing.
    default:
        return {};
    }
}

QString CallRegistration::BuildCodeText(const QString& caller, const QString& serial)
{
    const QString usedSerial =
        serial.compare(QLatin1String("=NA"), Qt::CaseInsensitive) == 0 ? QString() : serial;
    QStringList parts;
    if (!caller.isEmpty())
        parts << QStringLiteral("CLIP: ") + caller;
    if (!usedSerial.isEmpty())
        parts << QStringLiteral("SNo: ") + usedSerial;
    // Example: caller "123456789" with serial "=NA" gives "CLIP: 123456789". With both empty the
    // result is a null string, which RegisterCall binds as NULL.
    return parts.isEmpty() ? QString() : parts.join(QLatin1String(", "));
}

int CallRegistration::findByCaller(const QString& tail)
{
    const QSqlDatabase db = dm_.ADOConnMain();
    // The dialect picks the suffix expression: right() for PostgreSQL, otherwise substr with a
    // negative start and a NOCASE collation.
    const bool postgres = DatabaseConnection::dialect(db) == DatabaseConnection::Dialect::PostgreSQL;
    QSqlQuery query(db);
    // A full nine-character tail goes through the tail index; the LIKE condition stays so the
    // matches are exactly those of the suffix rule. Shorter tails are rare and use LIKE alone.
    QString statement = QStringLiteral("SELECT IdMobil FROM Mobily WHERE ");
    if (tail.size() == tailLength)
        statement += postgres ? QStringLiteral("right(TelefonniCislo, 9) = ? AND ")
                              : QStringLiteral("substr(TelefonniCislo, -9) = ? COLLATE NOCASE AND ");
    // Only lifts not ended are candidates: Ukonceno empty or later than now.
    statement += QStringLiteral(
        "TelefonniCislo LIKE ? ESCAPE '\\' AND (Ukonceno IS NULL OR Ukonceno >  Now() )");
    query.prepare(statement);
    // Values are bound in placeholder order: the equality tail only when its condition was added,
    // then the LIKE pattern.
    if (tail.size() == tailLength)
        query.addBindValue(tail);
    query.addBindValue(likeSuffixPattern(tail));
    execOrThrow(query);
    // The first returned match is taken; -1 means no lift.
    return query.next() ? query.value(0).toInt() : -1;
}

int CallRegistration::findBySerial(const QString& serial, const QString& tail)
{
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(QStringLiteral("SELECT IdMobil, TelefonniCislo FROM Mobily WHERE VyrobniCislo = "
                                 "? AND (Ukonceno IS NULL OR Ukonceno >  Now() )"));
    query.addBindValue(serial);
    execOrThrow(query);
    if (!query.next())
        return -1;
    const int idMobil = query.value(0).toInt();
    // Both values are read before finish() releases the result set.
    const bool phoneMissing = query.value(1).isNull();
    query.finish();
    // A lift found by its serial learns its telephone number from the call.
    if (phoneMissing && !tail.isEmpty())
        dm_.ExecuteSql(QStringLiteral("UPDATE Mobily SET TelefonniCislo = ? WHERE IdMobil = ?"),
                       {tail, idMobil});
    return idMobil;
}

LiftIdentification CallRegistration::identify(const QString& callerNumber,
                                              const QString& serialNumber)
{
    const QString caller = callerTail(callerNumber);
    const QString serial = serialNumber.trimmed();
    const int byCaller = caller.isEmpty() ? -1 : findByCaller(caller);
    const int bySerial = serial.isEmpty() ? -1 : findBySerial(serial, caller);

    LiftIdentification result;
    // Equality covers both the same lift found twice and nothing found at all (-1 == -1); the text
    // then shows both received values.
    if (byCaller == bySerial) {
        result.idMobil = byCaller;
        result.text = BuildCodeText(caller, serial);
    } else if (byCaller > 0 && bySerial > 0) {
        result.conflictText = GetMsg(1029) + caller + QStringLiteral(" / ") + serial + GetMsg(1030);
        result.idMobil = byCaller;
        result.text = BuildCodeText(caller, {});
    } else {
        // One look-up failed: the text names only the value that found nothing. Example: byCaller
        // 12 and bySerial -1 give the serial's text and idMobil max(12, -1) = 12.
        result.text = byCaller > 0 ? BuildCodeText({}, serial) : BuildCodeText(caller, {});
        result.idMobil = std::max(byCaller, bySerial);
    }
    return result;
}

RegisteredRecord CallRegistration::RegisterCall(const QString& caller, const QString& serial,
                                                int idModem, int callType,
                                                const QString& smsText, double smsTime)
{
    // QRecursiveMutex lets a thread that already holds CallLock lock it again.
    QMutexLocker locker(&CallLock);
    const LiftIdentification lift = identify(caller, serial);
    // The conflict line is posted before the call type is checked, so it goes out even when
    // nothing is written.
    if (!lift.conflictText.isEmpty())
        PostStringPacket(lift.conflictText);

    RegisteredRecord record;
    record.table = tableOfCallType(callType);
    // An unknown type returns here, after identify, which may already have stored a lift's
    // telephone number.
    if (record.table.isEmpty())
        return record;
    record.idMobil = lift.idMobil;
    record.text = lift.text;

    // A null text is bound as a typed null QString, so the column receives NULL.
    const QVariant text = lift.text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(lift.text);
    const double now = DayNumber::now();
    QSqlQuery query(dm_.ADOConnMain());
    switch (callType) {
    case 0:
        query.prepare(QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, PrijatyKod) "
                                     "VALUES (?, ?, ?, ?) RETURNING IdVolani"));
        query.addBindValue(idModem);
        query.addBindValue(lift.idMobil);
        query.addBindValue(now);
        query.addBindValue(text);
        break;
    case 1:
        query.prepare(QStringLiteral("INSERT INTO Services (IdModem, IdMobil, CasPrijmu, Poznamka) "
                                     "VALUES (?, ?, ?, ?) RETURNING Id"));
        query.addBindValue(idModem);
        query.addBindValue(lift.idMobil);
        query.addBindValue(now);
        query.addBindValue(text);
        break;
    default:
        query.prepare(QStringLiteral("INSERT INTO Errors (IdModem, IdMobil, CasPrijmu, Poznamka, "
                                     "SmsText, CasSMS) VALUES (?, ?, ?, ?, ?, ?) RETURNING Id"));
        query.addBindValue(idModem);
        query.addBindValue(lift.idMobil);
        query.addBindValue(now);
        query.addBindValue(text);
        query.addBindValue(smsText);
        // An smsTime of 0 or less is stored as NULL.
        query.addBindValue(smsTime > 0 ? QVariant(smsTime) : QVariant(QMetaType(QMetaType::Double)));
        break;
    }
    execOrThrow(query);
    // The key comes from the RETURNING row; without one it stays 0.
    if (query.next())
        record.key = query.value(0).toLongLong();
    query.finish();

    // Each written row is announced with its table and key.
    dm_.SendRefreshRequest(QString(), record.table, true, record.key);
    return record;
}

RegisteredRecord CallRegistration::RegisterRingingCall(const QString& number, int idModem)
{
    QMutexLocker locker(&CallLock);
    RegisteredRecord record;
    QSqlQuery lookup(dm_.ADOConnMain());
    // Exact equality on the whole number, unlike identify's nine-character suffix. No match
    // returns a record with an empty table and idMobil -1.
    lookup.prepare(QStringLiteral("SELECT IdMobil FROM Mobily WHERE TelefonniCislo = ? AND "
                                  "(Ukonceno IS NULL OR Ukonceno >  Now() )"));
    lookup.addBindValue(number);
    execOrThrow(lookup);
    if (!lookup.next())
        return record;
    record.idMobil = lookup.value(0).toInt();
    lookup.finish();

    QSqlQuery insert(dm_.ADOConnMain());
    // No received-code column is written: a ringing call carries no text.
    insert.prepare(QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu) VALUES (?, ?, ?) "
                                  "RETURNING IdVolani"));
    insert.addBindValue(idModem);
    insert.addBindValue(record.idMobil);
    insert.addBindValue(DayNumber::now());
    execOrThrow(insert);
    if (insert.next())
        record.key = insert.value(0).toLongLong();
    insert.finish();
    record.table = QStringLiteral("Volani");
    dm_.SendRefreshRequest(QString(), record.table, true, record.key);
    return record;
}
