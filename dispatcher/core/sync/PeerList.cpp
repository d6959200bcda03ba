/*
 * Keeps the known workstations in a mutex-guarded list: every public method locks lock_ and then
 * uses the unlocked indexOf, whose linear, case-insensitive search returns the first match.
 */
#include "PeerList.h"

qsizetype PeerList::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < peers_.size(); ++i) {
        if (peers_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool PeerList::add(const QString& name)
{
    QMutexLocker locker(&lock_);
    if (indexOf(name) >= 0)
        return false;
    // A peer added here has lastHeardMs 0, so the next purge removes it unless touch has set a
    // time.
    peers_.append({name, 0});
    return true;
}

void PeerList::touch(const QString& name, qint64 nowMs)
{
    QMutexLocker locker(&lock_);
    const qsizetype index = indexOf(name);
    if (index < 0)
        peers_.append({name, nowMs});
    else
        peers_[index].lastHeardMs = nowMs;
}

bool PeerList::remove(const QString& name)
{
    QMutexLocker locker(&lock_);
    const qsizetype index = indexOf(name);
    if (index < 0)
        return false;
    peers_.removeAt(index);
    return true;
}

bool PeerList::contains(const QString& name) const
{
    QMutexLocker locker(&lock_);
    return indexOf(name) >= 0;
}

QStringList PeerList::names() const
{
    QMutexLocker locker(&lock_);
    QStringList result;
    for (const Peer& peer : peers_)
        result << peer.name;
    return result;
}

QList<PeerList::Peer> PeerList::peers() const
{
    QMutexLocker locker(&lock_);
    return peers_;
}

int PeerList::purge(qint64 nowMs, qint64 maxSilenceMs)
{
    QMutexLocker locker(&lock_);
    return int(peers_.removeIf([&](const Peer& peer) {
        // At nowMs 100000 with maxSilenceMs 60000, a peer last heard at 30000 has been silent
        // 70000 ms and goes, while one heard at 40000 stays.
        return peer.lastHeardMs == 0 || nowMs - peer.lastHeardMs > maxSilenceMs;
    }));
}
