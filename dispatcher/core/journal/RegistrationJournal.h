#pragma once

#include "CallRegistration.h"
#include "JournalFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class EventLog;
class QTimer;

// The dispatcher's local registration journal: registrations the database refused wait here,
// on this workstation's disk, until the database takes them again. No call is lost and none is
// silent: a kept registration alerts the operator at once from the journal, is written in the
// order the calls came with the time it was received, and leaves the journal only after its
// record was committed. A registration that cannot even be kept is reported as lost.
class RegistrationJournal : public QObject
{
    Q_OBJECT

public:
    static constexpr int replayIntervalMs = 2000; // TmrReplay
    static constexpr int warningLines = 10;       // entries listed in the warning

    // Writes one entry's record (and announces it); throws when the database refuses.
    using Writer = std::function<RegisteredRecord(const JournalEntry&)>;

    RegistrationJournal(const QString& path, EventLog& eventLog, QObject* parent = nullptr);
    ~RegistrationJournal() override;

    void setWriter(Writer writer) { writer_ = std::move(writer); }

    // Start-up, before any line opens: reads what an earlier run left, reports lines that are
    // no complete entry, writes what the database takes and alerts for what still waits.
    void Start();

    // Keeps a registration the database refused (reason: why). False when the journal cannot
    // be written either; the loss is then reported to the operator and the event log.
    bool Keep(JournalEntry entry, const QString& reason);

    // Writes the waiting entries in order until the database refuses one; each leaves the
    // journal after its commit. True when nothing waits afterwards.
    bool Replay();
    void TmrReplayTimer();

    bool isEmpty() const { return entries_.isEmpty(); }
    int count() const { return int(entries_.size()); }
    const QList<JournalEntry>& entries() const { return entries_; }
    double waitingSince() const; // receipt of the oldest waiting entry; 0 when none waits
    QString lastError() const { return lastError_; } // the database's last refusal
    QTimer* TmrReplay() const { return tmrReplay_; }

    // The calls page's warning while entries wait; empty when none does.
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
    void reportDamaged(const JournalFile::Contents& contents);
    void removeWritten();
    void logWritten(const JournalEntry& entry, const RegisteredRecord& record);

    JournalFile file_;
    EventLog& eventLog_;
    Writer writer_;
    QList<JournalEntry> entries_;
    QString lastError_;
    QTimer* tmrReplay_;
    bool replaying_ = false;
};
