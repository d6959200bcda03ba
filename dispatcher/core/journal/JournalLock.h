#pragma once

#include <QString>
#include <QStringList>

// Holds a journal for one running dispatcher: an exclusive lock on a file beside it, held until
// the object goes (the system lets go of it when the process dies, also when it is killed).
// A second dispatcher on the same journal would rewrite it with only its own entries and lose
// the first one's calls, so it is refused.
class JournalLock
{
public:
    // Throws std::runtime_error with a message for the operator when another process holds it
    // or the lock file cannot be made.
    explicit JournalLock(const QString& journalPath);
    ~JournalLock();

    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    QString path() const { return path_; }

    // The journal locks of the folder that a running dispatcher holds now (one per computer
    // name): a program that must not run beside a dispatcher asks here.
    static QStringList heldIn(const QString& folder);

private:
    QString path_;
    int fd_ = -1;
};
