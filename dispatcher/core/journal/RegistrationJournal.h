#pragma once

#include "CallRegistration.h"
#include "CommittedRegistrations.h"
#include "JournalFile.h"
#include "JournalLock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class EventLog;
class QTimer;

// The dispatcher's local registration journal: registrations the database refused wait here,
// on this workstation's disk, until the database takes them again. No call is lost and none is
// silent: a kept registration alerts the operator at once from the journal, is written in the
// order the calls came with the time it was received, and leaves the journal only after its
// record was committed. A registration that cannot even be kept is reported as lost.
// A committed registration stays here a while longer (CommittedRegistrations): whenever the
// database is reached anew, those its server does not hold are written again.
class RegistrationJournal : public QObject
{
    Q_OBJECT

public:
    static constexpr int replayIntervalMs = 2000; // TmrReplay
    static constexpr int warningLines = 10;       // entries listed in the warning

    // Most entries one replay transaction writes.
    static constexpr int replayBatchSize = 1000;

    // Writes the records of entries in one transaction (and announces them), one record per
    // entry in order; throws when the database refuses, and then nothing is written.
    using Writer = std::function<QList<RegisteredRecord>(const QList<JournalEntry>&)>;

    // Takes the journal at path for this process: throws std::runtime_error with a message for
    // the operator when another running dispatcher holds it.
    RegistrationJournal(const QString& path, EventLog& eventLog, QObject* parent = nullptr);
    ~RegistrationJournal() override;

    // Each dispatcher has a journal of its own, named after its computer, so that dispatchers
    // sharing a data folder never rewrite each other's entries.
    static QString fileName(const QString& computerName);
    // The one journal that earlier versions shared; its entries move into this one at Start.
    static constexpr auto sharedFileName = "Journal.jsonl";

    void setWriter(Writer writer) { writer_ = std::move(writer); }

    // Which of the ids the database holds (registrations committed there); throws when it
    // cannot tell.
    using Presence = std::function<QSet<QString>(const QStringList& ids)>;
    // What identifies the database server now (its system and timeline); empty where there is
    // nothing to tell (a database file) or when it cannot be read.
    using Identity = std::function<QString()>;
    void setServer(Presence presence, Identity identity);

    // How long a committed registration is kept (the setting KEEPCOMMITTED); 0 keeps none.
    void setKeepCommittedMinutes(int minutes) { committed_.setKeepMinutes(minutes); }
    int keepCommittedMinutes() const { return committed_.keepMinutes(); }
    QString committedPath() const { return committed_.path(); }
    QString serverPath() const { return file_.path() + QStringLiteral(".server"); }
    // The registrations kept after their commit, still within their time.
    QList<JournalEntry> committedEntries() const { return committed_.entries(); }

    // Start-up, before any line opens: reads what an earlier run left (and what an earlier
    // version left in the shared journal), reports lines that are no complete entry, writes
    // what the database takes and alerts for what still waits.
    void Start();

    // Keeps a registration the database refused (reason: why). When the journal cannot be
    // written either, a call waits in memory only (the operator is told, and it goes to the disk
    // once there is room); an SMS is not kept then (false): it stays on the SIM.
    bool Keep(JournalEntry entry, const QString& reason);
    // The same for a batch that one transaction would have written: kept whole, in order, with
    // one write to the disk. Whether each was kept, in order.
    QList<bool> Keep(QList<JournalEntry> entries, const QString& reason);

    // Sets a registration the database will never take (reason: its refusal) aside into the
    // file of refused records, for the operator to write by hand; it alerts like a kept one and
    // the operator is told where it is. False when that file cannot be written: reported lost.
    bool SetAside(JournalEntry entry, const QString& reason);

    // Records of these registrations were committed now: they are kept for the kept time.
    void KeepCommitted(const QList<JournalEntry>& entries);

    // The database was reached again (perhaps on another server, perhaps restored): the kept
    // registrations it does not hold go back into the journal, in the order of their receipt,
    // and are written again with everything waiting.
    void ServerConnected();

    // Writes the waiting entries in order until the database refuses one for a passing reason;
    // each leaves the journal after its commit, one the database will never take is set aside.
    // True when nothing waits afterwards.
    bool Replay();
    void TmrReplayTimer();

    bool isEmpty() const { return entries_.isEmpty(); }
    // Entries wait, or the kept registrations are still to be compared with the database.
    bool hasWork() const { return !entries_.isEmpty() || checkPending_; }
    int count() const { return int(entries_.size()); }
    // Waiting entries the disk did not take: lost if this program ends before they are written.
    int heldInMemory() const { return int(inMemoryOnly_.size()); }
    const QList<JournalEntry>& entries() const { return entries_; }
    // Set aside in this run or found in the file of refused records at start.
    const QList<JournalEntry>& setAsideEntries() const { return setAside_; }
    QString refusedPath() const { return refused_.path(); }
    double waitingSince() const; // receipt of the oldest waiting entry; 0 when none waits
    QString lastError() const { return lastError_; } // the database's last refusal
    QTimer* TmrReplay() const { return tmrReplay_; }

    // The calls page's warning while entries wait or lie set aside; empty when none does.
    QString warningText() const;

signals:
    // A registration waits in the journal (kept now or found at start-up), or was lost: the
    // operator on this workstation hears and sees it now, without its record.
    void alertRequested(const JournalEntry& entry);
    // Something the operator must read and acknowledge: a lost registration, a damaged line.
    void errorReported(const QString& text);
    // The waiting entries changed.
    void stateChanged();

private:
    void reportLost(const JournalEntry& entry, const QString& reason, const QString& failure);
    void holdInMemory(const JournalEntry& entry, const QString& reason, const QString& failure);
    // Writes the entries held only in memory to the journal when the disk takes them now.
    void persistHeld();
    void reportDamaged(const JournalFile::Contents& contents);
    void readSetAside();
    void adoptSharedJournal();
    void removeWritten();
    // Writes the first count entries (or, after a permanent refusal, only the first). False
    // when the database refused for a passing reason: the entries wait on.
    bool replayBatch(qsizetype count, bool& oneByOne);
    void logWritten(const JournalEntry& entry, const RegisteredRecord& record);
    // Compares the kept registrations with the database and puts back those it lacks. False
    // when the database could not tell.
    bool checkCommitted(QList<JournalEntry>& returned);
    void noticeServer();
    void requeue(const QList<JournalEntry>& missing);

    JournalLock lock_;
    JournalFile file_;
    JournalFile refused_; // records the database will never take
    EventLog& eventLog_;
    Writer writer_;
    Presence presence_;
    Identity identity_;
    CommittedRegistrations committed_;
    bool checkPending_ = false;
    bool starting_ = false;
    bool keepFailed_ = false; // the last keeping of committed entries failed (told once)
    QList<JournalEntry> entries_;
    QList<JournalEntry> setAside_;
    QSet<QString> inMemoryOnly_; // ids of waiting entries the disk did not take
    QString lastError_;
    QTimer* tmrReplay_;
    bool replaying_ = false;
};
