/*
 * Maps each Action to the text stored in CallActions rows and to a caption for the operator. It
 * writes action rows inside the transaction of the change they record and reads a record's rows
 * back with the user's login. Record opens a transaction on the main connection, runs the caller's
 * change, inserts the row and commits; any exception rolls all of it back and is rethrown.
 * actionCaption works from stored text back to a caption, so each stored text must stay unique for
 * older rows to find their captions.
 */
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
    // The value written into rows and matched exactly when they are read back.
    const char* stored;
    const char* caption;
    int message; // the caption's number in the message table; 0: the caption as it stands
};

// Searched linearly by both lookups; an Action with no entry here gets an empty stored text.
constexpr std::array<Names, 11> names = {{
    {Action::Resolved, "resolved", "Vyřízeno", 0},
    {Action::NoteChanged, "note changed", "Změna poznámky", 0},
    {Action::CallBackStarted, "call-back started", "Zpětné vytočení", 0},
    {Action::AlarmSilenced, "alarm silenced", "Alarm utišen", 0},
    {Action::SilentLiftAcknowledged, "silent-lift acknowledged", "Potvrzen nehlásící se výtah", 0},
    {Action::Taken, "taken", "Převzato", 1201},
    {Action::TakenOver, "taken over", "Převzato od jiného operátora", 1202},
    {Action::TechnicianDispatched, "technician dispatched", "Technik vyslán", 1203},
    {Action::PassengersFreed, "passengers freed", "Cestující vyproštěni", 1204},
    {Action::AlarmEnded, "alarm ended", "Konec alarmu", 1205},
    {Action::Released, "released", "Uvolněno", 1250},
}};

void fail(const QSqlDatabase& db, const char* what)
{
    // The message starts with the step that failed, as in "COMMIT: " followed by the driver's
    // text.
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(QLatin1String(what), db.lastError().text()).toStdString());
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
        if (storedText == QLatin1String(entry.stored)) {
            // A program whose message table is not loaded still shows the default text.
            const QString translated = entry.message > 0 ? GetMsg(entry.message) : QString();
            return translated.isEmpty() ? QString::fromUtf8(entry.caption) : translated;
        }
    }
    // Text not found in the table is shown as it was stored.
    return storedText;
}

void Record(TDmMain& dm, const QString& table, qint64 key, Action action,
            const std::function<void()>& change, const StepData& step)
{
    QSqlDatabase db = dm.ADOConnMain();
    // The transaction begins before change runs, so the change and its action row commit or vanish
    // together.
    if (!db.transaction())
        fail(db, "BEGIN");
    try {
        if (change)
            change();
        const QString detail = DatabaseSchema::fitColumn(QStringLiteral("CallActions"),
                                                         QStringLiteral("Detail"), step.detail);
        // The user is step.idUser when given, otherwise the logged-in user, raised to 0 if
        // negative: no idUser and CurrentUserId -1 give 0. A null stepTime or empty detail is
        // bound as a typed null of Double or QString.
        dm.ExecuteSql(
            QStringLiteral("INSERT INTO CallActions (TableName, RecordKey, ActionTime, "
                           "IdUser, ComputerName, Action, StepTime, Detail) VALUES (?, "
                           "?, ?, ?, ?, ?, ?, ?)"),
            {table, key, DayNumber::now(),
             std::max(step.idUser.value_or(LiftGlobal::CurrentUserId), 0),
             DatabaseSchema::fitColumn(QStringLiteral("CallActions"),
                                       QStringLiteral("ComputerName"),
                                       LiftGlobal::LocalComputerName),
             actionText(action),
             step.stepTime.isNull() ? QVariant(QMetaType(QMetaType::Double)) : step.stepTime,
             detail.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(detail)});
        if (!db.commit())
            fail(db, "COMMIT");
    } catch (...) {
        // Runs for any exception, including one thrown by change, and the same exception then goes
        // to the caller.
        db.rollback();
        throw;
    }
}

QList<Entry> ForRecord(TDmMain& dm, const QString& table, qint64 key)
{
    QSqlQuery query(dm.ADOConnMain());
    // LEFT JOIN keeps rows whose user is not in Users, and their login reads as empty. IdAction
    // breaks ties between equal action times.
    query.prepare(QStringLiteral(
        "SELECT CallActions.ActionTime, CallActions.Action, CallActions.IdUser, Users.UserLogin, "
        "CallActions.ComputerName, CallActions.StepTime, CallActions.Detail FROM CallActions "
        "LEFT JOIN Users ON CallActions.IdUser = "
        "Users.IdUser WHERE CallActions.TableName = ? AND CallActions.RecordKey = ? ORDER BY "
        "CallActions.ActionTime, CallActions.IdAction"));
    query.addBindValue(table);
    query.addBindValue(key);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<Entry> entries;
    while (query.next()) {
        const double actionTime = query.value(0).toDouble();
        // A row without StepTime takes its ActionTime instead, so stepTime holds a day number for
        // every entry.
        entries.append({actionTime, query.value(1).toString(), query.value(2).toInt(),
                        query.value(3).toString(), query.value(4).toString(),
                        query.value(5).isNull() ? actionTime : query.value(5).toDouble(),
                        query.value(6).toString()});
    }
    return entries;
}

} // namespace CallActions
