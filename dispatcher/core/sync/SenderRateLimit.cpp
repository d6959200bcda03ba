#include "SenderRateLimit.h"

#include <algorithm>

namespace {
// Every address beyond the bound shares this bucket: a spray of forged addresses is one flood.
const QString overflowSender = QStringLiteral("*");
} // namespace

SenderRateLimit::SenderRateLimit(int perSecond, int burst)
    : perSecond_(std::max(perSecond, 1)), burst_(std::max(burst, 1))
{
}

void SenderRateLimit::forgetIdle(qint64 nowMs)
{
    // A bucket that has filled up again and is not in a flood holds nothing worth keeping.
    buckets_.removeIf([&](const QHash<QString, Bucket>::iterator it) {
        const Bucket& bucket = it.value();
        const double refilled =
            bucket.tokens + double(nowMs - bucket.updatedMs) * perSecond_ / 1000.0;
        return refilled >= burst_ &&
               (bucket.lastDropMs < 0 || nowMs - bucket.lastDropMs >= floodQuietMs);
    });
}

SenderRateLimit::Decision SenderRateLimit::take(const QString& sender, qint64 nowMs)
{
    auto it = buckets_.find(sender);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxSenders)
            forgetIdle(nowMs);
        const QString& key = buckets_.size() >= maxSenders ? overflowSender : sender;
        it = buckets_.find(key);
        if (it == buckets_.end())
            it = buckets_.insert(key, Bucket{double(burst_), nowMs, -1});
    }
    Bucket& bucket = it.value();
    bucket.tokens = std::min<double>(
        burst_, bucket.tokens +
                    double(std::max<qint64>(nowMs - bucket.updatedMs, 0)) * perSecond_ / 1000.0);
    bucket.updatedMs = nowMs;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return Decision::Accept;
    }
    ++dropped_;
    const bool newFlood = bucket.lastDropMs < 0 || nowMs - bucket.lastDropMs >= floodQuietMs;
    bucket.lastDropMs = nowMs;
    return newFlood ? Decision::DropFirst : Decision::Drop;
}
