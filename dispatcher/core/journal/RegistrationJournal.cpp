/*
 * Holds registrations the database refused until they can be written, and keeps written ones for a
 * while. Keep() appends entries to the journal file and starts the replay timer. Replay() writes
 * waiting entries in batches through writer_ and rewrites the file without them; an entry refused
 * for good moves to the .refused file. Replay() runs from the timer, from ServerConnected and once
 * from Start. Entries the disk could not take wait in memory, marked in inMemoryOnly_, until a
 * rewrite succeeds. After commits, KeepCommitted stores entries in the .committed file. When the
 * server may have changed, checkCommitted asks presence_ which of them the database still has, and
 * the missing ones go back to the head of the queue.
 */
#include "RegistrationJournal.h"

#include "DayNumber.h"
#include "EventLog.h"
#include "SqlFailure.h"
#include "StringPacket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

// What a line that is no complete entry still tells about its call, for the operator to check.
QString readableParts(const QByteArray& line)
{
    // Fields are found by pattern because the line is not a complete entry. A value containing an
    // escaped quote is cut at that quote, and a field not found adds no part.
    const QString text = QString::fromUtf8(line);
    QStringList parts;
    const auto field = [&text](const char* name) {
        const QRegularExpression pattern(
            QStringLiteral("\"%1\":\"([^\"]*)\"").arg(QLatin1String(name)));
        return pattern.match(text).captured(1);
    };
    // The time counts only when a comma or a closing brace follows it, so a number cut off at a
    // torn end is not shown as a wrong time.
    static const QRegularExpression time(QStringLiteral("\"casPrijmu\":([0-9.]+)[,}]"));
    const QRegularExpressionMatch received = time.match(text);
    if (received.hasMatch())
        parts << QStringLiteral("přijato ") +
                     DayNumber::formatDateTime(received.captured(1).toDouble());
    if (const QString caller = field("caller"); !caller.isEmpty())
        parts << QStringLiteral("CLIP: ") + caller;
    if (const QString serial = field("serial"); !serial.isEmpty())
        parts << QStringLiteral("SNo: ") + serial;
    if (const QString lineName = field("lineName"); !lineName.isEmpty())
        parts << QStringLiteral("linka ") + lineName;
    // Example: a line with casPrijmu and caller gives "Ověřte volání: přijato <time>, CLIP:
    // <number>." With no field found, a fixed text is used instead.
    return parts.isEmpty() ? QStringLiteral("Údaje volání nejsou čitelné.")
                           : QStringLiteral("Ověřte volání: ") + parts.join(QStringLiteral(", ")) +
                                 QLatin1Char('.');
}

} // namespace

// lock_ throws when another process holds this journal, so no RegistrationJournal is made for it.
// The .refused and .committed files are named from the same path.
RegistrationJournal::RegistrationJournal(const QString& path, EventLog& eventLog, QObject* parent)
    : QObject(parent), lock_(path), file_(path), refused_(path + QStringLiteral(".refused")),
      eventLog_(eventLog), committed_(path + QStringLiteral(".committed")),
      tmrReplay_(new QTimer(this))
{
    tmrReplay_->setObjectName(QStringLiteral("TmrReplay"));
    tmrReplay_->setInterval(replayIntervalMs);
    connect(tmrReplay_, &QTimer::timeout, this, &RegistrationJournal::TmrReplayTimer);
}

RegistrationJournal::~RegistrationJournal() = default;

QString RegistrationJournal::fileName(const QString& computerName)
{
    // A computer name is no file name: anything but letters, digits, '-' and '_' becomes '_'.
    QString name = computerName;
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    }
    return QStringLiteral("Journal-%1.jsonl").arg(name);
}

