/*
 * Resolves workstation names to addresses without blocking: find answers from the host map, an
 * IPv4 literal or cache_, while lookup starts asynchronous QHostInfo lookups whose results
 * lookupDone stores in cache_ and announces with lookupFinished. refresh prunes cache_ to the
 * names still wanted and looks them up again, and evictOldest keeps cache_ near maxCacheEntries by
 * dropping the finished entry with the earliest finishedMs.
 */
#include "HostResolver.h"

#include "Clock.h"

#include <QHostInfo>
#include <QRegularExpression>

namespace {

bool isIPv4Literal(const QString& name)
{
    static const QRegularExpression dotted(
        QStringLiteral("\\A[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\z"));
    return dotted.match(name).hasMatch() && !QHostAddress(name).isNull();
}

} // namespace

HostResolver::HostMap HostResolver::ParseHostMap(const QString& text)
{
    HostMap map;
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString name = entry.left(equals).trimmed();
        const QHostAddress address(entry.mid(equals + 1).trimmed());
        if (!name.isEmpty() && !address.isNull())
            map.insert(name.toLower(), address);
    }
    return map;
}

HostResolver::HostResolver(QObject* parent) : QObject(parent) {}

HostResolver::~HostResolver()
{
    for (const CacheEntry& entry : std::as_const(cache_)) {
        if (entry.lookupId >= 0)
            QHostInfo::abortHostLookup(entry.lookupId);
    }
}

HostResolver::Answer HostResolver::find(const QString& name) const
{
    Answer answer;
    const QString key = name.toLower();
    if (const auto mapped = hostMap_.constFind(key); mapped != hostMap_.constEnd()) {
        answer.addresses = {*mapped};
        answer.fixed = true;
    } else if (isIPv4Literal(name)) {
        answer.addresses = {QHostAddress(name)};
        answer.fixed = true;
    } else if (const auto cached = cache_.constFind(key); cached != cache_.constEnd()) {
        answer.addresses = cached->addresses;
        answer.pending = cached->lookupId != noLookup;
        answer.failed = cached->failed;
        answer.finishedMs = cached->finishedMs;
    }
    return answer;
}

void HostResolver::lookup(const QString& name)
{
    const QString key = name.toLower();
    if (hostMap_.contains(key) || isIPv4Literal(name))
        return;
    if (!cache_.contains(key) && cache_.size() >= maxCacheEntries)
        evictOldest();
    CacheEntry& entry = cache_[key];
    if (entry.lookupId != noLookup)
        return;
    entry.name = name;
    // startingLookup marks the entry before QHostInfo::lookupHost, so an answer arriving inside
    // that call sets noLookup and the returned id is then not written over it.
    entry.lookupId = startingLookup;
    const int id = QHostInfo::lookupHost(name, this, [this, key](const QHostInfo& info) {
        lookupDone(key,
                   info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
    // The answer may already have come (an answer the system had at hand).
    const auto started = cache_.find(key);
    if (started != cache_.end() && started->lookupId == startingLookup)
        started->lookupId = id;
}

void HostResolver::refresh(const QStringList& names)
{
    QStringList kept;
    for (const QString& name : names)
        kept << name.toLower();
    // Entries with a running lookup stay even when their name is no longer wanted.
    cache_.removeIf([&](const QHash<QString, CacheEntry>::iterator entry) {
        return entry->lookupId == noLookup && !kept.contains(entry.key());
    });
    const QStringList keys = cache_.keys();
    for (const QString& key : keys)
        lookup(cache_.value(key).name);
}

void HostResolver::evictOldest()
{
    auto oldest = cache_.end();
    for (auto entry = cache_.begin(); entry != cache_.end(); ++entry) {
        if (entry->lookupId == noLookup &&
            (oldest == cache_.end() || entry->finishedMs < oldest->finishedMs))
            oldest = entry;
    }
    if (oldest != cache_.end())
        cache_.erase(oldest);
}

void HostResolver::lookupDone(const QString& key, const QList<QHostAddress>& addresses)
{
    const auto found = cache_.find(key);
    if (found == cache_.end())
        return;
    found->lookupId = noLookup;
    // A failed lookup replaces the addresses with an empty list, so a name that stopped resolving
    // loses its old addresses.
    found->failed = addresses.isEmpty();
    found->finishedMs = Clock::elapsedMs();
    found->addresses = addresses;
    // Copied before the signal, so its argument does not refer into cache_, which a receiver may
    // change.
    const QString name = found->name;
    emit lookupFinished(name, !addresses.isEmpty());
}
