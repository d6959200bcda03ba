/*
 * Check finds the silent lifts with one query, records lifts with no start of silence as first
 * seen, and compares the result with the previous check. alarmed_ remembers the silentSince each
 * lift already alarmed for, so newlySilent fires once per silence. lifts_ backs lifts(),
 * unacknowledgedCount() and Acknowledge, and a change in it emits liftsChanged. Acknowledge stores
 * the acknowledgement, announces it and runs Check again at once.
 */
#include "SilentLiftCheck.h"

#include "CallActions.h"
#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "SupervisionSettings.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <stdexcept>

namespace {

const QString silenceTable = QStringLiteral("LiftSilence");

// Compares position by position only the key, silentSince and acknowledged. The ORDER BY keeps
// positions stable, and a change of address or acknowledgement time is not a change of the list.
bool sameSilence(const QList<SilentLift>& a, const QList<SilentLift>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].idMobil != b[i].idMobil || a[i].silentSince != b[i].silentSince ||
            a[i].acknowledged != b[i].acknowledged)
            return false;
    }
    return true;
}

} // namespace

// The timer is a child of this object and runs only after start().
SilentLiftCheck::SilentLiftCheck(TDmMain& dataModule, QObject* parent)
    : QObject(parent), dm_(dataModule), tmrSilentLifts_(new QTimer(this))
{
    tmrSilentLifts_->setObjectName(QStringLiteral("TmrSilentLifts"));
    tmrSilentLifts_->setInterval(checkIntervalMs);
    connect(tmrSilentLifts_, &QTimer::timeout, this, &SilentLiftCheck::Check);
}

// %1 is placed three times. The first "?" is now, so a lift whose end date lies in the future
// stays supervised; the second is the threshold.
QString SilentLiftCheck::selectStatement()
{
    // The latest call of each lift is one step down the index Services (IdMobil, CasPrijmu),
    // never a read of its history. A lift whose silence counts from nothing yet (never called,
    // no installation date, never seen) comes too, to be recorded as seen.
    const QString since = QStringLiteral("COALESCE(Lifts.LastCall, Lifts.DatumMontaze, "
                                         "Lifts.FirstSeen)");
    return QStringLiteral(
               "SELECT Lifts.IdMobil, Lifts.Ulice, Lifts.Obec, Lifts.VyrobniCislo, "
               "Lifts.TelefonniCislo, Lifts.LastCall, %1 AS SilentSince, Lifts.AckSilentSince, "
               "Lifts.AckTime, Lifts.AckComputer, Lifts.UserLogin FROM (SELECT Mobily.IdMobil, "
               "Mobily.Ulice, Mobily.Obec, Mobily.VyrobniCislo, Mobily.TelefonniCislo, "
               "Mobily.DatumMontaze, (SELECT Max(Services.CasPrijmu) FROM Services WHERE "
               "Services.IdMobil = Mobily.IdMobil) AS LastCall, LiftSilence.FirstSeen, "
               "LiftSilence.AckSilentSince, LiftSilence.AckTime, LiftSilence.AckComputer, "
               "Users.UserLogin FROM (Mobily LEFT JOIN LiftSilence ON Mobily.IdMobil = "
               "LiftSilence.IdMobil) LEFT JOIN Users ON LiftSilence.AckIdUser = Users.IdUser "
               "WHERE (Mobily.Ukonceno IS NULL OR Mobily.Ukonceno > ?)) Lifts WHERE %1 IS NULL "
               "OR %1 < ? ORDER BY SilentSince, Lifts.IdMobil")
        .arg(since);
}

void SilentLiftCheck::start()
{
    Check();
    tmrSilentLifts_->start();
}

