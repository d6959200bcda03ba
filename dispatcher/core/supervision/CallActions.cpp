#include "CallActions.h"

#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <stdexcept>

namespace CallActions {
namespace {

struct Names
{
    Action action;
    const char* stored;
    const char* caption;
};

constexpr std::array<Names, 5> names = {{
    {Action::Resolved, "resolved", "Vyřízeno"},
    {Action::NoteChanged, "note changed", "Změna poznámky"},
    {Action::CallBackStarted, "call-back started", "Zpětné vytočení"},
    {Action::AlarmSilenced, "alarm silenced", "Alarm utišen"},
    {Action::SilentLiftAcknowledged, "silent-lift acknowledged", "Potvrzen nehlásící se výtah"},
}};

void fail(const QSqlDatabase& db, const char* what)
{
    throw std::runtime_error(QStringLiteral("%1: %2")
                                 .arg(QLatin1String(what), db.lastError().text())
                                 .toStdString());
}

} // namespace

QString actionText(Action action)
{
    for (const Names& entry : names) {
        if (entry.action == action)
            return QString::fromUtf8(entry.stored);
    }
    return {};
}

QString actionCaption(const QString& storedText)
{
    for (const Names& entry : names) {
        if (storedText == QLatin1String(entry.stored))
            return QString::fromUtf8(entry.caption);
    }
    return storedText;
}

void Record(TDmMain& dm, const QString& table, qint64 key, Action action,
            const std::function<void()>& change)
{
    QSqlDatabase db = dm.ADOConnMain();
    if (!db.transaction())
        fail(db, "BEGIN");
    try {
        if (change)
            change();
        dm.ExecuteSql(QStringLiteral("INSERT INTO CallActions (TableName, RecordKey, ActionTime, "
                                     "IdUser, ComputerName, Action) VALUES (?, ?, ?, ?, ?, ?)"),
                      {table, key, DayNumber::now(), std::max(LiftGlobal::CurrentUserId, 0),
                       DatabaseSchema::fitColumn(QStringLiteral("CallActions"),
                                                 QStringLiteral("ComputerName"),
                                                 LiftGlobal::LocalComputerName),
                       actionText(action)});
        if (!db.commit())
            fail(db, "COMMIT");
    } catch (...) {
        db.rollback();
        throw;
    }
}

QList<Entry> ForRecord(TDmMain& dm, const QString& table, qint64 key)
{
    QSqlQuery query(dm.ADOConnMain());
    query.prepare(QStringLiteral(
        "SELECT CallActions.ActionTime, CallActions.Action, CallActions.IdUser, Users.UserLogin, "
        "CallActions.ComputerName FROM CallActions LEFT JOIN Users ON CallActions.IdUser = "
        "Users.IdUser WHERE CallActions.TableName = ? AND CallActions.RecordKey = ? ORDER BY "
        "CallActions.ActionTime, CallActions.IdAction"));
    query.addBindValue(table);
    query.addBindValue(key);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<Entry> entries;
    while (query.next())
        entries.append({query.value(0).toDouble(), query.value(1).toString(),
                        query.value(2).toInt(), query.value(3).toString(),
                        query.value(4).toString()});
    return entries;
}

} // namespace CallActions
