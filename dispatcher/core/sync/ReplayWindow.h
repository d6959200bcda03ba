#pragma once

#include <QHash>
#include <QString>

// Which sequence numbers of each sender have been seen, so that a datagram recorded on the
// network and sent again is dropped. A window of the last 64 numbers below the highest one
// lets datagrams that overtook each other through. Senders compare ignoring case.
class ReplayWindow
{
public:
    // True the first time a sender's sequence number is seen; false for a repeat and for a
    // number too far below the highest one seen.
    bool accept(const QString& sender, quint64 sequence);

private:
    struct Seen
    {
        quint64 highest = 0;
        quint64 below = 0; // bit n: highest - 1 - n was seen
    };
    QHash<QString, Seen> seen_;
};
