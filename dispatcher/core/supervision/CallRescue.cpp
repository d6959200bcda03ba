/*
 * Reads and changes who holds an emergency call in Volani, and records the steps of its rescue.
 * Each change runs as a closure handed to CallActions::Record, and a refusal thrown inside that
 * closure passes out through Record to the caller. Take reads the stored holder with TakerOf to
 * choose between a first taking and a take-over. Its UPDATE then repeats that reading in the WHERE
 * clause, so a change made by another workstation in between touches no row and is refused.
 * TechnicianDetail, ClientContact and TechnicianSmsText only build text for the technician.
 */
#include "CallRescue.h"

#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace CallRescue {
namespace {

const QString Volani = QStringLiteral("Volani");

// Throws std::runtime_error carrying the text GetMsg gives for the number; [[noreturn]] lets
// callers go on as if the check passed.
[[noreturn]] void refuse(int message)
{
    throw std::runtime_error(GetMsg(message).toStdString());
}

} // namespace

// The LEFT JOIN keeps the call's row when nobody has taken it or the taker has no Users row. The
// login is then empty, and idUser reads 0 from the null column, so taken() is false for an untaken
// call.
Taker TakerOf(TDmMain& dm, qint64 idVolani)
{
    QSqlQuery query(dm.ADOConnMain());
    query.prepare(QStringLiteral(
        "SELECT Volani.CasVyrizeni, Volani.IdUserPrevzal, Users.UserLogin, Volani.PrevzatoZ, "
        "Volani.CasPrevzeti FROM Volani LEFT JOIN Users ON Volani.IdUserPrevzal = Users.IdUser "
        "WHERE Volani.IdVolani = ?"));
    query.addBindValue(idVolani);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    Taker taker;
    // No such call: the default Taker, with exists false.
    if (!query.next())
        return taker;
    taker.exists = true;
    taker.resolved = !query.value(0).isNull();
    taker.idUser = query.value(1).toInt();
    taker.login = query.value(2).toString();
    taker.computer = query.value(3).toString();
    taker.time = query.value(4).toDouble();
    return taker;
}

// The order of checks matters. The "already yours" test comes before the expectedTaker test, so
// user 7 retaking his own call with a stale expectedTaker of 0 gets AlreadyYours, not a refusal.
// With expectedTaker 0 but the call held by user 9, the last check refuses.
TakeResult Take(TDmMain& dm, qint64 idVolani, int expectedTaker)
{
    // A call is taken by somebody: never by a window nobody is logged in at.
    if (LiftGlobal::CurrentUserId <= 0)
        refuse(1044);
    const int user = LiftGlobal::CurrentUserId;
    const Taker now = TakerOf(dm, idVolani);
    if (!now.exists || now.resolved)
        refuse(1221);
    if (now.taken() && now.idUser == user)
        return TakeResult::AlreadyYours;
    if (now.idUser != expectedTaker)
        refuse(1222);
    const QString computer = DatabaseSchema::fitColumn(Volani, QStringLiteral("PrevzatoZ"),
                                                       LiftGlobal::LocalComputerName);
    // Only a first taking sets CasPrevzeti. A take-over also requires IdUserPrevzal =
    // expectedTaker in its WHERE clause.
    const bool first = !now.taken();
    CallActions::Record(
        dm, Volani, idVolani, first ? CallActions::Action::Taken : CallActions::Action::TakenOver,
        [&] {
            // Guarded by what the operator saw: a taking by somebody else in between, on
            // another workstation, changes nothing here.
            const int changed =
                first ? dm.ExecuteSql(
                            QStringLiteral("UPDATE Volani SET CasPrevzeti = ?, IdUserPrevzal = ?, "
                                           "PrevzatoZ = ? WHERE IdVolani = ? AND CasVyrizeni IS "
                                           "NULL AND IdUserPrevzal IS NULL"),
                            {DayNumber::now(), user, computer, idVolani})
                      : dm.ExecuteSql(QStringLiteral("UPDATE Volani SET IdUserPrevzal = ?, "
                                                     "PrevzatoZ = ? WHERE IdVolani = ? AND "
                                                     "CasVyrizeni IS NULL AND IdUserPrevzal = ?"),
                                      {user, computer, idVolani, expectedTaker});
            // Zero rows means the call was resolved or taken by someone else after TakerOf read
            // it.
            if (changed != 1)
                refuse(1222);
        });
    return first ? TakeResult::Taken : TakeResult::TakenOver;
}

