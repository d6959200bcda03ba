#pragma once

#include "JournalEntry.h"
#include "JournalFile.h"

#include <QList>
#include <QSet>
#include <QString>

// Registrations whose records were committed, kept on this workstation's disk for a while after
// their commit. A server that takes over may lack the last of them (a standby promoted before
// it received them, a backup restored): what it lacks is then written again from here. The
// file holds one entry a line with its commit time; it is cut back to the kept time now and
// then, not at every commit. Failures of the file throw std::runtime_error.
class CommittedRegistrations
{
public:
    static constexpr int defaultKeepMinutes = 10;

    explicit CommittedRegistrations(QString path);

    QString path() const { return file_.path(); }

    // How long an entry stays after its commit; 0 keeps none.
    void setKeepMinutes(int minutes);
    int keepMinutes() const { return keepMinutes_; }

    // What an earlier run kept, without what is past its time.
    void load();

    // Records committed now: their entries are kept from now on (with the commit time).
    void add(QList<JournalEntry> entries);

    // The entries still within their time, in the order of their commits.
    QList<JournalEntry> entries() const;

    // These leave (they wait in the journal again, or were found written).
    void remove(const QSet<QString>& ids);

private:
    bool isExpired(const JournalEntry& entry, qint64 now) const;
    void dropExpired(bool rewriteAlways);
    static qint64 oldestOf(const QList<JournalEntry>& entries); // 0 for none

    JournalFile file_;
    QList<JournalEntry> entries_;
    int keepMinutes_ = defaultKeepMinutes;
    qint64 oldestInFile_ = 0; // commit time of the file's oldest line; 0 when it has none
};
