#include "CallRegistration.h"

#include "ConnectionKeeper.h"
#include "DatabaseConnection.h"
#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "LiftGlobal.h"
#include "RegistrationJournal.h"
#include "SqlFailure.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int tailLength = 9;

void execOrThrow(QSqlQuery& query)
{
    if (!query.exec())
        throw SqlFailure(query.lastError(), query.driver());
}

// Transaction statements go unprepared: PostgreSQL cannot prepare them.
void execOrThrow(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw SqlFailure(query.lastError(), db.driver(), statement);
}

// A text longer than its column is written cut, and the event list keeps it whole.
QVariant columnText(const QString& table, const QString& column, const QString& text)
{
    if (text.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    const QString fitted = DatabaseSchema::fitColumn(table, column, text);
    if (fitted.size() < text.size())
        PostStringPacket(QStringLiteral("Text delší než sloupec %1.%2 (%3 znaků) je zapsán "
                                        "zkrácený, celý zní: %4")
                             .arg(table, column)
                             .arg(DatabaseSchema::textWidth(table, column))
                             .arg(text));
    return fitted;
}

// The whole registration is one unit: a record is committed with everything it changed (the
// lift's learnt number, the journal id) or nothing is. SQLite takes the write lock at once, so
// the wait for a held database happens here and not half-way.
void beginWrite(const QSqlDatabase& db)
{
    execOrThrow(db, DatabaseConnection::dialect(db) == DatabaseConnection::Dialect::SQLite
                        ? QStringLiteral("BEGIN IMMEDIATE")
                        : QStringLiteral("BEGIN"));
}

void commitWrite(const QSqlDatabase& db)
{
    execOrThrow(db, QStringLiteral("COMMIT"));
}

void rollbackWrite(const QSqlDatabase& db)
{
    // A commit that failed leaves the transaction open; a failed rollback has nothing to undo.
    QSqlQuery query(db);
    query.exec(QStringLiteral("ROLLBACK"));
}

QString likeSuffixPattern(QString tail)
{
    // A received number is data, never a pattern: its own wildcards are escaped.
    tail.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    tail.replace(QLatin1Char('%'), QLatin1String("\\%"));
    tail.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + tail;
}

} // namespace

CallRegistration::CallRegistration(TDmMain& dataModule) : dm_(dataModule) {}

QString CallRegistration::callerTail(const QString& caller)
{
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
    return parts.isEmpty() ? QString() : parts.join(QLatin1String(", "));
}

int CallRegistration::findByCaller(const QString& tail, double atTime)
{
    const QSqlDatabase db = dm_.ADOConnMain();
    const bool postgres =
        DatabaseConnection::dialect(db) == DatabaseConnection::Dialect::PostgreSQL;
    QSqlQuery query(db);
    // A full nine-character tail goes through the tail index; the LIKE condition stays so the
    // matches are exactly those of the suffix rule. Shorter tails are rare and use LIKE alone.
    QString statement = QStringLiteral("SELECT IdMobil FROM Mobily WHERE ");
    if (tail.size() == tailLength)
        statement += postgres
                         ? QStringLiteral("right(TelefonniCislo, 9) = ? AND ")
                         : QStringLiteral("substr(TelefonniCislo, -9) = ? COLLATE NOCASE AND ");
    statement +=
        QStringLiteral("TelefonniCislo LIKE ? ESCAPE '\\' AND (Ukonceno IS NULL OR Ukonceno > ?)");
    query.prepare(statement);
    if (tail.size() == tailLength)
        query.addBindValue(tail);
    query.addBindValue(likeSuffixPattern(tail));
    query.addBindValue(atTime);
    execOrThrow(query);
    return query.next() ? query.value(0).toInt() : -1;
}

int CallRegistration::findBySerial(const QString& serial, const QString& tail, double atTime)
{
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(QStringLiteral("SELECT IdMobil, TelefonniCislo FROM Mobily WHERE "
                                 "UPPER(VyrobniCislo) = UPPER(?) AND (Ukonceno IS NULL OR Ukonceno > ?)"));
    query.addBindValue(serial);
    query.addBindValue(atTime);
    execOrThrow(query);
    if (!query.next())
        return -1;
    const int idMobil = query.value(0).toInt();
    const bool phoneMissing = query.value(1).isNull();
    query.finish();
    // A lift found by its serial learns its telephone number from the call.
    if (phoneMissing && !tail.isEmpty())
        dm_.ExecuteSql(QStringLiteral("UPDATE Mobily SET TelefonniCislo = ? WHERE IdMobil = ?"),
                       {tail, idMobil});
    return idMobil;
}

int CallRegistration::findByNumber(const QString& number, double atTime)
{
    QSqlQuery lookup(dm_.ADOConnMain());
    lookup.prepare(QStringLiteral("SELECT IdMobil FROM Mobily WHERE TelefonniCislo = ? AND "
                                  "(Ukonceno IS NULL OR Ukonceno > ?)"));
    lookup.addBindValue(number);
    lookup.addBindValue(atTime);
    execOrThrow(lookup);
    return lookup.next() ? lookup.value(0).toInt() : -1;
}

