#include "CommittedRegistrations.h"

#include "Clock.h"

#include <algorithm>

namespace {

constexpr qint64 minuteMs = 60 * 1000;

qint64 nowMs()
{
    return Clock::utcNow().toMSecsSinceEpoch();
}

} // namespace

CommittedRegistrations::CommittedRegistrations(QString path) : file_(std::move(path)) {}

void CommittedRegistrations::setKeepMinutes(int minutes)
{
    keepMinutes_ = std::max(0, minutes);
}

bool CommittedRegistrations::isExpired(const JournalEntry& entry, qint64 now) const
{
    return keepMinutes_ == 0 || now - entry.committedMs > keepMinutes_ * minuteMs;
}

void CommittedRegistrations::load()
{
    entries_ = file_.read().entries;
    oldestInFile_ = oldestOf(entries_);
    dropExpired(false);
}

void CommittedRegistrations::add(QList<JournalEntry> entries)
{
    if (keepMinutes_ == 0) {
        // Kept no more: what an earlier time kept goes now.
        if (oldestInFile_ > 0)
            dropExpired(true);
        return;
    }
    if (entries.isEmpty())
        return;
    const qint64 now = nowMs();
    QSet<QString> added;
    for (JournalEntry& entry : entries) {
        entry.committedMs = now;
        entry.reason.clear();
        added.insert(entry.id);
    }
    // An entry written again after it was found missing is kept once, with its new commit.
    const qsizetype before = entries_.size();
    entries_.removeIf([&added](const JournalEntry& e) { return added.contains(e.id); });
    const bool again = entries_.size() < before;
    entries_.append(entries);
    if (again) {
        dropExpired(true);
        return;
    }
    file_.append(entries);
    if (oldestInFile_ == 0)
        oldestInFile_ = now;
    dropExpired(false);
}

QList<JournalEntry> CommittedRegistrations::entries() const
{
    const qint64 now = nowMs();
    QList<JournalEntry> current;
    for (const JournalEntry& entry : entries_) {
        if (!isExpired(entry, now))
            current << entry;
    }
    return current;
}

void CommittedRegistrations::remove(const QSet<QString>& ids)
{
    entries_.removeIf([&ids](const JournalEntry& e) { return ids.contains(e.id); });
    dropExpired(true);
}

qint64 CommittedRegistrations::oldestOf(const QList<JournalEntry>& entries)
{
    qint64 oldest = 0;
    for (const JournalEntry& entry : entries) {
        if (oldest == 0 || entry.committedMs < oldest)
            oldest = entry.committedMs;
    }
    return oldest;
}

void CommittedRegistrations::dropExpired(bool rewriteAlways)
{
    const qint64 now = nowMs();
    entries_.removeIf([this, now](const JournalEntry& e) { return isExpired(e, now); });
    // The file is cut back once its oldest line is a minute past its time: a busy centre does
    // not rewrite ten minutes of calls at every commit.
    const bool fileStale = oldestInFile_ > 0 && now - oldestInFile_ > (keepMinutes_ + 1) * minuteMs;
    if (!rewriteAlways && !fileStale)
        return;
    file_.rewrite(entries_);
    oldestInFile_ = oldestOf(entries_);
}
