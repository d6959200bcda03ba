/*
 * Turns incoming board calls, text messages and ringing calls into records of Volani, Services or
 * Errors. Each becomes a journal entry, the lift is identified in Mobily by the caller's number
 * tail and serial, and the record is inserted together with a JournalReplays row naming the entry.
 * Register* methods commit at once and return the record, while Queue* methods return the entry id
 * and leave the entry in queue_ for CommitWaiting; both then go through commitBatch, writeEntries
 * and writeOne, with one transaction per batch. Committed records are announced through refresh
 * requests; on failure an attached RegistrationJournal keeps or sets aside the entries and later
 * replays them through ReplayEntries, where the JournalReplays rows stop a record from being
 * written twice. CallLock serialises the writing, and immediateId_ marks the entry whose caller
 * waits for the result.
 */
#include "CallRegistration.h"

#include "ConnectionKeeper.h"
#include "DatabaseConnection.h"
#include "DatabaseSchema.h"
#include "DayNumber.h"
#include "EventLog.h"
#include "LiftGlobal.h"
#include "RegistrationJournal.h"
#include "SqlFailure.h"
#include "StringPacket.h"
#include "TDmMain.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// This is how many trailing characters of a caller's number are compared with the lifts' numbers:
// "+420123456789" is matched by its tail "123456789".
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
    // A null text is bound as a typed null, so the column gets NULL rather than an empty string.
    if (text.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    const QString fitted = DatabaseSchema::fitColumn(table, column, text);
    // Only a shortened text is reported; the packet names the column, its width and the whole
    // text, so nothing received is lost.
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

// Backslashes are escaped before the wildcards, or the escapes added for % and _ would be doubled:
// "12_4%" becomes "%12\_4\%", which matches any number ending in that text.
QString likeSuffixPattern(QString tail)
{
    // A received number is data, never a pattern: its own wildcards are escaped.
    tail.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    tail.replace(QLatin1Char('%'), QLatin1String("\\%"));
    tail.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + tail;
}

} // namespace

// queue_ is given CommitWaiting as its commit callback, the same path that registerNow uses.
CallRegistration::CallRegistration(TDmMain& dataModule)
    : dm_(dataModule), queue_([this] { CommitWaiting(); })
{
}

QString CallRegistration::callerTail(const QString& caller)
{
    // Shorter numbers are kept whole, and spaces are trimmed after the cut, so a tail can be under
    // nine characters and then uses the LIKE-only search.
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
    // The serial "=NA", in any case, counts as no serial: caller "123456789" with serial "=na"
    // gives "CLIP: 123456789", and having neither gives a null string.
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
    // The tail comparison depends on the dialect: right() on PostgreSQL, and otherwise substr with
    // a negative start compared ignoring case.
    if (tail.size() == tailLength)
        statement += postgres
                         ? QStringLiteral("right(TelefonniCislo, 9) = ? AND ")
                         : QStringLiteral("substr(TelefonniCislo, -9) = ? COLLATE NOCASE AND ");
    statement +=
        QStringLiteral("TelefonniCislo LIKE ? ESCAPE '\\' AND (Ukonceno IS NULL OR Ukonceno > ?)");
    query.prepare(statement);
    // The bind order follows the placeholders: the tail only when the tail condition was added,
    // then the LIKE pattern, then the time.
    if (tail.size() == tailLength)
        query.addBindValue(tail);
    query.addBindValue(likeSuffixPattern(tail));
    query.addBindValue(atTime);
    execOrThrow(query);
    // Only lifts still in service at atTime (no end, or a later one) match; the first row wins,
    // and -1 means none.
    return query.next() ? query.value(0).toInt() : -1;
}