void RegistrationJournal::adoptSharedJournal()
{
    const QString sharedPath =
        QFileInfo(file_.path()).dir().filePath(QLatin1String(sharedFileName));
    // Nothing is done when this journal is itself the shared file or when no shared file exists.
    if (sharedPath == file_.path() || !QFileInfo::exists(sharedPath))
        return;
    // Another dispatcher of this folder may take the same entries over: the ids committed with
    // the records keep each from being written twice.
    JournalFile shared(sharedPath);
    try {
        const JournalFile::Contents contents = shared.read();
        // Entries whose id is already in this journal are skipped, so repeating an adoption that
        // failed halfway adds nothing twice.
        QSet<QString> present;
        for (const JournalEntry& entry : file_.read().entries)
            present.insert(entry.id);
        for (const JournalEntry& entry : contents.entries) {
            if (!present.contains(entry.id))
                file_.append(entry);
        }
        if (!contents.damaged.isEmpty()) {
            file_.keepDamaged(contents.damaged);
            eventLog_.LogCritical(QStringLiteral("Místní deník %1 ze starší verze: řádky, které "
                                                 "nelze přečíst (%2), jsou uloženy v %3.")
                                      .arg(QDir::toNativeSeparators(sharedPath))
                                      .arg(contents.damaged.size())
                                      .arg(QDir::toNativeSeparators(file_.damagedPath())));
        }
        // The shared file is removed only after its entries and damaged lines have been appended
        // here. A throw before this point leaves the file in place for the next start.
        shared.rewrite({});
        eventLog_.LogEvent(
            QStringLiteral("Místní deník %1 ze starší verze převzat do %2 (%3 "
                           "záznamů).")
                .arg(QDir::toNativeSeparators(sharedPath), QDir::toNativeSeparators(file_.path()))
                .arg(contents.entries.size()));
    } catch (const std::exception& error) {
        eventLog_.LogCritical(
            QStringLiteral("Místní deník %1 ze starší verze nelze převzít: %2")
                .arg(QDir::toNativeSeparators(sharedPath), QString::fromUtf8(error.what())));
    }
}

// Returns the smallest receipt day number among the waiting entries, or 0 when none wait.
double RegistrationJournal::waitingSince() const
{
    double oldest = 0;
    for (const JournalEntry& entry : entries_) {
        if (oldest == 0 || entry.casPrijmu < oldest)
            oldest = entry.casPrijmu;
    }
    return oldest;
}

// The shared journal is merged first so that its entries are part of what is read next. If this
// journal cannot be read, Start returns before any replay could rewrite the file over entries that
// were never loaded.
void RegistrationJournal::Start()
{
    adoptSharedJournal();
    JournalFile::Contents contents;
    try {
        contents = file_.read();
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("Místní deník nelze přečíst, jeho záznamy se "
                                            "nezapíší: ") +
                             QString::fromUtf8(error.what());
        eventLog_.LogCritical(text);
        emit errorReported(text);
        return;
    }
    entries_ = contents.entries;
    // Damaged lines are reported and moved aside before anything replays.
    if (!contents.damaged.isEmpty())
        reportDamaged(contents);
    readSetAside();
    try {
        // A committed file that cannot be read is logged but does not stop the start; waiting
        // entries are still replayed.
        committed_.load();
    } catch (const std::exception& error) {
        eventLog_.LogCritical(QString::fromUtf8(error.what()));
    }
    // The database may have been restored, or taken over by another server, since the last run.
    checkPending_ = bool(presence_);
    if (!entries_.isEmpty())
        PostStringPacket(QStringLiteral("Místní deník obsahuje nezapsané záznamy (%1), zapisují "
                                        "se do databáze.")
                             .arg(count()));
    // starting_ keeps Replay from alerting for returned entries, because the loop below alerts for
    // every entry that still waits.
    if (hasWork()) {
        starting_ = true;
        Replay();
        starting_ = false;
    }
    // The alerts come after the start-up replay, so only entries that still wait raise one.
    for (const JournalEntry& entry : std::as_const(entries_)) {
        PostStringPacket(QStringLiteral("Čeká v místním deníku: ") + entry.describe());
        emit alertRequested(entry);
    }
    emit stateChanged();
}

