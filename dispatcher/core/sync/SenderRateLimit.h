#pragma once

#include <QHash>
#include <QString>

// How many datagrams each sending address may have handled: a steady rate with a short burst
// above it. What comes faster is dropped before any work is done on it, so that one host cannot
// take the main thread from the lines. Times are Clock::elapsedMs().
class SenderRateLimit
{
public:
    static constexpr int defaultPerSecond = 50;
    static constexpr int defaultBurst = 100;
    // A flood ends when its sender has kept within the limit this long; the next excess is a
    // new flood.
    static constexpr qint64 floodQuietMs = 60000;

    enum class Decision
    {
        Accept,
        Drop,     // over the limit, within a flood already reported
        DropFirst // over the limit, the first drop of a flood: worth one event
    };

    explicit SenderRateLimit(int perSecond = defaultPerSecond, int burst = defaultBurst);

    Decision take(const QString& sender, qint64 nowMs);
    // Datagrams dropped over the limit since creation.
    quint64 dropped() const { return dropped_; }

private:
    // Addresses come from the network too: what is kept of them is bounded.
    static constexpr qsizetype maxSenders = 1024;

    struct Bucket
    {
        double tokens = 0;
        qint64 updatedMs = 0;
        qint64 lastDropMs = -1; // -1: not flooding
    };

    void forgetIdle(qint64 nowMs);

    int perSecond_;
    int burst_;
    QHash<QString, Bucket> buckets_;
    quint64 dropped_ = 0;
};