int CallRegistration::findBySerial(const QString& serial, const QString& tail, double atTime)
{
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(
        QStringLiteral("SELECT IdMobil, TelefonniCislo FROM Mobily WHERE "
                       "UPPER(VyrobniCislo) = UPPER(?) AND (Ukonceno IS NULL OR Ukonceno > ?)"));
    query.addBindValue(serial);
    query.addBindValue(atTime);
    execOrThrow(query);
    if (!query.next())
        return -1;
    const int idMobil = query.value(0).toInt();
    // The number is learnt only when the column is NULL, and what gets stored is the tail, not the
    // whole received number.
    const bool phoneMissing = query.value(1).isNull();
    // The result is released before the update runs on the same connection.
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
    // This is an exact match of the whole number, used for ringing calls, which carry no serial.
    return lookup.next() ? lookup.value(0).toInt() : -1;
}

LiftIdentification CallRegistration::identify(const QString& callerNumber,
                                              const QString& serialNumber, double atTime)
{
    // A missing time means the lift must be in service now.
    if (atTime <= 0)
        atTime = DayNumber::now();
    const QString caller = callerTail(callerNumber);
    const QString serial = serialNumber.trimmed();
    const int byCaller = caller.isEmpty() ? -1 : findByCaller(caller, atTime);
    const int bySerial = serial.isEmpty() ? -1 : findBySerial(serial, caller, atTime);

    LiftIdentification result;
    // Both searches agree, which includes the case where neither found a lift (-1 and -1); the
    // text keeps both identifications.
    if (byCaller == bySerial) {
        result.idMobil = byCaller;
        result.text = BuildCodeText(caller, serial);
    } else if (byCaller > 0 && bySerial > 0) {
        // When the searches find different lifts, the caller's number wins and the text keeps only
        // the caller, while the conflict message names both for the operator.
        result.conflictText = GetMsg(1029) + caller + QStringLiteral(" / ") + serial + GetMsg(1030);
        result.idMobil = byCaller;
        result.text = BuildCodeText(caller, {});
    } else {
        // When one search found a lift, the text keeps the identification that did not match: a
        // caller matching lift 12 with an unknown serial "X" gives idMobil 12 and "SNo: X".
        // std::max picks the found id over -1.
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
    // The journal replays its entries through ReplayEntries and asks writtenIds which of them the
    // server already holds; the server identity is empty while disconnected.
    journal_->setWriter(
        [this](const QList<JournalEntry>& entries) { return ReplayEntries(entries); });
    journal_->setServer([this](const QStringList& ids) { return writtenIds(ids); },
                        [this] {
                            return dm_.isConnected()
                                       ? DatabaseConnection::serverIdentity(dm_.ADOConnMain())
                                       : QString();
                        });
    // What waited for a lost server goes in as soon as the server is back, after what that
    // server lacks of the registrations committed before.
    QObject::connect(&dm_, &TDmMain::connectionRestored, journal_,
                     [journal] { journal->ServerConnected(); });
}

QSet<QString> CallRegistration::writtenIds(const QStringList& ids)
{
    QMutexLocker locker(&CallLock);
    // This throws rather than answering empty, so a disconnected server is never read as one that
    // holds none of the ids.
    if (!dm_.isConnected())
        throw std::runtime_error(unreachableText().toStdString());
    constexpr qsizetype chunk = 500;
    QSet<QString> written;
    try {
        // Ids go in groups of at most 500 placeholders: 1200 ids take three queries, of 500, 500
        // and 200.
        for (qsizetype from = 0; from < ids.size(); from += chunk) {
            const QStringList part = ids.mid(from, chunk);
            QStringList marks;
            marks.fill(QStringLiteral("?"), part.size());
            QSqlQuery query(dm_.ADOConnMain());
            query.prepare(QStringLiteral("SELECT EntryId FROM JournalReplays WHERE EntryId IN (") +
                          marks.join(QLatin1Char(',')) + QLatin1Char(')'));
            for (const QString& id : part)
                query.addBindValue(id);
            execOrThrow(query);
            while (query.next())
                written.insert(query.value(0).toString());
        }
    } catch (const std::exception& error) {
        // The failure marks the connection as failed before the journal sees the exception.
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        throw;
    }
    return written;
}

void CallRegistration::keepCommitted(const QList<JournalEntry>& entries,
                                     const QList<RegisteredRecord>& records)
{
    if (!journal_)
        return;
    QList<JournalEntry> written;
    // Entries and records are paired by position, which holds because writeEntries returns one
    // record per entry, in order; records without a table, where nothing was written, are left
    // out.
    for (qsizetype i = 0; i < entries.size() && i < records.size(); ++i) {
        if (!records[i].table.isEmpty())
            written << entries[i];
    }
    if (!written.isEmpty())
        journal_->KeepCommitted(written);
}

JournalEntry CallRegistration::newEntry(JournalEntry::Kind kind, const QString& caller,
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
    return entry;
}

RegisteredRecord CallRegistration::RegisterCall(const QString& caller, const QString& serial,
                                                int idModem, int callType, const QString& smsText,
                                                double smsTime, const QString& lineName)
{
    return registerNow(newEntry(JournalEntry::Kind::BoardCall, caller, serial, idModem, callType,
                                smsText, smsTime, lineName));
}

RegisteredRecord CallRegistration::RegisterSms(const QString& sender, int idModem, int callType,
                                               const QString& text, double smsTime,
                                               const QString& lineName)
{
    return registerNow(
        newEntry(JournalEntry::Kind::Sms, sender, {}, idModem, callType, text, smsTime, lineName));
}

RegisteredRecord CallRegistration::RegisterRingingCall(const QString& number, int idModem,
                                                       const QString& lineName)
{
    // A ringing call is always of type 0 and carries no serial or message; writeOne identifies it
    // by its exact number alone.
    return registerNow(
        newEntry(JournalEntry::Kind::RingingCall, number, {}, idModem, 0, {}, 0, lineName));
}

QString CallRegistration::QueueCall(const QString& caller, const QString& serial, int idModem,
                                    int callType, const QString& lineName)
{
    return queue(newEntry(JournalEntry::Kind::BoardCall, caller, serial, idModem, callType, {}, 0,
                          lineName));
}

QString CallRegistration::QueueSms(const QString& sender, int idModem, int callType,
                                   const QString& text, double smsTime, const QString& lineName)
{
    return queue(
        newEntry(JournalEntry::Kind::Sms, sender, {}, idModem, callType, text, smsTime, lineName));
}

QString CallRegistration::QueueUnreadableSms(const QString& rawText, int idModem, int callType,
                                             const QString& lineName)
{
    JournalEntry entry =
        newEntry(JournalEntry::Kind::Sms, {}, {}, idModem, callType, rawText, 0, lineName);
    // The note is added to the record's text in writeOne, after the identification.
    entry.note = GetMsg(1300);
    return queue(std::move(entry));
}

QString CallRegistration::queue(JournalEntry entry)
{
    const QString id = entry.id;
    queue_.add(std::move(entry));
    // The caller gets the id at once; the write happens later, when queue_ runs its commit.
    queue_.commitSoon();
    return id;
}

RegisteredRecord CallRegistration::registerNow(JournalEntry entry)
{
    QMutexLocker locker(&CallLock);
    const QString id = entry.id;
    queue_.add(std::move(entry));
    // exchange saves the id of an outer immediate registration and restores it afterwards, so a
    // registration made during another's wait leaves the outer one still marked.
    const QString outer = std::exchange(immediateId_, id);
    // CommitWaiting also writes any entries already queued, in queue order, so the record for this
    // id is picked out of everything it returns.
    const QList<RegisteredRecord> records = CommitWaiting();
    immediateId_ = outer;
    for (const RegisteredRecord& record : records) {
        if (record.entryId != id)
            continue;
        // Only the path without a journal stores a failure, and this caller hears of it as the
        // original exception; with a journal, a failure comes back as Journaled, SetAside or Lost
        // instead.
        if (record.failure)
            std::rethrow_exception(record.failure);
        return record;
    }
    return {};
}

QList<RegisteredRecord> CallRegistration::CommitWaiting()
{
    QMutexLocker locker(&CallLock);
    // Event rows logged meanwhile (the journal's among them) go with the batch's transaction.
    std::optional<EventLog::RowHold> hold;
    if (eventLog_)
        hold.emplace(*eventLog_);
    QList<RegisteredRecord> records;
    // Taken anew after each batch: a registration queued while one commits (a handler that
    // ran during the wait for the database) is not left behind.
    while (queue_.count() > 0) {
        QList<JournalEntry> batch;
        for (JournalEntry& entry : queue_.takeAll()) {
            // An entry with no table gets an empty record carrying its id, and never reaches the
            // database.
            if (entry.table().isEmpty()) {
                RegisteredRecord nothing;
                nothing.entryId = entry.id;
                records << nothing;
            } else {
                batch << std::move(entry);
            }
        }
        if (!batch.isEmpty())
            records << commitBatch(batch);
    }
    return records;
}

QList<RegisteredRecord> CallRegistration::commitBatch(const QList<JournalEntry>& batch)
{
    // While older registrations wait, new ones go behind them: the records keep the order in
    // which the calls came.
    if (journal_ && journal_->hasWork() && !journal_->Replay())
        return keep(batch, journal_->lastError());
    // Without its server the database cannot take them now; the retries run elsewhere.
    if (journal_ && !dm_.isConnected())
        return keep(batch, unreachableText());
    QList<RegisteredRecord> records;
    try {
        records = writeEntries(batch, false);
    } catch (const std::exception& error) {
        // Every failure, permanent or not, is reported to the data module before the outcome is
        // decided.
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        const auto* sqlFailure = dynamic_cast<const SqlFailure*>(&error);
        // A failure is permanent only when it is a SqlFailure that says so; any other exception
        // counts as passing.
        const bool permanent = sqlFailure && sqlFailure->isPermanent();
        // Which of several registrations the database will never take is found one by one.
        if (permanent && batch.size() > 1)
            return commitOneByOne(batch);
        if (!journal_) {
            // Without a journal, every entry of the batch is marked Failed with the exception, so
            // that registerNow can rethrow it.
            for (const JournalEntry& entry : batch) {
                // The caller of RegisterCall hears of its own failure from the exception.
                if (entry.id != immediateId_ && failureReporter_)
                    failureReporter_(entry, QString::fromUtf8(error.what()));
                RegisteredRecord failed;
                failed.table = entry.table();
                failed.entryId = entry.id;
                failed.outcome = RegisteredRecord::Outcome::Failed;
                failed.failure = std::current_exception();
                records << failed;
            }
            return records;
        }
        // A record the database will never take waits aside, not in front of the next calls.
        return keep(batch, QString::fromUtf8(error.what()), permanent);
    }
    // Records are announced and handed to the journal only after the commit, so a rolled-back
    // batch announces nothing.
    announce(records);
    keepCommitted(batch, records);
    return records;
}

QList<RegisteredRecord> CallRegistration::commitOneByOne(const QList<JournalEntry>& batch)
{
    QList<RegisteredRecord> records;
    // Each entry goes through commitBatch in its own transaction: of three entries where the
    // middle one is refused for good, the first and third are written and the middle one is set
    // aside, or marked Failed without a journal.
    for (const JournalEntry& entry : batch)
        records << commitBatch({entry});
    return records;
}

QList<RegisteredRecord> CallRegistration::keep(const QList<JournalEntry>& batch,
                                               const QString& reason, bool refusedForGood)
{
    using Outcome = RegisteredRecord::Outcome;
    QList<RegisteredRecord> records;
    QList<bool> kept;
    // Entries refused for good go aside one at a time; otherwise they go into the journal
    // together. kept must hold one flag per entry.
    if (refusedForGood) {
        for (const JournalEntry& entry : batch)
            kept << journal_->SetAside(entry, reason);
    } else {
        kept = journal_->Keep(batch, reason);
    }
    for (qsizetype i = 0; i < batch.size(); ++i) {
        RegisteredRecord record;
        record.table = batch[i].table();
        record.entryId = batch[i].id;
        // An entry the journal could not keep is Lost; otherwise it is SetAside or Journaled
        // according to the same flag.
        record.outcome = !kept[i]         ? Outcome::Lost
                         : refusedForGood ? Outcome::SetAside
                                          : Outcome::Journaled;
        records << record;
    }
    return records;
}

QString CallRegistration::unreachableText() const
{
    const ConnectionKeeper* keeper = dm_.connectionKeeper();
    // The keeper's last error is appended after a colon when there is one; otherwise the sentence
    // stands alone.
    return QStringLiteral("Databáze není dostupná") +
           (keeper && !keeper->lastError().isEmpty() ? QStringLiteral(": ") + keeper->lastError()
                                                     : QString());
}

RegisteredRecord CallRegistration::ReplayEntry(const JournalEntry& entry)
{
    // value(0) gives an empty record when nothing came back.
    return ReplayEntries({entry}).value(0);
}

QList<RegisteredRecord> CallRegistration::ReplayEntries(const QList<JournalEntry>& entries)
{
    QMutexLocker locker(&CallLock);
    if (!dm_.isConnected())
        throw std::runtime_error(unreachableText().toStdString());
    // The database waits only briefly for a replay: the main thread must not stall on every
    // retry while another workstation holds the file.
    QSqlDatabase db = dm_.ADOConnMain();
    // The replay waits the smaller of the two timeouts, and the guard restores the normal wait on
    // every exit, a throw included.
    DatabaseConnection::setBusyTimeout(
        db, std::min(replayBusyTimeoutMs, DatabaseConnection::busyTimeoutMs()));
    const auto restoreWait = qScopeGuard(
        [&db] { DatabaseConnection::setBusyTimeout(db, DatabaseConnection::busyTimeoutMs()); });
    QList<RegisteredRecord> records;
    try {
        // With fromJournal true, an entry whose JournalReplays row exists comes back
        // AlreadyWritten instead of being inserted again.
        records = writeEntries(entries, true);
    } catch (const std::exception& error) {
        dm_.ConnectionFailed(QString::fromUtf8(error.what()));
        throw;
    }
    // A record found written was committed by a run that may have died before its announcement
    // reached the others, or by a commit whose answer never came: announced now. A second
    // announcement of a record costs a refresh; a missing one costs the alarm.
    announce(records);
    keepCommitted(entries, records);
    return records;
}

void CallRegistration::announce(const QList<RegisteredRecord>& records)
{
    for (const RegisteredRecord& record : records) {
        // Records without a table, such as an unidentified ringing call, are skipped; every other
        // record, AlreadyWritten included, sends a new-record refresh with its table and key.
        if (!record.table.isEmpty())
            dm_.SendRefreshRequest(QString(), record.table, true, record.key);
    }
}

std::optional<RegisteredRecord> CallRegistration::replayedRecord(const QString& entryId)
{
    QSqlQuery query(dm_.ADOConnMain());
    query.prepare(
        QStringLiteral("SELECT TableName, RecordKey FROM JournalReplays WHERE EntryId = ?"));
    query.addBindValue(entryId);
    execOrThrow(query);
    // No row means the entry was never committed and must be written now.
    if (!query.next())
        return std::nullopt;
    RegisteredRecord record;
    record.table = query.value(0).toString();
    record.key = query.value(1).toLongLong();
    record.outcome = RegisteredRecord::Outcome::AlreadyWritten;
    record.entryId = entryId;
    return record;
}

QList<RegisteredRecord> CallRegistration::writeEntries(const QList<JournalEntry>& entries,
                                                       bool fromJournal)
{
    dm_.CheckDatabaseFile();
    const QSqlDatabase db = dm_.ADOConnMain();
    beginWrite(db);
    QList<RegisteredRecord> records;
    QStringList conflictTexts;
    int eventRows = 0;
    try {
        for (const JournalEntry& entry : entries)
            records << writeOne(entry, fromJournal, conflictTexts);
        // Event rows logged meanwhile join the same transaction, so they commit or roll back
        // together with the records.
        if (eventLog_ && eventLog_->waitingRows() > 0)
            eventRows = insertEventRows(db);
        commitWrite(db);
    } catch (...) {
        // Any failure undoes the whole batch, JournalReplays rows included, and is then passed on.
        rollbackWrite(db);
        throw;
    }
    // The event log learns how many of its rows committed only once the commit has succeeded.
    if (eventLog_)
        eventLog_->WaitingRowsCommitted(eventRows);
    // Conflict messages are posted only after the commit, so a rolled-back batch posts none.
    for (const QString& text : std::as_const(conflictTexts))
        PostStringPacket(text);
    return records;
}

int CallRegistration::insertEventRows(const QSqlDatabase& db)
{
    // An event row the database refuses must not cost the calls their commit: it is written
    // (or its failure told) later on its own.
    execOrThrow(db, QStringLiteral("SAVEPOINT EventRows"));
    try {
        const int rows = eventLog_->InsertWaitingRows();
        execOrThrow(db, QStringLiteral("RELEASE SAVEPOINT EventRows"));
        return rows;
    } catch (const SqlFailure& error) {
        // A passing SqlFailure is rethrown and fails the whole transaction; a permanent one, or
        // another runtime_error, only rolls the event rows back to the savepoint and counts 0
        // written.
        if (!error.isPermanent())
            throw;
    } catch (const std::runtime_error&) {
    }
    execOrThrow(db, QStringLiteral("ROLLBACK TO SAVEPOINT EventRows"));
    return 0;
}

RegisteredRecord CallRegistration::writeOne(const JournalEntry& entry, bool fromJournal,
                                            QStringList& conflictTexts)
{
    if (fromJournal) {
        // An entry that was already committed is returned as it stands, without a second record or
        // row.
        if (std::optional<RegisteredRecord> done = replayedRecord(entry.id))
            return *done;
    }
    RegisteredRecord record;
    record.entryId = entry.id;
    if (entry.kind == JournalEntry::Kind::RingingCall) {
        record.idMobil = findByNumber(entry.caller, entry.casPrijmu);
        // A ringing call that matches no lift gets no table, and so no record.
        record.table = record.idMobil < 0 ? QString() : QStringLiteral("Volani");
    } else {
        const LiftIdentification lift = identify(entry.caller, entry.serial, entry.casPrijmu);
        if (!lift.conflictText.isEmpty())
            conflictTexts << lift.conflictText;
        record.idMobil = lift.idMobil;
        record.text = lift.text;
        // Text "CLIP: 123456789" and a note give "CLIP: 123456789, <note>"; an empty text takes
        // the note alone.
        if (!entry.note.isEmpty())
            record.text = record.text.isEmpty() ? entry.note
                                                : record.text + QStringLiteral(", ") + entry.note;
        record.table = entry.table();
    }
    if (record.table.isEmpty())
        return record;
    insertRecord(entry, record);
    // Every record carries its registration's id, also one written at once: when the answer to
    // its commit is lost, the retry from the journal finds it written.
    QSqlQuery done(dm_.ADOConnMain());
    done.prepare(QStringLiteral("INSERT INTO JournalReplays (EntryId, TableName, RecordKey, "
                                "Replayed, ComputerName) VALUES (?, ?, ?, Now(), ?)"));
    done.addBindValue(entry.id);
    done.addBindValue(record.table);
    done.addBindValue(record.key);
    done.addBindValue(DatabaseSchema::fitColumn(QStringLiteral("JournalReplays"),
                                                QStringLiteral("ComputerName"),
                                                LiftGlobal::LocalComputerName));
    // This row is written in the same transaction as the record, so either both exist or neither
    // does.
    execOrThrow(done);
    return record;
}

void CallRegistration::insertRecord(const JournalEntry& entry, RegisteredRecord& record)
{
    // Every statement starts with modem, lift and receipt time, and the type's own columns follow
    // in placeholder order.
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
        // Texts are fitted to their columns, and a message time of zero or less is stored as a
        // typed NULL.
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
    // RETURNING yields the new key; without a row the key keeps its previous value.
    if (query.next())
        record.key = query.value(0).toLongLong();
    query.finish();
}