bool RegistrationJournal::Keep(JournalEntry entry, const QString& reason)
{
    // The one-entry form returns the flag of its only entry.
    return Keep(QList<JournalEntry>{std::move(entry)}, reason).value(0);
}

QList<bool> RegistrationJournal::Keep(QList<JournalEntry> entries, const QString& reason)
{
    for (JournalEntry& entry : entries)
        entry.reason = reason;
    // There is one flag per entry, true unless the entry was lost. An entry held in memory counts
    // as kept.
    QList<bool> kept(entries.size(), true);
    try {
        // All entries go into one append, so either all of them are on the disk or, after a throw,
        // none is.
        file_.append(entries);
    } catch (const std::exception& error) {
        // A full or broken disk must not lose a call this running program still holds: it
        // waits in memory and goes to the database (or the disk) as soon as either takes it.
        // An SMS is not held: it stays on the SIM and comes with the next listing.
        const QString failure = QString::fromUtf8(error.what());
        QList<JournalEntry> held;
        // Example: a batch holding a call and an SMS gives kept {true, false}. Only the call waits
        // in memory.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].kind == JournalEntry::Kind::Sms) {
                reportLost(entries[i], reason, failure);
                kept[i] = false;
                continue;
            }
            holdInMemory(entries[i], reason, failure);
            held << entries[i];
        }
        entries = held;
        // When the batch held only SMS, nothing waits and the timer is not started.
        if (entries.isEmpty())
            return kept;
    }
    // The notice that the database refuses writes is posted only when the first entry starts to
    // wait.
    if (entries_.isEmpty())
        PostStringPacket(QStringLiteral("Databáze nepřijímá zápisy, záznamy se ukládají do "
                                        "místního deníku ") +
                         QDir::toNativeSeparators(file_.path()));
    entries_.append(entries);
    for (const JournalEntry& entry : std::as_const(entries))
        PostStringPacket(QStringLiteral("Uloženo do místního deníku: ") + entry.describe() +
                         QStringLiteral(" (") + reason + QLatin1Char(')'));
    // The timer runs while anything waits; Replay stops it once the queue is empty.
    if (!tmrReplay_->isActive())
        tmrReplay_->start();
    emit stateChanged();
    for (const JournalEntry& entry : std::as_const(entries))
        emit alertRequested(entry);
    return kept;
}

void RegistrationJournal::holdInMemory(const JournalEntry& entry, const QString& reason,
                                       const QString& failure)
{
    // The entry is marked by id so that warningText can count it and a later successful rewrite
    // can clear it.
    inMemoryOnly_.insert(entry.id);
    const QString text =
        QStringLiteral("Záznam nelze zapsat do databáze ani do místního deníku, je jen v paměti "
                       "programu a zapíše se sám, jakmile to databáze nebo disk dovolí; program "
                       "neukončujte: ") +
        entry.describe() + QStringLiteral(". Databáze: ") + reason + QStringLiteral(". Deník: ") +
        failure;
    eventLog_.LogCritical(text, entry.idModem, entry.lineName);
    emit errorReported(text);
}

// Rewriting the whole file from entries_ stores the held entries together with those already on
// the disk. The marks are cleared only after that succeeds.
void RegistrationJournal::persistHeld()
{
    if (inMemoryOnly_.isEmpty())
        return;
    try {
        file_.rewrite(entries_);
    } catch (const std::exception&) {
        return; // still no room: tried again at the next replay
    }
    inMemoryOnly_.clear();
    eventLog_.LogEvent(QStringLiteral("Záznamy držené jen v paměti jsou uloženy v místním "
                                      "deníku %1.")
                           .arg(QDir::toNativeSeparators(file_.path())));
    emit stateChanged();
}