LiftIdentification CallRegistration::identify(const QString& callerNumber,
                                              const QString& serialNumber, double atTime)
{
    if (atTime <= 0)
        atTime = DayNumber::now();
    const QString caller = callerTail(callerNumber);
    const QString serial = serialNumber.trimmed();
    const int byCaller = caller.isEmpty() ? -1 : findByCaller(caller, atTime);
    const int bySerial = serial.isEmpty() ? -1 : findBySerial(serial, caller, atTime);

    LiftIdentification result;
    if (byCaller == bySerial) {
        result.idMobil = byCaller;
        result.text = BuildCodeText(caller, serial);
    } else if (byCaller > 0 && bySerial > 0) {
        result.conflictText = GetMsg(1029) + caller + QStringLiteral(" / ") + serial + GetMsg(1030);
        result.idMobil = byCaller;
        result.text = BuildCodeText(caller, {});
    } else {
        result.text = byCaller > 0 ? BuildCodeText({}, serial) : BuildCodeText(caller, {});
        result.idMobil = std::max(byCaller, bySerial);
    }
    return result;
}

void CallRegistration::setJournal(RegistrationJournal* journal)
{
    journal_ = journal;
    if (!journal_)
        return;
    journal_->setWriter([this](const JournalEntry& entry) { return ReplayEntry(entry); });
    // What waited for a lost server goes in as soon as the server is back.
    QObject::connect(&dm_, &TDmMain::connectionRestored, journal_,
                     [journal] { journal->Replay(); });
}

RegisteredRecord CallRegistration::RegisterCall(const QString& caller, const QString& serial,
                                                int idModem, int callType, const QString& smsText,
                                                double smsTime, const QString& lineName)
{
    return registerEntry(JournalEntry::Kind::BoardCall, caller, serial, idModem, callType, smsText,
                         smsTime, lineName);
}

RegisteredRecord CallRegistration::RegisterSms(const QString& sender, int idModem, int callType,
                                               const QString& text, double smsTime,
                                               const QString& lineName)
{
    return registerEntry(JournalEntry::Kind::Sms, sender, {}, idModem, callType, text, smsTime,
                         lineName);
}

RegisteredRecord CallRegistration::RegisterRingingCall(const QString& number, int idModem,
                                                       const QString& lineName)
{
    return registerEntry(JournalEntry::Kind::RingingCall, number, {}, idModem, 0, {}, 0, lineName);
}

RegisteredRecord CallRegistration::registerEntry(JournalEntry::Kind kind, const QString& caller,
                                                 const QString& serial, int idModem, int callType,
                                                 const QString& smsText, double smsTime,
                                                 const QString& lineName)
{
    // The time of receipt, kept by the record even when it is written later.
    JournalEntry entry = JournalEntry::create(kind, DayNumber::now());
    entry.caller = caller;
    entry.serial = serial;
    entry.idModem = idModem;
    entry.lineName = lineName;
    entry.callType = callType;
    entry.smsText = smsText;
    entry.smsTime = smsTime;
    return registerEntry(entry);
}

RegisteredRecord CallRegistration::registerEntry(const JournalEntry& entry)
{
    QMutexLocker locker(&CallLock);
    if (entry.table().isEmpty())
        return {};
    // While older registrations wait, a new one goes behind them: the records keep the order
    // in which the calls came.
    if (journal_ && !journal_->isEmpty() && !journal_->Replay())
        return keep(entry, journal_->lastError());
    // Without its server the database cannot take it now; the retries run elsewhere.
    if (journal_ && !dm_.isConnected())
        return keep(entry, unreachableText());
    RegisteredRecord record;
    try {
        record = writeEntry(entry, false);
    } catch (const SqlFailure& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        if (!journal_)
            throw;
        // A record the database will never take waits aside, not in front of the next calls.
        return keep(entry, QString::fromUtf8(error.what()), error.isPermanent());
    } catch (const std::exception& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        if (!journal_)
            throw;
        return keep(entry, QString::fromUtf8(error.what()));
    }
    if (!record.table.isEmpty())
        dm_.SendRefreshRequest(QString(), record.table, true, record.key);
    return record;
}

RegisteredRecord CallRegistration::keep(const JournalEntry& entry, const QString& reason,
                                        bool refusedForGood)
{
    using Outcome = RegisteredRecord::Outcome;
    RegisteredRecord record;
    record.table = entry.table();
    const bool kept =
        refusedForGood ? journal_->SetAside(entry, reason) : journal_->Keep(entry, reason);
    record.outcome = !kept            ? Outcome::Lost
                     : refusedForGood ? Outcome::SetAside
                                      : Outcome::Journaled;
    return record;
}

QString CallRegistration::unreachableText() const
{
    const ConnectionKeeper* keeper = dm_.connectionKeeper();
    return QStringLiteral("Databáze není dostupná") +
           (keeper && !keeper->lastError().isEmpty() ? QStringLiteral(": ") + keeper->lastError()
                                                     : QString());
}