bool SilentLiftCheck::Check()
{
    const double now = DayNumber::now();
    QList<SilentLift> found;
    QList<qint64> unseen;
    try {
        // Hours become a fraction of a day: 48 hours gives a threshold of now − 2.
        const double threshold = now - SupervisionSettings::silentHours(dm_) / 24.0;
        QSqlQuery query(dm_.ADOConnMain());
        query.setForwardOnly(true);
        if (!query.prepare(selectStatement()))
            throw std::runtime_error(query.lastError().text().toStdString());
        query.addBindValue(now);
        query.addBindValue(threshold);
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next()) {
            // A lift with no start of silence is only recorded as seen. With FirstSeen set to now,
            // it becomes silent once the threshold has passed since then.
            if (query.value(6).isNull()) {
                unseen << query.value(0).toLongLong();
                continue;
            }
            SilentLift lift;
            lift.idMobil = query.value(0).toLongLong();
            lift.ulice = query.value(1).toString();
            lift.obec = query.value(2).toString();
            lift.vyrobniCislo = query.value(3).toString();
            lift.telefonniCislo = query.value(4).toString();
            lift.lastCall = query.value(5);
            lift.silentSince = query.value(6).toDouble();
            // The acknowledgement holds for the silence it was given for only.
            lift.acknowledged =
                !query.value(7).isNull() && query.value(7).toDouble() == lift.silentSince;
            if (lift.acknowledged) {
                lift.acknowledgedTime = query.value(8).toDouble();
                lift.acknowledgedOn = query.value(9).toString();
                lift.acknowledgedBy = query.value(10).toString();
            }
            found << lift;
        }
        // Errors during fetching show only after the loop.
        if (query.lastError().isValid())
            throw std::runtime_error(query.lastError().text().toStdString());
        // Ends the read before recordFirstSeen opens a transaction on the same connection.
        query.finish();
        if (!unseen.isEmpty())
            recordFirstSeen(unseen, now);
    } catch (const std::exception& error) {
        // On failure, lifts_ and alarmed_ keep the last good check.
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        emit checkFailed(QString::fromUtf8(error.what()));
        return false;
    }

    QList<SilentLift> fresh;
    QHash<qint64, double> alarmed;
    // The new map holds only lifts still silent, acknowledged ones included, so a later check does
    // not alarm them for the same silence. Lift 5 alarmed at 100.5 stays quiet while 100.5
    // repeats. After it calls again, it drops out, and a new silence from 103.2 alarms.
    for (const SilentLift& lift : std::as_const(found)) {
        const auto before = alarmed_.constFind(lift.idMobil);
        const bool alarmedBefore = before != alarmed_.constEnd() && *before == lift.silentSince;
        if (!lift.acknowledged && !alarmedBefore)
            fresh << lift;
        alarmed.insert(lift.idMobil, lift.silentSince);
    }
    // A lift that called again is forgotten: its next silence alarms anew.
    alarmed_ = alarmed;
    const bool changed = !sameSilence(lifts_, found);
    lifts_ = found;
    if (!fresh.isEmpty())
        emit newlySilent(fresh);
    if (changed)
        emit liftsChanged();
    return true;
}

void SilentLiftCheck::recordFirstSeen(const QList<qint64>& lifts, double now)
{
    // Several workstations may see a new lift at once; the first one's time stays.
    QSqlDatabase db = dm_.ADOConnMain();
    // All insertions commit together or none do.
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery insert(db);
    // An existing row, such as one holding only an acknowledgement, gets FirstSeen when it has
    // none; a time already stored stays.
    const bool prepared = insert.prepare(QStringLiteral(
        "INSERT INTO LiftSilence (IdMobil, FirstSeen) VALUES (?, ?) ON CONFLICT (IdMobil) DO "
        "UPDATE SET FirstSeen = excluded.FirstSeen WHERE LiftSilence.FirstSeen IS NULL"));
    bool ok = prepared;
    for (qsizetype i = 0; ok && i < lifts.size(); ++i) {
        insert.addBindValue(lifts[i]);
        insert.addBindValue(now);
        ok = insert.exec();
    }
    // The error text is taken before finish(). The loop stops at the first failed insert, and a
    // failed prepare skips it entirely.
    const QString failure = insert.lastError().text();
    insert.finish();
    if (!ok || !db.commit()) {
        db.rollback();
        throw std::runtime_error(failure.toStdString());
    }
}

int SilentLiftCheck::unacknowledgedCount() const
{
    int count = 0;
    for (const SilentLift& lift : lifts_)
        count += lift.acknowledged ? 0 : 1;
    return count;
}

void SilentLiftCheck::Acknowledge(qint64 idMobil)
{
    if (LiftGlobal::CurrentUserId <= 0)
        throw std::runtime_error("Potvrdit může jen přihlášený uživatel.");
    // Only lifts of the last check can be acknowledged, so the stored silence is the one the
    // operator saw.
    const auto lift = std::find_if(lifts_.cbegin(), lifts_.cend(), [idMobil](const SilentLift& l) {
        return l.idMobil == idMobil;
    });
    if (lift == lifts_.cend())
        throw std::runtime_error("Výtah není mezi nehlásícími se výtahy.");
    const double silentSince = lift->silentSince;
    CallActions::Record(
        dm_, QStringLiteral("Mobily"), idMobil, CallActions::Action::SilentLiftAcknowledged,
        [this, idMobil, silentSince] {
            dm_.ExecuteSql(
                QStringLiteral(
                    "INSERT INTO LiftSilence (IdMobil, AckSilentSince, AckTime, AckIdUser, "
                    "AckComputer) VALUES (?, ?, ?, ?, ?) ON CONFLICT (IdMobil) DO UPDATE SET "
                    "AckSilentSince = excluded.AckSilentSince, AckTime = excluded.AckTime, "
                    "AckIdUser = excluded.AckIdUser, AckComputer = excluded.AckComputer"),
                {idMobil, silentSince, DayNumber::now(), LiftGlobal::CurrentUserId,
                 DatabaseSchema::fitColumn(silenceTable, QStringLiteral("AckComputer"),
                                           LiftGlobal::LocalComputerName)});
        });
    // The others see it at their next check at the latest.
    dm_.SendRefreshRequest({}, silenceTable, false, idMobil);
    // Refreshes lifts_ here; the acknowledged flag changes, so liftsChanged is emitted.
    Check();
}