bool RegistrationJournal::SetAside(JournalEntry entry, const QString& reason)
{
    entry.reason = reason;
    // Returns false when the refused file cannot be written; replayBatch then keeps the entry
    // waiting in the journal.
    try {
        refused_.append(entry);
    } catch (const std::exception& error) {
        reportLost(entry, reason, QString::fromUtf8(error.what()));
        return false;
    }
    setAside_.append(entry);
    const QString text = QStringLiteral("Databáze záznam odmítla a nepřijme jej: ") +
                         entry.describe() + QStringLiteral(". Databáze: ") + reason +
                         QStringLiteral(". Záznam je uložen v souboru ") +
                         QDir::toNativeSeparators(refused_.path()) +
                         QStringLiteral(", zapište jej ručně; další volání se zapisují dál.");
    eventLog_.LogCritical(text, entry.idModem, entry.lineName);
    emit stateChanged();
    emit alertRequested(entry);
    emit errorReported(text);
    return true;
}

void RegistrationJournal::readSetAside()
{
    try {
        // Only the complete entries of the refused file are counted here; its damaged lines are
        // not reported.
        setAside_ = refused_.read().entries;
    } catch (const std::exception& error) {
        eventLog_.LogCritical(QString::fromUtf8(error.what()));
        return;
    }
    if (!setAside_.isEmpty())
        eventLog_.LogCritical(QStringLiteral("Soubor %1 obsahuje záznamy, které databáze "
                                             "odmítla (%2); zapište je ručně a soubor odstraňte.")
                                  .arg(QDir::toNativeSeparators(refused_.path()))
                                  .arg(setAside_.size()));
}

void RegistrationJournal::reportLost(const JournalEntry& entry, const QString& reason,
                                     const QString& failure)
{
    // An SMS that was not kept is not deleted from the SIM either: it comes with the next listing.
    const QString text =
        (entry.kind == JournalEntry::Kind::Sms
             ? QStringLiteral("SMS nelze zapsat do databáze ani do místního deníku, zůstává na "
                              "SIM a načte se znovu: ")
             : QStringLiteral("ZTRACENÉ VOLÁNÍ, záznam nelze zapsat do databáze ani do místního "
                              "deníku: ")) +
        entry.describe() + QStringLiteral(". Databáze: ") + reason + QStringLiteral(". Deník: ") +
        failure;
    eventLog_.LogCritical(text, entry.idModem, entry.lineName);
    emit alertRequested(entry);
    emit errorReported(text);
}

void RegistrationJournal::reportDamaged(const JournalFile::Contents& contents)
{
    // kept is the sentence added to every message, telling where the damaged line is now.
    QString kept;
    try {
        // If copying to the .damaged file throws, the rewrite below is skipped and the lines stay
        // in the journal.
        file_.keepDamaged(contents.damaged);
        // Only what was kept aside may leave the journal.
        file_.rewrite(entries_);
        kept = QStringLiteral(" Řádek je uložen v ") +
               QDir::toNativeSeparators(file_.damagedPath()) + QLatin1Char('.');
    } catch (const std::exception& error) {
        kept = QStringLiteral(" Řádek zůstává v deníku (") + QString::fromUtf8(error.what()) +
               QStringLiteral(").");
    }
    for (qsizetype i = 0; i < contents.damaged.size(); ++i) {
        const QByteArray& line = contents.damaged[i];
        // Only the last damaged line can be the torn one, and only when read() marked the tail as
        // torn.
        const bool torn = contents.tornTail && i == contents.damaged.size() - 1;
        // Each message shows at most the first 200 bytes of the line.
        const QString text =
            (torn ? QStringLiteral("Místní deník: poslední řádek je neúplný (zápis přerušen "
                                   "pádem programu), jeho záznam nelze zapsat. ")
                  : QStringLiteral("Místní deník: řádek nelze přečíst, jeho záznam nelze "
                                   "zapsat. ")) +
            readableParts(line) + kept + QStringLiteral(" Obsah: ") +
            QString::fromUtf8(line.left(200));
        eventLog_.LogCritical(text);
        emit errorReported(text);
    }
}