bool Release(TDmMain& dm, qint64 idVolani, int taker, const QString& computer, int idUser,
             const QString& reason)
{
    // The login only names the taker in the detail. Without one, the number stands in: taker 7 on
    // PC2 gives "7, PC2: reason".
    const QString login =
        dm.SelectValue(QStringLiteral("SELECT UserLogin FROM Users WHERE IdUser = ?"), {taker})
            .toString();
    bool released = false;
    try {
        CallActions::Record(
            dm, Volani, idVolani, CallActions::Action::Released,
            [&] {
                // The WHERE clause guards by taker and by computer; the computer is compared
                // case-insensitively.
                released =
                    dm.ExecuteSql(
                        QStringLiteral("UPDATE Volani SET CasPrevzeti = NULL, IdUserPrevzal = "
                                       "NULL, PrevzatoZ = NULL WHERE IdVolani = ? AND CasVyrizeni "
                                       "IS NULL AND IdUserPrevzal = ? AND UPPER(PrevzatoZ) = "
                                       "UPPER(?)"),
                        {idVolani, taker, computer}) == 1;
                // Somebody else changed it first: no row either.
                if (!released)
                    throw std::logic_error("not held");
            },
            {{},
             QStringLiteral("%1, %2: %3")
                 .arg(login.isEmpty() ? QString::number(taker) : login, computer, reason),
             idUser});
    } catch (const std::logic_error&) {
        return false;
    }
    return true;
}

QList<qint64> HeldBy(TDmMain& dm, int idUser, const QString& computer)
{
    QSqlQuery query(dm.ADOConnMain());
    // UPPER on both sides matches the computer name regardless of case, as Release does.
    query.prepare(QStringLiteral("SELECT IdVolani FROM Volani WHERE CasVyrizeni IS NULL AND "
                                 "IdUserPrevzal = ? AND UPPER(PrevzatoZ) = UPPER(?) ORDER BY "
                                 "IdVolani"));
    query.addBindValue(idUser);
    query.addBindValue(computer);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<qint64> keys;
    while (query.next())
        keys << query.value(0).toLongLong();
    return keys;
}

void RecordStep(TDmMain& dm, qint64 idVolani, CallActions::Action step, double stepTime,
                const QString& detail)
{
    if (LiftGlobal::CurrentUserId <= 0)
        refuse(1044);
    CallActions::Record(
        dm, Volani, idVolani, step,
        [&] {
            // Only AlarmEnded changes the call, and only while it is open, so a second end of
            // alarm affects 0 rows and is refused. For the other steps, the row count of the call
            // serves as the change count, so a missing call gives 0 and is refused.
            const int changed =
                step == CallActions::Action::AlarmEnded
                    ? dm.ExecuteSql(
                          // A resolved call keeps its resolution time: reports count it.
                          QStringLiteral("UPDATE Volani SET CasVyrizeni = ? WHERE IdVolani = ? "
                                         "AND CasVyrizeni IS NULL"),
                          {stepTime, idVolani})
                    : dm.SelectValue(
                            QStringLiteral("SELECT COUNT(*) FROM Volani WHERE IdVolani = ?"),
                            {idVolani})
                          .toInt();
            if (changed != 1)
                refuse(1221);
        },
        {stepTime, detail, std::nullopt});
}

QString TechnicianDetail(const QString& name, const QString& telephone)
{
    // Both parts are trimmed: " A " and "1 " give "A, 1". An empty name still leaves the ", " in
    // front.
    return name.trimmed() + QStringLiteral(", ") + telephone.trimmed();
}

Contact ClientContact(TDmMain& dm, qint64 idVolani)
{
    QSqlQuery query(dm.ADOConnMain());
    // With INNER JOINs, a call without a lift, or a lift without a client, yields no row and an
    // empty Contact.
    query.prepare(QStringLiteral(
        "SELECT Klienti.Firma, Klienti.Telefon FROM (Volani INNER JOIN Mobily ON Volani.IdMobil "
        "= Mobily.IdMobil) INNER JOIN Klienti ON Mobily.IdKlient = Klienti.IdKlient WHERE "
        "Volani.IdVolani = ?"));
    query.addBindValue(idVolani);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    if (!query.next())
        return {};
    return {query.value(0).toString().trimmed(), query.value(1).toString().trimmed()};
}

QString TechnicianSmsText(double casPrijmu, const QString& ulice, const QString& obec,
                          const QString& firma)
{
    // The first part, the call's time, is always present. Street, town and the client part follow
    // only when non-empty after trimming. An empty street with town "X" and no client gives
    // "<prefix> <time>, X".
    QStringList parts{GetMsg(1218) + u' ' + DayNumber::formatDateTime(casPrijmu)};
    for (const QString& part : {ulice.trimmed(), obec.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    if (!firma.trimmed().isEmpty())
        parts << GetMsg(1146) + u' ' + firma.trimmed();
    return parts.join(QStringLiteral(", "));
}

} // namespace CallRescue
