#pragma once

#include "JournalEntry.h"

#include <QList>
#include <QObject>

#include <functional>

// Registrations received since the last commit, in the order they came, each with its own time
// of receipt and id. The next commit takes all of them into one transaction, so that one disk
// sync serves a whole burst (group commit). A registration never waits for a timer: the commit
// runs at the end of the handler that received it (or right after it, posted), and whatever
// arrives while a commit syncs is waiting when the next one starts.
class RegistrationQueue
{
public:
    // A commit scheduled with commitSoon runs this.
    explicit RegistrationQueue(std::function<void()> commit);

    void add(JournalEntry entry);
    bool isEmpty() const { return waiting_.isEmpty(); }
    int count() const { return int(waiting_.size()); }

    // Everything waiting, oldest first; the queue is empty afterwards.
    QList<JournalEntry> takeAll();

    // Runs the commit once the current handler has returned (a queued call), unless one is
    // scheduled already: a caller that cannot commit itself still gets no added waiting.
    void commitSoon();

private:
    std::function<void()> commit_;
    QList<JournalEntry> waiting_;
    QObject context_; // drops a scheduled commit when the queue goes away
    bool scheduled_ = false;
};