void RegistrationJournal::setServer(Presence presence, Identity identity)
{
    presence_ = std::move(presence);
    identity_ = std::move(identity);
}

// keepFailed_ makes a run of failures log only once. A success resets it, so the next failure is
// logged again.
void RegistrationJournal::KeepCommitted(const QList<JournalEntry>& entries)
{
    try {
        committed_.add(entries);
        keepFailed_ = false;
    } catch (const std::exception& error) {
        // The records are in the database; only their protection against a server that loses
        // them is missing. Told once, not at every call.
        if (!keepFailed_)
            eventLog_.LogCritical(QStringLiteral("Zapsané registrace nelze uchovat pro případ "
                                                 "ztráty serveru: ") +
                                  QString::fromUtf8(error.what()));
        keepFailed_ = true;
    }
}

// A new connection may reach another server, so the kept registrations are checked again whenever
// a presence function is set.
void RegistrationJournal::ServerConnected()
{
    checkPending_ = bool(presence_);
    Replay();
}

// The server's identity is stored in serverPath(). A change from a stored non-empty identity is
// logged; a first identity is only stored. An empty identity, or no identity function, does
// nothing.
void RegistrationJournal::noticeServer()
{
    const QString identity = identity_ ? identity_() : QString();
    if (identity.isEmpty())
        return;
    QFile known(serverPath());
    const QString previous =
        known.open(QIODevice::ReadOnly) ? QString::fromUtf8(known.readAll()).trimmed() : QString();
    known.close();
    // An unchanged identity writes nothing.
    if (previous == identity)
        return;
    if (!previous.isEmpty())
        eventLog_.LogEvent(QStringLiteral("Databáze je na jiném serveru než při minulém spojení "
                                          "(%1; dříve %2). Registrace zapsané v posledních %3 "
                                          "min se ověřují.")
                               .arg(identity, previous)
                               .arg(committed_.keepMinutes()));
    QSaveFile file(serverPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(identity.toUtf8() + '\n') < 0 ||
        !file.commit())
        PostStringPacket(QStringLiteral("Soubor %1 nelze zapsat: %2")
                             .arg(QDir::toNativeSeparators(serverPath()), file.errorString()));
}

// On a throw from presence_, the check stays pending and false is returned, so Replay writes
// nothing before it knows what the server lacks. Example: kept ids a, b and c with presence_
// returning {a, c} give returned [b], which is requeued. With nothing kept, presence_ is not
// called.
bool RegistrationJournal::checkCommitted(QList<JournalEntry>& returned)
{
    noticeServer();
    const QList<JournalEntry> kept = committed_.entries();
    QStringList ids;
    for (const JournalEntry& entry : std::as_const(kept))
        ids << entry.id;
    QSet<QString> present;
    if (!ids.isEmpty()) {
        try {
            present = presence_(ids);
        } catch (const std::exception& error) {
            lastError_ = QString::fromUtf8(error.what());
            return false;
        }
    }
    // The check is done only once it has succeeded; a new connection sets it pending again.
    checkPending_ = false;
    for (const JournalEntry& entry : std::as_const(kept)) {
        if (!present.contains(entry.id))
            returned << entry;
    }
    if (!returned.isEmpty())
        requeue(returned);
    return true;
}

void RegistrationJournal::requeue(const QList<JournalEntry>& missing)
{
    // Every kept registration was committed before anything now waiting came (new calls wait
    // only behind waiting ones), so the missing go first, in the order of their commits.
    const QString reason = QStringLiteral("databáze zapsaný záznam nemá");
    QList<JournalEntry> waiting;
    QSet<QString> ids;
    for (JournalEntry entry : missing) {
        eventLog_.LogEvent(QStringLiteral("Registrace zapsaná do databáze v ní chybí (jiný server "
                                          "nebo obnovená záloha), zapisuje se znovu: ") +
                               entry.describe(),
                           entry.idModem, entry.lineName);
        // committedMs goes back to 0 because the entry waits again.
        entry.committedMs = 0;
        entry.reason = reason;
        ids.insert(entry.id);
        waiting << entry;
    }
    // The missing entries go in front: missing [x, y] with waiting [z] gives [x, y, z].
    entries_ = waiting + entries_;
    try {
        file_.rewrite(entries_);
        inMemoryOnly_.clear(); // all that waits is on the disk now
        // They leave the committed file only after the journal holds them, so at every moment the
        // disk has them in one of the two files.
        committed_.remove(ids);
    } catch (const std::exception& error) {
        // They are written from memory all the same; the kept file still holds them should
        // this run end first.
        eventLog_.LogCritical(QString::fromUtf8(error.what()));
    }
    emit stateChanged();
}

