/*
 * Collects registrations until a commit takes them all with takeAll. commitSoon posts at most one
 * commit at a time.
 */
#include "RegistrationQueue.h"

RegistrationQueue::RegistrationQueue(std::function<void()> commit) : commit_(std::move(commit)) {}

void RegistrationQueue::add(JournalEntry entry)
{
    waiting_.append(std::move(entry));
}

QList<JournalEntry> RegistrationQueue::takeAll()
{
    QList<JournalEntry> batch;
    batch.swap(waiting_);
    return batch;
}

void RegistrationQueue::commitSoon()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            // Cleared before the commit runs, so a commitSoon called during the commit posts the
            // next one; an emptied queue skips it.
            scheduled_ = false;
            if (!waiting_.isEmpty())
                commit_();
        },
        Qt::QueuedConnection);
}
