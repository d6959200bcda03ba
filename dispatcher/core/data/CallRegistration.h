#pragma once

#include "JournalEntry.h"
#include "RegistrationQueue.h"

#include <QList>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

class EventLog;
class QSqlDatabase;
class RegistrationJournal;
class TDmMain;

// The lift behind a call, as decided from the caller number and the serial number.
struct LiftIdentification
{
    int idMobil = -1;
    QString text;         // received-identification text; null when nothing was received
    QString conflictText; // event line when caller and serial name different lifts
};

// One record written by a registration.
struct RegisteredRecord
{
    enum class Outcome
    {
        Written,        // committed now (key set); an empty table means nothing was to be written
        AlreadyWritten, // a replayed journal entry whose record an earlier replay committed
        Journaled,      // the database refused it: kept in the journal, written later (no key yet)
        SetAside,       // the database will never take it: kept in a file for the operator
        Lost,           // neither the database nor the journal took it; the loss was reported
        Failed,         // without a journal: the database refused it (failure says why)
    };

    QString table; // Volani, Services or Errors; empty when nothing was written
    qint64 key = 0;
    int idMobil = -1;
    QString text;
    Outcome outcome = Outcome::Written;
    QString entryId;            // the registration's id (JournalReplays)
    std::exception_ptr failure; // with Failed
};

// Identifies the lift behind a received call and writes its record. With a journal, a record
// the database refuses within its busy timeout is kept there instead and written later.
class CallRegistration
{
public:
    explicit CallRegistration(TDmMain& dataModule);

    // Held for the whole of every call writing, also by the GSM dialogue's own.
    QRecursiveMutex CallLock;

    // From now on registrations the database refuses go to this journal, which writes them
    // through ReplayEntries once the database is back.
    void setJournal(RegistrationJournal* journal);
    RegistrationJournal* journal() const { return journal_; }
    // Event rows waiting when a registration commits are written in its transaction.
    void setEventLog(EventLog* eventLog) { eventLog_ = eventLog; }
    // Without a journal, a queued registration the database refused is told here (the caller
    // of RegisterCall gets an exception instead).
    using FailureReporter = std::function<void(const JournalEntry&, const QString& error)>;
    void setFailureReporter(FailureReporter reporter) { failureReporter_ = std::move(reporter); }

    // Writes one Volani (type 0), Services (1) or Errors (2) row and announces it; another call
    // type writes nothing. CasPrijmu is the time of this call. Registrations queued before it
    // are committed with it, ahead of it. Without a journal, throws when the database refuses;
    // with one, the outcome tells what happened.
    RegisteredRecord RegisterCall(const QString& caller, const QString& serial, int idModem,
                                  int callType, const QString& smsText, double smsTime,
                                  const QString& lineName = {});
    // The same for one message of an SMS listing (the sender as caller, no serial).
    RegisteredRecord RegisterSms(const QString& sender, int idModem, int callType,
                                 const QString& text, double smsTime, const QString& lineName);

    // The GSM dialogue's own writing of a ringing call: a Volani row only for a lift whose
    // telephone number is exactly the caller number; nothing otherwise (empty table).
    RegisteredRecord RegisterRingingCall(const QString& number, int idModem,
                                         const QString& lineName = {});

    // Group commit: a registration received now (its time of receipt is now) waits for the
    // next CommitWaiting, which a caller that gathers several runs when it is done; at the
    // latest it runs right after the current handler. Returns the registration's id.
    QString QueueCall(const QString& caller, const QString& serial, int idModem, int callType,
                      const QString& lineName);
    QString QueueSms(const QString& sender, int idModem, int callType, const QString& text,
                     double smsTime, const QString& lineName);
    // An SMS that could not be read: its listed line as the text, no sender, no time, and the
    // note (message 1300) that it could not be read.
    QString QueueUnreadableSms(const QString& rawText, int idModem, int callType,
                               const QString& lineName);
    bool hasWaiting() const { return queue_.count() > 0; }
    // Writes every waiting registration in one transaction, in the order they came, and then
    // announces each; with a journal, a batch the database refuses goes there whole. One record
    // per registration, in order (entryId tells which); never throws: a failure without a
    // journal is the outcome Failed.
    QList<RegisteredRecord> CommitWaiting();

    // Writes the records of journal entries together with the entries' ids, in one transaction,
    // waiting at most replayBusyTimeoutMs for a held database, and announces them. An entry
    // whose id is already written gives AlreadyWritten, writes nothing and announces that
    // record. Throws when refused (SqlFailure when the database refused it); nothing is written
    // then.
    QList<RegisteredRecord> ReplayEntries(const QList<JournalEntry>& entries);
    RegisteredRecord ReplayEntry(const JournalEntry& entry);
    static constexpr int replayBusyTimeoutMs = 500;

    // atTime: the day number at which the lifts are considered (their end date); 0 for now.
    LiftIdentification identify(const QString& caller, const QString& serial, double atTime = 0);

    static QString BuildCodeText(const QString& caller, const QString& serial);

    // The caller number reduced to what the look-up compares: its last nine characters.
    static QString callerTail(const QString& caller);

    static QString tableOfCallType(int callType);

private:
    static JournalEntry newEntry(JournalEntry::Kind kind, const QString& caller,
                                 const QString& serial, int idModem, int callType,
                                 const QString& smsText, double smsTime, const QString& lineName);
    // Queues the entry for the next commit; returns its id.
    QString queue(JournalEntry entry);
    // Queues the entry, commits everything waiting and gives the entry's own record.
    RegisteredRecord registerNow(JournalEntry entry);
    QList<RegisteredRecord> commitBatch(const QList<JournalEntry>& batch);
    // After a refusal the database will never take: each entry alone, so that only the one it
    // refuses is set aside.
    QList<RegisteredRecord> commitOneByOne(const QList<JournalEntry>& batch);
    // Into the journal, or aside into the file of refused records when the database will
    // never take it.
    QList<RegisteredRecord> keep(const QList<JournalEntry>& batch, const QString& reason,
                                 bool refusedForGood = false);
    QString unreachableText() const;
    // Which of the registrations' ids the database holds (JournalReplays); throws when it
    // cannot tell.
    QSet<QString> writtenIds(const QStringList& ids);
    // Registrations whose records are committed now stay kept in the journal for a while.
    void keepCommitted(const QList<JournalEntry>& entries, const QList<RegisteredRecord>& records);
    QList<RegisteredRecord> writeEntries(const QList<JournalEntry>& entries, bool fromJournal);
    RegisteredRecord writeOne(const JournalEntry& entry, bool fromJournal,
                              QStringList& conflictTexts);
    void announce(const QList<RegisteredRecord>& records);
    int insertEventRows(const QSqlDatabase& db);
    void insertRecord(const JournalEntry& entry, RegisteredRecord& record);
    std::optional<RegisteredRecord> replayedRecord(const QString& entryId);
    int findByCaller(const QString& tail, double atTime);
    int findBySerial(const QString& serial, const QString& tail, double atTime);
    int findByNumber(const QString& number, double atTime);

    TDmMain& dm_;
    RegistrationJournal* journal_ = nullptr;
    EventLog* eventLog_ = nullptr;
    FailureReporter failureReporter_;
    QString immediateId_; // the registration RegisterCall waits for
    RegistrationQueue queue_;
};