bool RegistrationJournal::Replay()
{
    // A call made during a replay, or before a writer is set, writes nothing and only tells
    // whether the queue is empty.
    if (replaying_ || !writer_)
        return entries_.isEmpty();
    replaying_ = true;
    persistHeld();
    // The event rows of the written entries go to the database together.
    const EventLog::RowHold hold(eventLog_);
    QList<JournalEntry> returned;
    // When a pending check fails, everything waits and the timer keeps running, so the check is
    // tried again before any entry is written.
    if (checkPending_ && !checkCommitted(returned)) {
        replaying_ = false;
        if (!tmrReplay_->isActive())
            tmrReplay_->start();
        return false;
    }
    const bool hadEntries = !entries_.isEmpty();
    bool oneByOne = false;
    // Batches of up to replayBatchSize entries are written while the writer takes them. After a
    // permanent failure of a batch, oneByOne makes every later batch a single entry, so the
    // refused entry is found. The loop ends at the first transient failure or when the queue is
    // empty.
    while (!entries_.isEmpty() &&
           replayBatch(oneByOne ? 1 : std::min<qsizetype>(entries_.size(), replayBatchSize),
                       oneByOne)) {
    }
    replaying_ = false;
    // The operator hears at once of a registration that went missing and cannot be written
    // again now (at start-up every waiting entry alerts anyway).
    if (!starting_) {
        // Only returned entries that still wait after the loop raise an alert here; those written
        // again meanwhile need none.
        for (const JournalEntry& entry : std::as_const(returned)) {
            if (std::any_of(entries_.cbegin(), entries_.cend(),
                            [&entry](const JournalEntry& e) { return e.id == entry.id; }))
                emit alertRequested(entry);
        }
    }
    if (!entries_.isEmpty()) {
        if (!tmrReplay_->isActive())
            tmrReplay_->start();
        return false;
    }
    // hadEntries keeps a replay that had nothing to write from logging that the journal is empty.
    tmrReplay_->stop();
    if (hadEntries)
        eventLog_.LogEvent(
            QStringLiteral("Místní deník je prázdný, všechny záznamy jsou v databázi."));
    return true;
}

// Returns true when the loop may go on: after a written batch, after a refused entry is set aside,
// or when a permanent failure of several entries switches to one by one.
bool RegistrationJournal::replayBatch(qsizetype count, bool& oneByOne)
{
    // The head entries stay in entries_ until the writer returns, so a throw loses none of them.
    const QList<JournalEntry> batch = entries_.first(count);
    QList<RegisteredRecord> records;
    try {
        records = writer_(batch);
    } catch (const SqlFailure& error) {
        lastError_ = QString::fromUtf8(error.what());
        // A transient failure ends the replay with the batch still waiting.
        if (!error.isPermanent())
            return false;
        // Which of them the database will never take is found one by one.
        if (count > 1) {
            oneByOne = true;
            return true;
        }
        // Kept in the journal until it is safe in the file of refused records.
        if (!SetAside(batch.first(), lastError_))
            return false;
        // The entry is now on the disk in the refused file, so it is no longer held only in
        // memory.
        inMemoryOnly_.remove(batch.first().id);
        entries_.removeFirst();
        removeWritten();
        emit stateChanged();
        return true;
    } catch (const std::exception& error) {
        lastError_ = QString::fromUtf8(error.what());
        return false;
    }
    // Records are matched to the batch by index. value(i) gives a default-constructed record when
    // the writer returned fewer records than entries.
    entries_.remove(0, count);
    for (const JournalEntry& entry : batch)
        inMemoryOnly_.remove(entry.id);
    removeWritten();
    for (qsizetype i = 0; i < count; ++i)
        logWritten(batch[i], records.value(i));
    emit stateChanged();
    return true;
}

