#pragma once

#include "JournalEntry.h"

#include <QRecursiveMutex>
#include <QString>
#include <QVariant>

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
    };

    QString table; // Volani, Services or Errors; empty when nothing was written
    qint64 key = 0;
    int idMobil = -1;
    QString text;
    Outcome outcome = Outcome::Written;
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
    // through ReplayEntry once the database is back.
    void setJournal(RegistrationJournal* journal);
    RegistrationJournal* journal() const { return journal_; }

    // Writes one Volani (type 0), Services (1) or Errors (2) row and announces it; another call
    // type writes nothing. CasPrijmu is the time of this call. Without a journal, throws
    // std::runtime_error when the database refuses; with one, the outcome tells what happened.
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

    // Writes the record of a journal entry together with the entry's id, in one transaction,
    // waiting at most replayBusyTimeoutMs for a held database, and announces it. An entry whose
    // id is already written gives AlreadyWritten, writes nothing and announces that record.
    // Throws when refused (SqlFailure when the database refused it).
    RegisteredRecord ReplayEntry(const JournalEntry& entry);
    static constexpr int replayBusyTimeoutMs = 500;

    // atTime: the day number at which the lifts are considered (their end date); 0 for now.
    LiftIdentification identify(const QString& caller, const QString& serial, double atTime = 0);

    static QString BuildCodeText(const QString& caller, const QString& serial);

    // The caller number reduced to what the look-up compares: its last nine characters.
    static QString callerTail(const QString& caller);

    static QString tableOfCallType(int callType);

private:
    RegisteredRecord registerEntry(JournalEntry::Kind kind, const QString& caller,
                                   const QString& serial, int idModem, int callType,
                                   const QString& smsText, double smsTime, const QString& lineName);
    RegisteredRecord registerEntry(const JournalEntry& entry);
    // Into the journal, or aside into the file of refused records when the database will
    // never take it.
    RegisteredRecord keep(const JournalEntry& entry, const QString& reason,
                          bool refusedForGood = false);
    QString unreachableText() const;
    RegisteredRecord writeEntry(const JournalEntry& entry, bool fromJournal);
    void insertRecord(const JournalEntry& entry, RegisteredRecord& record);
    std::optional<RegisteredRecord> replayedRecord(const QString& entryId);
    int findByCaller(const QString& tail, double atTime);
    int findBySerial(const QString& serial, const QString& tail, double atTime);
    int findByNumber(const QString& number, double atTime);

    TDmMain& dm_;
    RegistrationJournal* journal_ = nullptr;
};