RegisteredRecord CallRegistration::ReplayEntry(const JournalEntry& entry)
{
    QMutexLocker locker(&CallLock);
    if (!dm_.isConnected())
        throw std::runtime_error(unreachableText().toStdString());
    // The database waits only briefly for a replay: the main thread must not stall on every
    // retry while another workstation holds the file.
    QSqlDatabase db = dm_.ADOConnMain();
    DatabaseConnection::setBusyTimeout(
        db, std::min(replayBusyTimeoutMs, DatabaseConnection::busyTimeoutMs()));
    const auto restoreWait = qScopeGuard(
        [&db] { DatabaseConnection::setBusyTimeout(db, DatabaseConnection::busyTimeoutMs()); });
    RegisteredRecord record;
    try {
        record = writeEntry(entry, true);
    } catch (const std::exception& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        throw;
    }
    // A record found written was committed by a run that may have died before its announcement
    // reached the others, or by a commit whose answer never came: announced now. A second
    // announcement of a record costs a refresh; a missing one costs the alarm.
    if (!record.table.isEmpty())
        dm_.SendRefreshRequest(QString(), record.table, true, record.key);
    return record;
}

std::optional<RegisteredRecord> CallRegistration::replayedRecord(const QString& entryId)
{
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(
        QStringLiteral("SELECT TableName, RecordKey FROM JournalReplays WHERE EntryId = ?"));
    query.addBindValue(entryId);
    execOrThrow(query);
    if (!query.next())
        return std::nullopt;
    RegisteredRecord record;
    record.table = query.value(0).toString();
    record.key = query.value(1).toLongLong();
    record.outcome = RegisteredRecord::Outcome::AlreadyWritten;
    return record;
}

RegisteredRecord CallRegistration::writeEntry(const JournalEntry& entry, bool fromJournal)
{
    const QSqlDatabase db = dm_.ADOConnMain();
    beginWrite(db);
    RegisteredRecord record;
    QString conflictText;
    try {
        if (fromJournal) {
            if (std::optional<RegisteredRecord> done = replayedRecord(entry.id)) {
                commitWrite(db);
                return *done;
            }
        }
        if (entry.kind == JournalEntry::Kind::RingingCall) {
            record.idMobil = findByNumber(entry.caller, entry.casPrijmu);
            record.table = record.idMobil < 0 ? QString() : QStringLiteral("Volani");
        } else {
            const LiftIdentification lift = identify(entry.caller, entry.serial, entry.casPrijmu);
            conflictText = lift.conflictText;
            record.idMobil = lift.idMobil;
            record.text = lift.text;
            record.table = entry.table();
        }
        if (!record.table.isEmpty()) {
            insertRecord(entry, record);
            // Every record carries its registration's id, also one written at once: when the
            // answer to its commit is lost, the retry from the journal finds it written.
            QSqlQuery done(db);
            done.prepare(QStringLiteral("INSERT INTO JournalReplays (EntryId, TableName, "
                                        "RecordKey, Replayed, ComputerName) VALUES (?, ?, ?, "
                                        "Now(), ?)"));
            done.addBindValue(entry.id);
            done.addBindValue(record.table);
            done.addBindValue(record.key);
            done.addBindValue(DatabaseSchema::fitColumn(QStringLiteral("JournalReplays"),
                                                        QStringLiteral("ComputerName"),
                                                        LiftGlobal::LocalComputerName));
            execOrThrow(done);
        }
        commitWrite(db);
    } catch (...) {
        rollbackWrite(db);
        throw;
    }
    if (!conflictText.isEmpty())
        PostStringPacket(conflictText);
    return record;
}

void CallRegistration::insertRecord(const JournalEntry& entry, RegisteredRecord& record)
{
    QVariantList values{entry.idModem, record.idMobil, entry.casPrijmu};
    QString statement;
    if (entry.kind == JournalEntry::Kind::RingingCall) {
        statement = QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu) VALUES (?, ?, "
                                   "?) RETURNING IdVolani");
    } else if (entry.callType == 0) {
        statement = QStringLiteral("INSERT INTO Volani (IdModem, IdMobil, CasPrijmu, PrijatyKod) "
                                   "VALUES (?, ?, ?, ?) RETURNING IdVolani");
        values << columnText(record.table, QStringLiteral("PrijatyKod"), record.text);
    } else if (entry.callType == 1) {
        statement = QStringLiteral("INSERT INTO Services (IdModem, IdMobil, CasPrijmu, Poznamka) "
                                   "VALUES (?, ?, ?, ?) RETURNING Id");
        values << columnText(record.table, QStringLiteral("Poznamka"), record.text);
    } else {
        statement = QStringLiteral("INSERT INTO Errors (IdModem, IdMobil, CasPrijmu, Poznamka, "
                                   "SmsText, CasSMS) VALUES (?, ?, ?, ?, ?, ?) RETURNING Id");
        values << columnText(record.table, QStringLiteral("Poznamka"), record.text)
               << columnText(record.table, QStringLiteral("SmsText"), entry.smsText)
               << (entry.smsTime > 0 ? QVariant(entry.smsTime)
                                     : QVariant(QMetaType(QMetaType::Double)));
    }
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    execOrThrow(query);
    if (query.next())
        record.key = query.value(0).toLongLong();
    query.finish();
}