void RegistrationJournal::TmrReplayTimer()
{
    Replay();
}

// A failed rewrite leaves inMemoryOnly_ as it was, so held entries keep their mark.
void RegistrationJournal::removeWritten()
{
    try {
        file_.rewrite(entries_);
        // What waits now is on the disk, also what was held in memory.
        inMemoryOnly_.clear();
    } catch (const std::exception& error) {
        // The written entry stays in the file; its id in the database keeps a later replay
        // from writing it again.
        PostStringPacket(QStringLiteral("Místní deník nelze zkrátit: ") +
                         QString::fromUtf8(error.what()));
    }
}

// An empty table means nothing was written for this entry. AlreadyWritten means the database
// already had it, as happens after a rewrite failed once the entry was written.
void RegistrationJournal::logWritten(const JournalEntry& entry, const RegisteredRecord& record)
{
    QString text;
    if (record.table.isEmpty())
        text = QStringLiteral("Záznam z místního deníku nepatří žádnému výtahu, nic se "
                              "nezapisuje: ");
    else if (record.outcome == RegisteredRecord::Outcome::AlreadyWritten)
        text = QStringLiteral("Záznam z místního deníku už je v databázi (%1 %2): ")
                   .arg(record.table)
                   .arg(record.key);
    else
        text = QStringLiteral("Záznam z místního deníku zapsán do databáze (%1 %2): ")
                   .arg(record.table)
                   .arg(record.key);
    eventLog_.LogEvent(text + entry.describe(), entry.idModem, entry.lineName);
}

// Each list shows at most warningLines entries, followed by a count of the rest. With warningLines
// at 5 and 8 entries, it shows 5 lines and "… a další: 3".
QString RegistrationJournal::warningText() const
{
    QStringList lines;
    const auto list = [&lines](const QList<JournalEntry>& entries, bool withReason) {
        for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), warningLines); ++i)
            lines << entries[i].describe() +
                         (withReason ? QStringLiteral(" (") + entries[i].reason + QLatin1Char(')')
                                     : QString());
        if (entries.size() > warningLines)
            lines << QStringLiteral("… a další: %1").arg(entries.size() - warningLines);
    };
    if (!entries_.isEmpty()) {
        lines << QStringLiteral("Databáze nepřijímá zápisy. Na zápis čeká: %1 (nejstarší přijato "
                                "%2).")
                     .arg(count())
                     .arg(DayNumber::formatDateTime(waitingSince()))
              << (inMemoryOnly_.isEmpty()
                      ? QStringLiteral("Záznamy jsou uloženy v místním deníku a zapíší se samy, "
                                       "jakmile bude databáze dostupná.")
                      : QStringLiteral("Místní deník nelze zapsat: %1 z nich je jen v paměti "
                                       "programu, program neukončujte. Zapíší se samy, jakmile "
                                       "bude databáze dostupná.")
                            .arg(inMemoryOnly_.size()));
        list(entries_, false);
    }
    if (!setAside_.isEmpty()) {
        lines << QStringLiteral("Databáze odmítla záznamy, které nepřijme nikdy: %1. Jsou uloženy "
                                "v souboru %2, zapište je ručně a soubor odstraňte.")
                     .arg(setAside_.size())
                     .arg(QDir::toNativeSeparators(refused_.path()));
        list(setAside_, true);
    }
    // The text is empty when nothing waits and nothing is set aside.
    return lines.join(QLatin1Char('\n'));
}
