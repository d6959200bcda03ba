#pragma once

#include <QHash>
#include <QString>

// Which sequence numbers of each sender have been seen, so that a datagram recorded on the
// network and sent again is dropped. A window of the last 64 numbers below the highest one
// lets datagrams that overtook each other through. Senders compare ignoring case.
// With a file, what was seen is kept there and read back at the start: a datagram recorded
// shortly before a restart is still a repeat after it.
class ReplayWindow
{
public:
    ReplayWindow() = default;
    // Reads what the file holds (nothing when it is missing or unreadable) and writes every
    // change to it before accept answers.
    explicit ReplayWindow(const QString& path);

    // True the first time a sender's sequence number is seen; false for a repeat and for a
    // number too far below the highest one seen.
    bool accept(const QString& sender, quint64 sequence);

private:
    struct Seen
    {
        quint64 highest = 0;
        quint64 below = 0; // bit n: highest - 1 - n was seen
    };
    bool record(const QString& key, quint64 sequence);
    void save() const;

    QHash<QString, Seen> seen_;
    QString path_;
};
