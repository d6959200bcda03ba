#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// The workstations this one knows, in the order they became known, each with the time it was
// last heard from (Clock::elapsedMs(); 0 = never). Names compare ignoring case.
// Every operation takes the list's lock, so no caller holds it across a send.
class PeerList
{
public:
    struct Peer
    {
        QString name;
        qint64 lastHeardMs = 0;
    };

    // True when the name was not there yet.
    bool add(const QString& name);
    // Adds the name when missing and notes that it was heard from at nowMs.
    void touch(const QString& name, qint64 nowMs);
    bool remove(const QString& name);
    bool contains(const QString& name) const;

    QStringList names() const;
    QList<Peer> peers() const;

    // Removes every computer silent for more than maxSilenceMs and every one never heard from;
    // returns how many went.
    int purge(qint64 nowMs, qint64 maxSilenceMs);

private:
    qsizetype indexOf(const QString& name) const;

    mutable QMutex lock_;
    QList<Peer> peers_;
};
